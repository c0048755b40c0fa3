/*
 * Makes a fresh processor for each call, applies one factory preset to it and returns its
 * serialised state.
 */
#include "FactoryStates.h"

#include "panel/FactoryPresets.h"
#include "processor/PluginProcessor.h"

namespace lv2Metadata
{
juce::MemoryBlock factoryPresetState (int id)
{
    OrvoAudioProcessor processor;
    factory::applyPreset (processor.apvts, id);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    return state;
}
}
