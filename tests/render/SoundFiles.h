#pragma once

#include "RenderTestSupport.h"

// Damaged copies and comparisons for the tests of the formats libsndfile reads and writes.
namespace renderTest
{
// The first bytes of a file, as a file cut short in a copy or a download.
inline void cutCopy (const juce::File& from, const juce::File& to, double fraction)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (from.loadFileAsData (data));
    ASSERT_TRUE (to.replaceWithData (data.getData(), (size_t) ((double) data.getSize() * fraction)));
}

// Root-mean-square of the difference between two channels, relative to the first's level.
inline double relativeError (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
{
    double error = 0.0, level = 0.0;
    for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
    {
        const double x = a.getSample (channel, i), d = x - b.getSample (channel, i);
        error += d * d;
        level += x * x;
    }
    return level > 0.0 ? std::sqrt (error / level) : 1.0;
}
} // namespace renderTest
