#pragma once

#include <juce_core/juce_core.h>

namespace lv2Metadata
{
// The processor's state blob once factory preset `id` has been applied to it, exactly as
// the panel applies it: every parameter and factoryProgram.
juce::MemoryBlock factoryPresetState (int id);
}
