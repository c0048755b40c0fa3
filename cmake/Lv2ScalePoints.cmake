# JUCE 7.0.5 writes choice scale points normalised in the LV2 dsp.ttl; correct them
# right after the wrapper's own post-build step has generated the file.
add_executable(orvo-lv2-scale-points ${CMAKE_SOURCE_DIR}/tools/lv2-scale-points/main.cpp)

if(TARGET ORVO_LV2)
    add_dependencies(ORVO_LV2 orvo-lv2-scale-points)
    add_custom_command(TARGET ORVO_LV2 POST_BUILD
        COMMAND orvo-lv2-scale-points "$<TARGET_FILE_DIR:ORVO_LV2>/dsp.ttl"
        VERBATIM)
endif()
