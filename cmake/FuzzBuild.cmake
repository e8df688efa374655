# The fuzz build: clang-14 with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# in one build folder of its own beside this one (<build>-fuzz), since every object, JUCE's
# included, carries the fuzzer's instrumentation. Beside rather than inside: there JUCE's
# helper tool compiles with this build's commands, so ccache hands it back (as for the
# sanitizer builds).
#
# Inside that build (PLINKER_FUZZ on) this file adds the fuzz target. In a test build with
# the sanitizer builds on, it adds the fuzz build as a sub-build and a short fixed fuzz run
# as a ctest test labelled "fuzz"; scripts/fuzz runs it for longer. The same sub-build makes
# the address sanitizer's test programs (cmake/SanitizerBuilds.cmake).
option(PLINKER_FUZZ "Build the libFuzzer target (needs clang)" OFF)

if(PLINKER_FUZZ)
    add_subdirectory(tests/fuzz)
    return()
endif()

if(NOT (PLINKER_BUILD_TESTS AND PLINKER_SANITIZER_BUILDS))
    return()
endif()

find_program(PLINKER_FUZZ_CC clang-14)
find_program(PLINKER_FUZZ_CXX clang++-14)
if(NOT PLINKER_FUZZ_CC OR NOT PLINKER_FUZZ_CXX)
    message(WARNING "clang-14 not found: no fuzz build (scripts/bootstrap installs it)")
    return()
endif()

include(ExternalProject)

set(PLINKER_FUZZ_BUILD_DIR "${CMAKE_BINARY_DIR}-fuzz")
set(address_targets)
foreach(target IN LISTS PLINKER_SANITIZER_TESTS_address)
    list(APPEND address_targets --target ${target})
endforeach()
ExternalProject_Add(plinker_fuzz_build
    SOURCE_DIR "${CMAKE_SOURCE_DIR}"
    BINARY_DIR "${PLINKER_FUZZ_BUILD_DIR}"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    CMAKE_ARGS
        -DCMAKE_C_COMPILER=${PLINKER_FUZZ_CC}
        -DCMAKE_CXX_COMPILER=${PLINKER_FUZZ_CXX}
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
        "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -DNDEBUG"
        -DJUCE_SOURCE_DIR=${JUCE_SOURCE_DIR}
        -DPLINKER_SANITIZER=address,undefined,fuzzer-no-link
        -DPLINKER_FUZZ=ON
        -DPLINKER_BUILD_TESTS=ON
        -DPLINKER_SANITIZER_BUILDS=OFF
        -DPLINKER_PLUGIN_HOSTING=OFF
    BUILD_COMMAND ${CMAKE_COMMAND} --build . --target plinker_fuzz_readers ${address_targets}
    INSTALL_COMMAND ""
    BUILD_ALWAYS TRUE
    USES_TERMINAL_BUILD TRUE)

plinker_add_sanitizer_tests(address "${PLINKER_FUZZ_BUILD_DIR}" ${PLINKER_SANITIZER_TESTS_address})

# Every file of the corpus (seeds and past findings) on its own, then a fixed number of
# mutations from a fixed seed: the same inputs every time, so the step cannot flake. Its
# work folder keeps the corpus in the source tree untouched.
add_test(NAME plinker_fuzz_short
    COMMAND "${CMAKE_SOURCE_DIR}/scripts/fuzz" --short "${PLINKER_FUZZ_BUILD_DIR}")
# The work is fixed, so its time is the machine's load alone (114 s beside the other tests on
# 2 busy cores); libFuzzer's own per-input limit turns a hang into a finding well before this.
set_tests_properties(plinker_fuzz_short PROPERTIES LABELS fuzz TIMEOUT 600)
