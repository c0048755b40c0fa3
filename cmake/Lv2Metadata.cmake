# Completes the LV2 bundle right after the wrapper's own post-build step has generated
# its data: dsp.ttl mended (choice scale points, which JUCE 7.0.5 writes normalised, the
# plug-in's classes, no empty contact URIs), and the factory presets listed by name in
# place of the wrapper's one unnamed program. The tool links the processor library to
# apply each preset as the panel does. It also writes the VST3 preset files
# (cmake/FactoryPresetFiles.cmake).
file(GLOB orvo_metadata_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/tools/lv2-metadata/*.cpp ${CMAKE_SOURCE_DIR}/tools/lv2-metadata/*.h)
add_executable(orvo-lv2-metadata ${orvo_metadata_sources})
orvo_use_core(orvo-lv2-metadata)
target_compile_definitions(orvo-lv2-metadata PRIVATE
    ORVO_LV2_URI="${ORVO_LV2_URI}"
    ORVO_MANUFACTURER_CODE="${ORVO_MANUFACTURER_CODE}"
    ORVO_PLUGIN_CODE="${ORVO_PLUGIN_CODE}")
target_link_libraries(orvo-lv2-metadata PRIVATE
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags)

if(TARGET ORVO_LV2)
    add_dependencies(ORVO_LV2 orvo-lv2-metadata)
    # A changed tool relinks the bundle, so that its post-build step runs again.
    set_property(TARGET ORVO_LV2 APPEND PROPERTY LINK_DEPENDS $<TARGET_FILE:orvo-lv2-metadata>)
    add_custom_command(TARGET ORVO_LV2 POST_BUILD
        COMMAND orvo-lv2-metadata "$<TARGET_FILE_DIR:ORVO_LV2>" ${ORVO_LV2_CLASSES}
        VERBATIM)
endif()
