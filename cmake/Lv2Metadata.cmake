# Mends the LV2 dsp.ttl right after the wrapper's own post-build step has generated it:
# choice scale points (JUCE 7.0.5 writes them normalised), the plug-in's classes, and
# no empty contact URIs.
add_executable(orvo-lv2-metadata ${CMAKE_SOURCE_DIR}/tools/lv2-metadata/main.cpp)

if(TARGET ORVO_LV2)
    add_dependencies(ORVO_LV2 orvo-lv2-metadata)
    add_custom_command(TARGET ORVO_LV2 POST_BUILD
        COMMAND orvo-lv2-metadata "$<TARGET_FILE_DIR:ORVO_LV2>/dsp.ttl" ${ORVO_LV2_CLASSES}
        VERBATIM)
endif()
