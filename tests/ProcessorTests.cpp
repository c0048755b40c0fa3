/*
 * Exercises the plugin processor through its public interface: fixed identity, bus arrangement,
 * and the effect of preparing on the engine's buffers and on later audio. A test builds its own
 * processors, so no state passes from one test to another. The rendering test uses two helpers,
 * one making a repeatable burst and one pushing it through in 512-sample blocks, so two processors
 * can be compared sample for sample.
 */
#include <gtest/gtest.h>

#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
using Set = juce::AudioChannelSet;

TEST (Processor, Identity)
{
    OrvoAudioProcessor p;
    EXPECT_EQ (p.getName(), "ORVO");
    EXPECT_EQ (p.getTailLengthSeconds(), 2.5);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
    // Neither call may take effect: index 3 lies outside the one-program list, and the rename must
    // leave program 0 as it was.
    p.setCurrentProgram (3);
    p.changeProgramName (0, "renamed");
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "");
}

TEST (Processor, Buses)
{
    OrvoAudioProcessor p;
    // Asserted rather than expected, because the lines below dereference the bus pointers.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (true, 0)->getCurrentLayout(), Set::stereo());
    EXPECT_EQ (p.getBus (true, 1)->getName(), "CV In");
    // The CV bus starts disabled, so its mono format shows in the default layout and not in the
    // current one.
    EXPECT_EQ (p.getBus (true, 1)->getDefaultLayout(), Set::mono());
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (p.getBus (false, 0)->getCurrentLayout(), Set::stereo());
}

// The LV2 wrapper enables every bus and reads every port, so there the CV input is not declared.
TEST (Processor, LV2DeclaresOnlyTheMainBuses)
{
    OrvoAudioProcessor lv2 (juce::AudioProcessor::wrapperType_LV2);
    EXPECT_EQ (lv2.getBusCount (true), 1);
    EXPECT_EQ (lv2.getBusCount (false), 1);
    EXPECT_EQ (lv2.getTotalNumInputChannels(), 2);

    for (auto wrapper : { juce::AudioProcessor::wrapperType_VST3, juce::AudioProcessor::wrapperType_Standalone })
    {
        OrvoAudioProcessor other (wrapper);
        EXPECT_EQ (other.getBusCount (true), 2);
    }
}

TEST (Processor, LayoutCheck)
{
    struct Case { Set in, cv, out; bool withCvBus; bool supported; };
    // Main input and output may each be mono or stereo, in any pairing, but not disabled or wider.
    // The CV bus may be off or mono. The last row has no CV bus at all, as under LV2.
    const Case cases[] = {
        { Set::stereo(), Set::disabled(), Set::stereo(), true, true },
        { Set::mono(), Set::disabled(), Set::stereo(), true, true },
        { Set::stereo(), Set::disabled(), Set::mono(), true, true },
        { Set::mono(), Set::disabled(), Set::mono(), true, true },
        { Set::stereo(), Set::mono(), Set::stereo(), true, true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true, false },
        { Set::createLCR(), Set::disabled(), Set::stereo(), true, false },
        { Set::stereo(), Set::disabled(), Set::createLCR(), true, false },
        { Set::disabled(), Set::disabled(), Set::stereo(), true, false },
        { Set::stereo(), Set::disabled(), Set::disabled(), true, false },
        { Set::stereo(), {}, Set::stereo(), false, true },
    };

    OrvoAudioProcessor p;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        // An absent bus and a disabled one are different layouts: the first shortens the list, the
        // second keeps an empty entry.
        if (c.withCvBus)
            layout.inputBuses.add (c.cv);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.supported)
            << c.in.getDescription() << " / " << c.cv.getDescription() << " -> " << c.out.getDescription();
    }
}

TEST (Processor, PrepareSizesTheLinesAndScopes)
{
    struct Case { double rate; size_t store; int outDecimation, modDecimation; };
    // A line holds 0.3 seconds plus 8 spare slots: 48000 * 0.3 + 8 = 14408. The modulation scope's
    // figures equal rate / 128 rounded up, so 44100 gives 345.
    const Case cases[] = {
        { 8000.0, 2408, 2, 63 },
        { 44100.0, 13238, 8, 345 },
        { 48000.0, 14408, 9, 375 },
    };

    for (const auto& c : cases)
    {
        OrvoAudioProcessor p;
        p.prepareToPlay (c.rate, 512);
        const auto& e = p.getEngine();
        EXPECT_EQ (e.lines[0].store.size(), c.store) << c.rate;
        EXPECT_EQ (e.lines[1].store.size(), c.store) << c.rate;
        EXPECT_EQ (e.analysis.outputTrace.decimation, c.outDecimation) << c.rate;
        EXPECT_EQ (e.analysis.modTrace.decimation, c.modDecimation) << c.rate;
        EXPECT_EQ (e.sampleRate, (float) c.rate);
    }
}

TEST (Processor, NeverPreparedHoldsDefaults)
{
    OrvoAudioProcessor p;
    EXPECT_EQ (p.getEngine().sampleRate, 48000.0f);
    EXPECT_TRUE (p.getEngine().lines[0].store.empty());

    // A block before any prepare outputs silence and touches nothing.
    juce::AudioBuffer<float> buffer (2, 64);
    // The buffer's constructor leaves its samples uninitialised, so they are zeroed before channel
    // 0 gets a signal that the processor must replace with silence.
    buffer.applyGain (0.0f);
    for (int i = 0; i < 64; ++i)
        buffer.setSample (0, i, 0.5f);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 64), 0.0f);
}

juce::AudioBuffer<float> noiseBurst (int numSamples)
{
    juce::AudioBuffer<float> b (2, numSamples);
    juce::Random random (7);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, i < numSamples / 4 ? random.nextFloat() - 0.5f : 0.0f);
    return b;
}

// Needs a prepared processor. The 8192 samples split into exactly 16 blocks, so no block runs past
// the end.
juce::AudioBuffer<float> renderAfterPrepare (OrvoAudioProcessor& p)
{
    auto b = noiseBurst (8192);
    juce::MidiBuffer midi;
    for (int start = 0; start < b.getNumSamples(); start += 512)
    {
        // This buffer refers to b's own memory, so processing writes the result straight into b.
        juce::AudioBuffer<float> block (b.getArrayOfWritePointers(), 2, start, 512);
        p.processBlock (block, midi);
    }
    return b;
}

// A second prepare, even after processing, leaves the state a fresh prepare leaves.
TEST (Processor, PrepareAgainEqualsPrepareOnce)
{
    OrvoAudioProcessor fresh;
    fresh.prepareToPlay (48000.0, 512);
    const auto expected = renderAfterPrepare (fresh);

    // Another sample rate first gives the lines a different length and fills them with signal;
    // anything that survives the later prepares would show in the output.
    OrvoAudioProcessor reused;
    reused.prepareToPlay (44100.0, 512);
    renderAfterPrepare (reused);
    reused.prepareToPlay (48000.0, 512);
    reused.prepareToPlay (48000.0, 512);
    const auto actual = renderAfterPrepare (reused);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < expected.getNumSamples(); ++i)
            ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << ch << ":" << i;
}

} // namespace
