# The LV2 bundle: our own LV2 entry around the processor (source/lv2/), built from the
# same shared-code library as the VST3 and the Standalone app, and its Turtle files
# written from the parameter table by plinker-lv2-turtle. It needs LV2's C headers
# (Debian's lv2-dev); without them there is no LV2 target.
find_package(PkgConfig)
if(PKG_CONFIG_FOUND)
    pkg_check_modules(LV2 QUIET lv2)
endif()
if(NOT LV2_FOUND)
    message(STATUS "No LV2 headers (pkg-config lv2): no LV2 bundle")
    return()
endif()

# JUCE puts its own copy of the LV2 headers on every include path of its users; this
# folder, searched first, holds only a link to the system's.
set(lv2_headers "${CMAKE_BINARY_DIR}/lv2-headers")
find_path(PLINKER_LV2_HEADER_DIR lv2/core/lv2.h HINTS ${LV2_INCLUDEDIR} ${LV2_INCLUDE_DIRS} NO_CMAKE_PATH)
if(NOT PLINKER_LV2_HEADER_DIR)
    message(FATAL_ERROR "pkg-config names LV2, but lv2/core/lv2.h is not under ${LV2_INCLUDEDIR}")
endif()
file(MAKE_DIRECTORY "${lv2_headers}")
file(CREATE_LINK "${PLINKER_LV2_HEADER_DIR}/lv2" "${lv2_headers}/lv2" SYMBOLIC)

add_subdirectory(tools/lv2-turtle)

set(lv2_binary "plinker-lofi-toy-effect.so")
add_library(Plinker_LV2 MODULE
    source/lv2/Lv2Entry.cpp
    source/lv2/Lv2Plugin.cpp
    source/lv2/Lv2Ui.cpp)
target_include_directories(Plinker_LV2 BEFORE PRIVATE "${lv2_headers}")
target_compile_definitions(Plinker_LV2 PRIVATE "PLINKER_LV2_URI=\"${PLINKER_LV2_URI}\"")
target_link_libraries(Plinker_LV2 PRIVATE Plinker juce::juce_recommended_warning_flags)
set_target_properties(Plinker_LV2 PROPERTIES
    PREFIX ""
    OUTPUT_NAME "plinker-lofi-toy-effect"
    LIBRARY_OUTPUT_DIRECTORY "${PLINKER_LV2_BUNDLE}"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
# A missing symbol fails the build, not the host's loading of the bundle; only the two LV2
# entry points leave the library.
target_link_options(Plinker_LV2 PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)

add_custom_command(TARGET Plinker_LV2 POST_BUILD
    COMMAND plinker-lv2-turtle "${PLINKER_LV2_BUNDLE}" "${PLINKER_LV2_URI}" "${lv2_binary}"
        "$<TARGET_PROPERTY:Plinker,JUCE_PRODUCT_NAME>" "$<TARGET_PROPERTY:Plinker,JUCE_COMPANY_NAME>"
        "$<TARGET_PROPERTY:Plinker,JUCE_COMPANY_WEBSITE>" "$<TARGET_PROPERTY:Plinker,JUCE_COMPANY_EMAIL>"
        "$<TARGET_PROPERTY:Plinker,JUCE_VERSION>"
    VERBATIM)
add_dependencies(Plinker_LV2 plinker-lv2-turtle)

# The factory presets, declared in the bundle from the preset table once the Turtle above
# is written (POST_BUILD commands run in the order they are added).
add_subdirectory(tools/lv2-presets)
add_custom_command(TARGET Plinker_LV2 POST_BUILD
    COMMAND plinker-lv2-presets "${PLINKER_LV2_BUNDLE}" "${PLINKER_LV2_URI}"
    VERBATIM)
add_dependencies(Plinker_LV2 plinker-lv2-presets)
