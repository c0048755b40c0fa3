#pragma once

#include "Failure.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace orvoRender
{
// A parameter value typed on the command line, resolved and range-checked.
struct ParameterSetting
{
    juce::RangedAudioParameter* parameter = nullptr;
    float normalised = 0.0f;
};

// Floats take a plain value inside their range; choices an item index or item
// text (case-insensitive); the bool 0/1/on/off/true/false. A usage failure names
// the ID and what it accepts.
Failure resolveSetting (juce::AudioProcessorValueTreeState&, const juce::String& id,
                        const juce::String& valueText, ParameterSetting& result);

// Sets the parameter as the panel does: inside a change gesture, notifying the host.
void apply (const ParameterSetting&);

// One line per parameter in host order: ID, host name, range, default, current text.
juce::String parameterTable (juce::AudioProcessor&);
} // namespace orvoRender
