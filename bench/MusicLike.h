#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <cstdint>

namespace orvo::bench
{
// Three detuned saws per channel under a plucked envelope, with a little noise:
// busy enough to keep every stage out of its quiet shortcuts.
inline juce::AudioBuffer<float> musicLike (double sampleRate, int seconds)
{
    const int length = seconds * (int) sampleRate;
    juce::AudioBuffer<float> music (2, length);
    uint32_t noise = 1u;
    for (int ch = 0; ch < 2; ++ch)
    {
        double phases[3] {};
        const double hz[3] = { 110.0, 110.0 * 1.0061 + ch * 0.4, 164.8 * (1.0 - 0.0043 * ch) };
        for (int i = 0; i < length; ++i)
        {
            double saws = 0.0;
            for (int v = 0; v < 3; ++v)
            {
                phases[v] += hz[v] / sampleRate;
                phases[v] -= std::floor (phases[v]);
                saws += 2.0 * phases[v] - 1.0;
            }
            noise = noise * 1664525u + 1013904223u;
            const double envelope = 0.2 + 0.8 * std::exp (-4.0 * std::fmod (i / sampleRate, 0.6));
            music.setSample (ch, i, (float) (0.25 * envelope * saws + 0.01 * ((double) noise / 4294967296.0 - 0.5)));
        }
    }
    return music;
}
} // namespace orvo::bench
