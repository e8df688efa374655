# Builds chosen test programs a second time, with a sanitizer, in sub-builds of this
# same source tree, and runs them from this build's ctest.
#
# PLINKER_SANITIZER_TESTS_<sanitizer> lists the test targets each sub-build makes
# (set by tests/CMakeLists.txt); each becomes one ctest test "<target>_<sanitizer>".
# PLINKER_SANITIZER_FILTER_<target>, where set, picks the tests that program runs there.
# The address build also checks for undefined behaviour: one JUCE build fewer.
include(ExternalProject)

set(sanitizer_flags_thread thread)
set(sanitizer_flags_address address,undefined)

foreach(sanitizer thread address)
    set(targets ${PLINKER_SANITIZER_TESTS_${sanitizer}})
    if(NOT targets)
        continue()
    endif()

    set(build_args)
    foreach(target IN LISTS targets)
        list(APPEND build_args --target ${target})
    endforeach()

    # Beside this build rather than inside it: every JUCE build first compiles JUCE's
    # helper tool (juceaide) for itself, the same program each time, and at the same depth
    # its compile commands are this build's, so ccache hands it back instead of compiling
    # it twice more.
    set(sub_build "${CMAKE_BINARY_DIR}-sanitizer-${sanitizer}")
    ExternalProject_Add(plinker_${sanitizer}_sanitizer_build
        SOURCE_DIR "${CMAKE_SOURCE_DIR}"
        BINARY_DIR "${sub_build}"
        CMAKE_GENERATOR "${CMAKE_GENERATOR}"
        CMAKE_ARGS
            -DCMAKE_BUILD_TYPE=RelWithDebInfo
            # Light optimisation and line tables only: enough for readable reports, and
            # the JUCE build under a sanitizer stays short.
            "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
            -DJUCE_SOURCE_DIR=${JUCE_SOURCE_DIR}
            -DPLINKER_SANITIZER=${sanitizer_flags_${sanitizer}}
            -DPLINKER_BUILD_TESTS=ON
            -DPLINKER_SANITIZER_BUILDS=OFF
            # Their tests host no plug-in: JUCE without its hosting compiles in less time.
            -DPLINKER_PLUGIN_HOSTING=OFF
        BUILD_COMMAND ${CMAKE_COMMAND} --build . ${build_args}
        INSTALL_COMMAND ""
        BUILD_ALWAYS TRUE
        USES_TERMINAL_BUILD TRUE)

    foreach(target IN LISTS targets)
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
endforeach()
