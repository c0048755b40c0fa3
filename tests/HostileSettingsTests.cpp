// Every factory preset and a few hundred random settings: bounded output, no allocation.
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "TestHelpers.h"
#include "panel/FactoryPresets.h"

#include <cmath>

namespace
{
using namespace orvo::test;

// Renders two seconds of a loud, busy signal and checks every sample.
void renderTwoSeconds (OrvoAudioProcessor& p, double sampleRate, const juce::String& what)
{
    p.prepareToPlay (sampleRate, 512);
    const int length = (int) (2.0 * sampleRate);
    auto buffer = makeBuffer (2, 512, [] (int, int) { return 0.0f; });
    juce::MidiBuffer midi;
    // Rounds up to whole blocks: 88200 samples at 44100 Hz take 173 blocks.
    for (int start = 0; start < length; start += 512)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                // Counts across blocks, so the signal has no seam where one block ends. The buffer
                // is refilled each time because processBlock writes its output over it.
                const int n = start + i;
                // The first 300 of every 11025 samples are held at 0.95 with opposite signs left
                // and right; the rest are sines, the right one 10 % higher in frequency.
                buffer.setSample (ch, i, (n % 11025) < 300 ? (ch == 0 ? 0.95f : -0.95f)
                                                           : 0.7f * std::sin (0.02f * (float) n * (1.0f + 0.1f * (float) ch)));
            }
        {
            CountAllocations counter;
            p.processBlock (buffer, midi);
            ASSERT_EQ (counter.count(), 0) << what;
        }
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
            {
                const float y = buffer.getSample (ch, i);
                ASSERT_TRUE (std::isfinite (y) && std::abs (y) <= 1.0f) << what << ": " << y;
            }
    }
}

TEST (HostileSettings, EveryFactoryPreset)
{
    for (double rate : { 44100.0, 48000.0 })
        for (int id = 1; id <= factory::highestId; ++id)
        {
            // A new processor for each preset and rate, so no tail or setting carries over from
            // the one before.
            OrvoAudioProcessor p;
            factory::applyPreset (p.apvts, id);
            renderTwoSeconds (p, rate, "preset " + juce::String (id) + " at " + juce::String (rate));
        }
}

TEST (HostileSettings, RandomParameterSets)
{
    // The fixed seed repeats the same sets on each run. All sets draw from this one generator, so
    // a single set can be reproduced only after the draws of the sets before it.
    juce::Random random (20261221);
    for (int set = 0; set < 200; ++set)
    {
        OrvoAudioProcessor p;
        for (auto* param : p.getParameters())
            param->setValueNotifyingHost (random.nextFloat());
        const double rate = set % 2 == 0 ? 44100.0 : 48000.0;
        renderTwoSeconds (p, rate, "random set " + juce::String (set));
    }
}
} // namespace
