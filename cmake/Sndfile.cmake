# libsndfile for everything that reads or writes audio files: the target plinker_sndfile.
#
# Debian 12's libsndfile source (scripts/bootstrap fetches it into third_party/libsndfile)
# with third_party-patches/libsndfile-chunk-sizes.patch applied, built as a static library
# by this build's own compiler and flags, so that a sanitizer or fuzz build instruments it
# as well. The codecs it reads and writes through are the system's.
#
# A build that has made the patched library itself (scripts/build-portable, with static
# codecs) passes -DPLINKER_SNDFILE_PREBUILT=ON and takes it through pkg-config.
option(PLINKER_SNDFILE_PREBUILT "Take a patched libsndfile through pkg-config instead of building third_party/libsndfile" OFF)

find_package(PkgConfig REQUIRED)
add_library(plinker_sndfile INTERFACE)

if(PLINKER_SNDFILE_PREBUILT)
    pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET GLOBAL sndfile)
    target_link_libraries(plinker_sndfile INTERFACE PkgConfig::SNDFILE)
    return()
endif()

set(sndfile_source "${CMAKE_SOURCE_DIR}/third_party/libsndfile")
set(sndfile_patch "${CMAKE_SOURCE_DIR}/third_party-patches/libsndfile-chunk-sizes.patch")
if(NOT EXISTS "${sndfile_source}/.debian-version")
    message(FATAL_ERROR "No libsndfile source in ${sndfile_source}: run scripts/bootstrap")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${sndfile_patch}" "${sndfile_source}/.debian-version")

# The patched copy lives in the build folder: the fetched source stays as Debian ships it,
# and builds side by side never patch one tree.
file(READ "${sndfile_source}/.debian-version" sndfile_version)
file(SHA256 "${sndfile_patch}" sndfile_patch_hash)
string(STRIP "${sndfile_version}" sndfile_version)
set(sndfile_stamp "${sndfile_version} ${sndfile_patch_hash}")
set(sndfile_patched "${CMAKE_BINARY_DIR}/libsndfile/source")
set(sndfile_stamp_file "${sndfile_patched}/.plinker-patched")
if(EXISTS "${sndfile_stamp_file}")
    file(READ "${sndfile_stamp_file}" existing_stamp)
else()
    set(existing_stamp "")
endif()
if(NOT existing_stamp STREQUAL sndfile_stamp)
    find_program(PLINKER_PATCH patch REQUIRED)
    file(REMOVE_RECURSE "${sndfile_patched}")
    file(COPY "${sndfile_source}/" DESTINATION "${sndfile_patched}")
    execute_process(COMMAND "${PLINKER_PATCH}" -p1 --quiet --forward --input "${sndfile_patch}"
        WORKING_DIRECTORY "${sndfile_patched}" RESULT_VARIABLE patch_result)
    if(NOT patch_result EQUAL 0)
        message(FATAL_ERROR "${sndfile_patch} does not apply to libsndfile ${sndfile_version}")
    endif()
    file(WRITE "${sndfile_stamp_file}" "${sndfile_stamp}")
endif()

# The library alone: no programs, tests, documents or package files.
set(sndfile_c_flags "${CMAKE_C_FLAGS}")
if(PLINKER_SANITIZER)
    string(APPEND sndfile_c_flags " -fsanitize=${PLINKER_SANITIZER} -fno-omit-frame-pointer -g1")
endif()
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(sndfile_cross)
if(CMAKE_TOOLCHAIN_FILE)
    list(APPEND sndfile_cross "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}")
endif()
set(sndfile_prefix "${CMAKE_BINARY_DIR}/libsndfile/install")
# Linked from where the build step makes it, not from the installed copy: ninja learns only
# of the build step's outputs that they changed, so a relink after a new patch needs this one.
set(sndfile_binary_dir "${CMAKE_BINARY_DIR}/libsndfile/build")
set(sndfile_library "${sndfile_binary_dir}/${CMAKE_STATIC_LIBRARY_PREFIX}sndfile${CMAKE_STATIC_LIBRARY_SUFFIX}")

include(ExternalProject)
ExternalProject_Add(plinker_sndfile_build
    SOURCE_DIR "${sndfile_patched}"
    BINARY_DIR "${sndfile_binary_dir}"
    INSTALL_DIR "${sndfile_prefix}"
    CMAKE_GENERATOR "${CMAKE_GENERATOR}"
    CMAKE_ARGS
        ${sndfile_cross}
        "-DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}"
        "-DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER}"
        "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
        "-DCMAKE_C_FLAGS=${sndfile_c_flags}"
        "-DCMAKE_C_FLAGS_${build_type}=${CMAKE_C_FLAGS_${build_type}}"
        -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
        -DCMAKE_INSTALL_LIBDIR=lib
        -DCMAKE_POSITION_INDEPENDENT_CODE=ON
        -DBUILD_SHARED_LIBS=OFF
        -DBUILD_PROGRAMS=OFF
        -DBUILD_EXAMPLES=OFF
        -DBUILD_TESTING=OFF
        -DENABLE_CPACK=OFF
        -DENABLE_PACKAGE_CONFIG=OFF
        -DINSTALL_PKGCONFIG_MODULE=OFF
        -DINSTALL_MANPAGES=OFF
        -DENABLE_EXTERNAL_LIBS=ON
        -DENABLE_MPEG=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_Speex=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON
        -DCMAKE_DISABLE_FIND_PACKAGE_ALSA=ON
        -Wno-dev
    BUILD_BYPRODUCTS "${sndfile_library}"
    # The copy above may have been patched anew: the sub-build then compiles what changed.
    BUILD_ALWAYS TRUE
    EXCLUDE_FROM_ALL TRUE)
# libsndfile leaves out a codec it does not find, silently: every type the renderer reads
# and writes needs them all.
ExternalProject_Add_Step(plinker_sndfile_build check_codecs
    COMMAND grep -qx "#define HAVE_EXTERNAL_XIPH_LIBS 1" src/config.h
    COMMAND grep -qx "#define HAVE_MPEG 1" src/config.h
    WORKING_DIRECTORY <BINARY_DIR>
    DEPENDEES configure
    DEPENDERS build
    COMMENT "Checking that libsndfile has FLAC, Ogg, Vorbis, Opus and MP3")

pkg_check_modules(SNDFILE_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbis ogg opus libmpg123)
find_library(PLINKER_MP3LAME_LIBRARY mp3lame REQUIRED)

file(MAKE_DIRECTORY "${sndfile_prefix}/include")
add_library(plinker_sndfile_static STATIC IMPORTED GLOBAL)
set_target_properties(plinker_sndfile_static PROPERTIES
    IMPORTED_LOCATION "${sndfile_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${sndfile_prefix}/include")
target_link_libraries(plinker_sndfile INTERFACE plinker_sndfile_static PkgConfig::SNDFILE_CODECS "${PLINKER_MP3LAME_LIBRARY}" m)
add_dependencies(plinker_sndfile plinker_sndfile_build)
