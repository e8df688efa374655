# Cross-builds for 64-bit ARM Linux with Debian's cross compiler (crossbuild-essential-arm64)
# against Debian's arm64 libraries installed through multiarch. Programs built here run on
# this machine under qemu-aarch64 (Debian's qemu-user): the C library's loader and the
# libraries are where multiarch put them, so qemu needs no library root of its own.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# pkg-config's cross wrapper reads the arm64 .pc files only.
set(PKG_CONFIG_EXECUTABLE aarch64-linux-gnu-pkg-config CACHE FILEPATH "pkg-config for arm64")

# JUCE's manifest helpers, the test discovery and ctest run arm64 programs through this.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
