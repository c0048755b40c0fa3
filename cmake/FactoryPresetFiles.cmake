# The factory presets as .vstpreset files, where VST3 hosts look for a maker's presets:
# written next to the VST3 bundle whenever it is built, installed under
# share/vst3/presets/<maker>/<plug-in>/ (scripts/install.sh copies them to ~/.vst3/presets).
include(GNUInstallDirs)

set(ORVO_VST3_PRESETS_DIR "${CMAKE_BINARY_DIR}/ORVO_artefacts/$<CONFIG>/VST3 Presets")

if(TARGET ORVO_VST3 AND TARGET orvo-lv2-metadata)
    add_dependencies(ORVO_VST3 orvo-lv2-metadata)
    set_property(TARGET ORVO_VST3 APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:orvo-lv2-metadata>)
    add_custom_command(TARGET ORVO_VST3 POST_BUILD
        COMMAND orvo-lv2-metadata --vst3-presets "${ORVO_VST3_PRESETS_DIR}"
        VERBATIM)

    install(DIRECTORY "${ORVO_VST3_PRESETS_DIR}/"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/vst3/presets/Kworbix Audio/ORVO"
        FILES_MATCHING PATTERN "*.vstpreset")
endif()
