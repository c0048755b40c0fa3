#pragma once

#include <juce_core/juce_core.h>

namespace lv2Metadata
{
// The component state as the framework's VST3 wrapper writes it: the processor's blob,
// then the wrapper's own private data (the bypass flag) behind its marker.
juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& processorState);

// A .vstpreset file: the header with the component's class ID, the component state as
// its one chunk, and the chunk list.
juce::MemoryBlock vst3PresetFile (const juce::MemoryBlock& componentState);

// The file name a preset goes by, e.g. "Tape drift - Wide.vstpreset".
juce::String vst3PresetFileName (const juce::String& presetName);

// Replaces the folder's .vstpreset files by one per factory preset; an error message, or
// nothing on success.
juce::String writeVst3Presets (const juce::File& folder);
}
