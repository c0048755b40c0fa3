// A state saved from one processor and restored into a fresh one plays back identically.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "panel/FactoryPresets.h"

namespace
{
using namespace orvo::test;

juce::AudioBuffer<float> render (OrvoAudioProcessor& p)
{
    p.prepareToPlay (48000.0, 512);
    auto b = makeBuffer (2, 48000, [] (int ch, int i)
    {
        return (i % 6000) < 40 ? 0.8f : 0.4f * std::sin (0.031f * (float) i + (float) ch);
    });
    processInBlocks (p, b, 512);
    return b;
}

TEST (Recall, RestoredStateRendersBitIdentically)
{
    // One preset per mode, with knobs moved off the preset afterwards.
    for (int id : { 3, 13, 11, 54, 100 })
    {
        OrvoAudioProcessor original;
        factory::applyPreset (original.apvts, id);
        setPlain (original, "stereo", 0.37f);
        setPlain (original, "amount", -0.6f);
        juce::MemoryBlock state;
        original.getStateInformation (state);

        OrvoAudioProcessor restored;
        restored.setStateInformation (state.getData(), (int) state.getSize());

        const auto a = render (original);
        const auto b = render (restored);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < a.getNumSamples(); ++i)
                ASSERT_EQ (a.getSample (ch, i), b.getSample (ch, i)) << "preset " << id << " channel " << ch << " sample " << i;
    }
}
} // namespace
