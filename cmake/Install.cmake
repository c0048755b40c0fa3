# Where ORVO installs, under any prefix (DESTDIR honoured): the plug-in bundles in the two
# folders hosts search without being told, the programs on the PATH, and the files a
# desktop, man and the package tools look for. Included after every installed target.
if(NOT DEFINED CMAKE_INSTALL_DOCDIR)
    set(CMAKE_INSTALL_DOCDIR share/doc/orvo CACHE PATH "Documentation (DATAROOTDIR/doc/orvo)")
endif()
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Hosts look in <prefix>/lib/lv2 and <prefix>/lib/vst3, never in the multiarch folder.
set(ORVO_INSTALL_LV2DIR lib/lv2)
set(ORVO_INSTALL_VST3DIR lib/vst3)
# VST3 hosts read a plug-in's factory presets from here.
set(ORVO_INSTALL_VST3_PRESETDIR "${CMAKE_INSTALL_DATAROOTDIR}/vst3/presets/Kworbix Audio/ORVO")
set(ORVO_APP_ID ${ORVO_BUNDLE_ID})
set(orvo_packaging ${CMAKE_SOURCE_DIR}/packaging)
set(orvo_generated ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${orvo_generated})

# The version and date of this release, from the changelog's first entry; the
# metainfo's first release must name the same version.
file(STRINGS ${orvo_packaging}/changelog orvo_changelog_head LIMIT_COUNT 1)
file(STRINGS ${orvo_packaging}/changelog orvo_changelog_date REGEX "^ -- .*  " LIMIT_COUNT 1)
if(NOT orvo_changelog_head MATCHES "^orvo \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog must begin with an entry for ${PROJECT_VERSION}")
endif()
file(READ ${orvo_packaging}/${ORVO_APP_ID}.metainfo.xml orvo_metainfo)
if(NOT orvo_metainfo MATCHES "<release version=\"${PROJECT_VERSION}\"")
    message(FATAL_ERROR "packaging/${ORVO_APP_ID}.metainfo.xml must list release ${PROJECT_VERSION} first")
endif()
string(REGEX REPLACE "^ -- .*  [A-Za-z]+, ([0-9]+ [A-Za-z]+ [0-9]+) .*" "\\1" ORVO_RELEASE_DATE "${orvo_changelog_date}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${orvo_packaging}/changelog ${orvo_packaging}/${ORVO_APP_ID}.metainfo.xml)

# The plug-in bundles, whole: whatever the build puts inside them comes along.
install(DIRECTORY "$<TARGET_FILE_DIR:ORVO_LV2>" DESTINATION ${ORVO_INSTALL_LV2DIR})
install(DIRECTORY "$<GENEX_EVAL:$<TARGET_PROPERTY:ORVO_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>"
        DESTINATION ${ORVO_INSTALL_VST3DIR})
# The factory presets for VST3 hosts (cmake/FactoryPresetFiles.cmake writes them).
install(DIRECTORY "${ORVO_VST3_PRESETS_DIR}/" DESTINATION "${ORVO_INSTALL_VST3_PRESETDIR}"
        FILES_MATCHING PATTERN "*.vstpreset")

# The programs, by the names a shell user types.
install(PROGRAMS "$<TARGET_FILE:ORVO_Standalone>" DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME orvo)
install(PROGRAMS "$<TARGET_FILE:orvo-render>" DESTINATION ${CMAKE_INSTALL_BINDIR})

# Stripped as Debian strips (install --strip, and the packages): programs lose their
# symbols, shared objects all but the dynamic ones.
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
    file(GLOB_RECURSE objects \"\${root}/${ORVO_INSTALL_LV2DIR}/ORVO.lv2/*.so\"
                              \"\${root}/${ORVO_INSTALL_VST3DIR}/ORVO.vst3/*.so\")
    foreach(program orvo orvo-render)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\${root}/${CMAKE_INSTALL_BINDIR}/\${program}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    foreach(object \${objects})
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                --strip-unneeded \"\${object}\" COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()")

# Manual pages, gzipped as Debian ships them: orvo-render's made from its own --help at
# build time, so that every option it takes is on the page.
orvo_program_path(orvo_render_program orvo-render)
find_program(ORVO_HELP2MAN help2man REQUIRED)
find_program(ORVO_GZIP gzip REQUIRED)
configure_file(${orvo_packaging}/orvo.1.in ${orvo_generated}/orvo.1 @ONLY)
add_custom_command(OUTPUT ${orvo_generated}/orvo.1.gz
    COMMAND ${ORVO_GZIP} -9nc orvo.1 > orvo.1.gz
    DEPENDS ${orvo_generated}/orvo.1
    WORKING_DIRECTORY ${orvo_generated}
    VERBATIM)
add_custom_command(OUTPUT ${orvo_generated}/orvo-render.1.gz
    COMMAND ${ORVO_HELP2MAN} --no-info --section=1 --version-string=${PROJECT_VERSION}
            "--name=render audio files through the ORVO plug-in"
            --include=${orvo_packaging}/orvo-render.h2m --output=orvo-render.1 ${orvo_render_program}
    COMMAND ${ORVO_GZIP} -9nf orvo-render.1
    DEPENDS orvo-render ${orvo_packaging}/orvo-render.h2m
    WORKING_DIRECTORY ${orvo_generated}
    VERBATIM)

# The icon in the hicolor theme: the drawing itself, and pictures of it at the sizes
# menus and docks ask for.
find_program(ORVO_RSVG_CONVERT rsvg-convert REQUIRED)
set(orvo_icon_pngs)
foreach(size 16 22 24 32 48 64 128 256 512)
    set(orvo_png ${orvo_generated}/icons/${size}x${size}/${ORVO_APP_ID}.png)
    add_custom_command(OUTPUT ${orvo_png}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${orvo_generated}/icons/${size}x${size}
        COMMAND ${ORVO_RSVG_CONVERT} --width=${size} --height=${size} --output=${orvo_png} ${orvo_packaging}/orvo.svg
        DEPENDS ${orvo_packaging}/orvo.svg
        VERBATIM)
    list(APPEND orvo_icon_pngs ${orvo_png})
    install(FILES ${orvo_png} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${orvo_packaging}/orvo.svg DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
        RENAME ${ORVO_APP_ID}.svg)

add_custom_command(OUTPUT ${orvo_generated}/changelog.gz
    COMMAND ${ORVO_GZIP} -9nc ${orvo_packaging}/changelog > changelog.gz
    DEPENDS ${orvo_packaging}/changelog
    WORKING_DIRECTORY ${orvo_generated}
    VERBATIM)

add_custom_target(orvo_install_files ALL
    DEPENDS ${orvo_generated}/orvo.1.gz ${orvo_generated}/orvo-render.1.gz ${orvo_generated}/changelog.gz ${orvo_icon_pngs})

install(FILES ${orvo_generated}/orvo.1.gz ${orvo_generated}/orvo-render.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${orvo_packaging}/${ORVO_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
install(FILES ${orvo_packaging}/${ORVO_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo)
install(FILES ${orvo_packaging}/copyright ${orvo_generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Everything the rules above install, built: what scripts/package.sh builds. Installing
# and packaging take what is built rather than building the tests and benchmarks too.
add_custom_target(orvo_installed)
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
add_dependencies(orvo_installed ORVO_VST3 ORVO_LV2 ORVO_Standalone orvo-render orvo_install_files)
