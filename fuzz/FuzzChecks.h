#pragma once

#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

// What must hold after any input: every parameter inside its range, and a short
// render that stays finite and inside +-1. Aborts (a fuzzer finding) otherwise.
namespace orvo::fuzz
{
inline void initialiseOnce()
{
    // Parameters and timers need a message manager; a static initialiser double-frees at exit.
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);
}

inline void checkProcessor (OrvoAudioProcessor& p)
{
    for (auto* param : p.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
        const auto& range = ranged->getNormalisableRange();
        const float v = p.apvts.getRawParameterValue (ranged->paramID)->load();
        if (! std::isfinite (v) || v < range.start || v > range.end)
            std::abort();
    }

    juce::AudioBuffer<float> buffer (2, 256);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (ch, i, std::sin (0.05f * (float) (i + 7 * ch)));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 256; ++i)
            if (const float y = buffer.getSample (ch, i); ! std::isfinite (y) || std::abs (y) > 1.0f)
                std::abort();
}
} // namespace orvo::fuzz
