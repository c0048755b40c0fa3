# The factory presets as .vstpreset files, where VST3 hosts look for a maker's presets:
# written next to the VST3 bundle whenever it is built (cmake/Install.cmake installs them,
# scripts/install.sh copies them to ~/.vst3/presets).
set(ORVO_VST3_PRESETS_DIR "${CMAKE_BINARY_DIR}/ORVO_artefacts/$<CONFIG>/VST3 Presets")

if(TARGET ORVO_VST3 AND TARGET orvo-lv2-metadata)
    add_dependencies(ORVO_VST3 orvo-lv2-metadata)
    set_property(TARGET ORVO_VST3 APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:orvo-lv2-metadata>)
    add_custom_command(TARGET ORVO_VST3 POST_BUILD
        COMMAND orvo-lv2-metadata --vst3-presets "${ORVO_VST3_PRESETS_DIR}"
        VERBATIM)
endif()
