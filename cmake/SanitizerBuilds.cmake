# Builds chosen test programs a second time, with sanitizers, in sub-builds of this same
# source tree, and runs them from this build's ctest.
#
# PLINKER_SANITIZER_TESTS_<sanitizer> lists the test targets each sub-build makes
# (set by tests/CMakeLists.txt); each becomes one ctest test "<target>_<sanitizer>".
# PLINKER_SANITIZER_FILTER_<target>, where set, picks the tests that program runs there.
#
# The thread programs build here, with ThreadSanitizer. The address programs build in the
# fuzz build (cmake/FuzzBuild.cmake), whose clang already instruments every object, JUCE's
# included, for AddressSanitizer and UndefinedBehaviorSanitizer: one JUCE build fewer.
include(ExternalProject)

# plinker_add_sanitizer_tests(<sanitizer> <sub-build folder> <targets>...)
function(plinker_add_sanitizer_tests sanitizer sub_build)
    foreach(target IN LISTS ARGN)
        set(filter)
        if(PLINKER_SANITIZER_FILTER_${target})
            set(filter "--gtest_filter=${PLINKER_SANITIZER_FILTER_${target}}")
        endif()
        add_test(NAME ${target}_${sanitizer} COMMAND "${sub_build}/tests/${target}" ${filter})
        set_tests_properties(${target}_${sanitizer} PROPERTIES
            LABELS sanitizer
            ENVIRONMENT "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1;ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=halt_on_error=1 print_stacktrace=1"
            RESOURCE_LOCK x_display) # the editor lifecycle run opens windows
    endforeach()
endfunction()

set(build_args)
foreach(target IN LISTS PLINKER_SANITIZER_TESTS_thread)
    list(APPEND build_args --target ${target})
endforeach()

# Beside this build rather than inside it: every JUCE build first compiles JUCE's helper
# tool (juceaide) for itself, the same program each time, and at the same depth its compile
# commands are this build's, so ccache hands it back instead of compiling it again.
set(sub_build "${CMAKE_BINARY_DIR}-sanitizer-thread")
ExternalProject_Add(plinker_thread_sanitizer_build
    SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    BINARY_DIR "${sub_build}"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    CMAKE_ARGS
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        # Light optimisation and line tables only: enough for readable reports, and the
        # JUCE build under a sanitizer stays short.
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
        -DJUCE_SOURCE_DIR=${JUCE_SOURCE_DIR}
        -DPLINKER_SANITIZER=thread
        -DPLINKER_BUILD_TESTS=ON
        -DPLINKER_SANITIZER_BUILDS=OFF
        # Its tests host no plug-in: JUCE without its hosting compiles in less time.
        -DPLINKER_PLUGIN_HOSTING=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build . ${build_args}
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE
    USES_TERMINAL_BUILD TRUE)
plinker_add_sanitizer_tests(thread "${sub_build}" ${PLINKER_SANITIZER_TESTS_thread})
