# What the Debian package and the per-user archive ship, and where: install rules for
# CPack's DEB generator (scripts/package). Paths are relative to the prefix /usr.
#
#   lib/vst3, lib/lv2                     the plug-in bundles, where Linux hosts look
#   bin/plinker-lofi-toy-effect           the Standalone app
#   bin/plinker-render                    the renderer
#   share/applications, share/metainfo,
#   share/icons/hicolor/<size>/apps       the app's menu entry, AppStream data and icons
#   share/man/man1                        manual pages of both programs
#   share/doc/plinker-lofi-toy-effect     copyright (every licence shipped) and changelog
#   share/vst3/presets/<maker>/<product>  factory presets
#   share/lintian/overrides               why lintian's embedded-library notes stand (not in the archive)
#
# The factory presets are the .vstpreset files Plinker_VST3_Presets writes into
# PLINKER_VST3_PRESET_DIR.
#
# PLINKER_PACKAGED_TARGETS lists what must be built before packing; scripts/package builds
# the target plinker_package_inputs, which depends on all of them.

set(PLINKER_PACKAGE_NAME plinker-lofi-toy-effect)
set(PLINKER_APP_ID com.kobrix_audio.plinker)
set(PLINKER_PRODUCT_NAME "Plinker Lofi Toy Effect")
set(PLINKER_MAKER_NAME "Kobrix Audio")

set(packaging "${PROJECT_SOURCE_DIR}/packaging")
set(generated "${CMAKE_BINARY_DIR}/packaging")

# The release's entry in the changelog names the version and date the metadata carries.
# A version without its entry still builds; only packing stops (see below).
execute_process(COMMAND dpkg-parsechangelog -l "${packaging}/changelog" -S Version
    OUTPUT_VARIABLE changelog_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND dpkg-parsechangelog -l "${packaging}/changelog" -S Timestamp
    COMMAND xargs -I{} date -u -d @{} +%F
    OUTPUT_VARIABLE PLINKER_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

set(changelog_error "")
if(NOT changelog_version STREQUAL PROJECT_VERSION)
    set(changelog_error "packaging/changelog starts with version '${changelog_version}', the project is ${PROJECT_VERSION}: add an entry for this release")
    message(WARNING "${changelog_error}")
endif()

configure_file("${packaging}/${PLINKER_APP_ID}.metainfo.xml.in" "${generated}/${PLINKER_APP_ID}.metainfo.xml" @ONLY)

# Icons in the hicolor theme, cut from the editor's background picture: the blue ball on
# its wall and floor. No time stamps in the PNG files, so rebuilds give the same bytes.
set(PLINKER_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_crop 376x376+590+404)
set(background "${PROJECT_SOURCE_DIR}/resources/background.png")
find_program(PLINKER_CONVERT convert)
set(icon_files)
foreach(size IN LISTS PLINKER_ICON_SIZES)
    set(icon "${generated}/icons/${size}x${size}/${PLINKER_APP_ID}.png")
    add_custom_command(OUTPUT "${icon}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${generated}/icons/${size}x${size}"
        COMMAND "${PLINKER_CONVERT}" "${background}" -crop ${icon_crop} +repage
            -filter Lanczos -resize ${size}x${size} -strip -define png:exclude-chunks=date,time "${icon}"
        DEPENDS "${background}"
        VERBATIM)
    list(APPEND icon_files "${icon}")
    install(FILES "${icon}" DESTINATION "share/icons/hicolor/${size}x${size}/apps")
endforeach()

# The manual pages: plinker-render's is made from its --help (tools/render); the app has
# no --help, so its page is written by hand and gets the release's version and month here.
execute_process(COMMAND dpkg-parsechangelog -l "${packaging}/changelog" -S Timestamp
    COMMAND xargs -I{} env LC_ALL=C date -u -d @{} "+%B %Y"
    OUTPUT_VARIABLE PLINKER_MANUAL_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
configure_file("${packaging}/man/${PLINKER_PACKAGE_NAME}.1.in" "${generated}/man/${PLINKER_PACKAGE_NAME}.1" @ONLY)

# Debian keeps manual pages and changelogs compressed, without a time stamp in the header.
set(compressed_files)
foreach(page "${PLINKER_RENDER_MANUAL_PAGE}" "${generated}/man/${PLINKER_PACKAGE_NAME}.1")
    get_filename_component(name "${page}" NAME)
    set(out "${generated}/man/${name}.gz")
    add_custom_command(OUTPUT "${out}"
        COMMAND ${CMAKE_COMMAND} -E make_directory "${generated}/man"
        COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh "${page}" "${out}"
        DEPENDS "${page}"
        VERBATIM)
    list(APPEND compressed_files "${out}")
    install(FILES "${out}" DESTINATION share/man/man1)
endforeach()
set(changelog_gz "${generated}/changelog.gz")
add_custom_command(OUTPUT "${changelog_gz}"
    COMMAND sh -c "gzip -9nc \"$1\" > \"$2\"" sh "${packaging}/changelog" "${changelog_gz}"
    DEPENDS "${packaging}/changelog"
    VERBATIM)
list(APPEND compressed_files "${changelog_gz}")

set(changelog_check)
if(changelog_error)
    set(changelog_check COMMAND ${CMAKE_COMMAND} -E echo "error: ${changelog_error}" COMMAND ${CMAKE_COMMAND} -E false)
endif()
# The package tests pack what the test build made, so there these files are built with it.
set(in_all)
if(PLINKER_PACKAGE_TESTS)
    set(in_all ALL)
endif()
add_custom_target(plinker_package_files ${in_all} ${changelog_check} DEPENDS ${icon_files} ${compressed_files})
add_dependencies(plinker_package_files plinker_render_manual)

set(PLINKER_PACKAGED_TARGETS Plinker_VST3 Plinker_LV2 Plinker_VST3_Presets Plinker_Standalone plinker-render plinker_package_files)
add_custom_target(plinker_package_inputs)
add_dependencies(plinker_package_inputs ${PLINKER_PACKAGED_TARGETS})

# The bundles as whole folders, from where the build leaves them.
install(DIRECTORY "${PLINKER_VST3_BUNDLE}" DESTINATION lib/vst3 USE_SOURCE_PERMISSIONS)
install(DIRECTORY "${PLINKER_LV2_BUNDLE}" DESTINATION lib/lv2 USE_SOURCE_PERMISSIONS)
install(PROGRAMS "${PLINKER_STANDALONE_APP}" DESTINATION bin RENAME ${PLINKER_PACKAGE_NAME})
install(TARGETS plinker-render RUNTIME DESTINATION bin)
install(FILES "${packaging}/${PLINKER_APP_ID}.desktop" DESTINATION share/applications)
install(FILES "${generated}/${PLINKER_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
install(FILES "${packaging}/copyright" "${changelog_gz}" DESTINATION share/doc/${PLINKER_PACKAGE_NAME})
install(FILES "${packaging}/lintian-overrides" DESTINATION share/lintian/overrides RENAME ${PLINKER_PACKAGE_NAME})
install(DIRECTORY "${PLINKER_VST3_PRESET_DIR}/"
    DESTINATION "share/vst3/presets/${PLINKER_MAKER_NAME}/${PLINKER_PRODUCT_NAME}"
    FILES_MATCHING PATTERN "*.vstpreset")

# Packing builds nothing by itself (scripts/package builds plinker_package_inputs first):
# the test build's sanitizer and fuzz sub-builds stay out of it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PLINKER_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${PLINKER_MAKER_NAME}")
set(CPACK_PACKAGE_CONTACT "Kobrix Audio <support@kobrix-audio.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "lo-fi toy and sampler effect as VST3, LV2 and standalone app")
set(CPACK_PACKAGE_DESCRIPTION_FILE "${packaging}/description.txt")
set(CPACK_PACKAGE_INSTALL_DIRECTORY ${PLINKER_PACKAGE_NAME})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/packages")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.kobrix-audio.com")
# Dependencies: what dpkg-shlibdeps reads from the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Stripped binaries; their symbols go to a -dbgsym package beside it (Debian's own scheme,
# found by build ID under /usr/lib/debug/.build-id).
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION TRUE)
# The package is for the processor the build is for (arm64 from scripts/build-arm64), and
# that processor's binutils split off the symbols.
execute_process(COMMAND dpkg-architecture -t "${CMAKE_LIBRARY_ARCHITECTURE}" -q DEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
    COMMAND_ERROR_IS_FATAL ANY)
set(CPACK_OBJCOPY_EXECUTABLE "${CMAKE_OBJCOPY}")
set(CPACK_READELF_EXECUTABLE "${CMAKE_READELF}")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
