/*
 * Runs whole blocks through the processor and checks what happens where the host's buffer meets
 * the engine: channel layouts, bad input, tempo, CV and control glide. Most tests set their
 * parameters before prepareToPlay, because the first block after it starts at the set values
 * instead of gliding to them. That, with a fully dry mix, lets them compare output samples
 * exactly. Results are read from the buffer, which is processed in place, or from the published
 * analysis values.
 */
#include <gtest/gtest.h>

#include "TestHelpers.h"

#include <cmath>

namespace
{
using namespace orvo::test;

// A failed ASSERT here returns only from this helper, so the calling test carries on with the old
// layout, already marked as failed.
void setLayout (OrvoAudioProcessor& p, const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    juce::AudioProcessor::BusesLayout layout;
    // The second entry is the CV input, which has to be listed even when it is off.
    layout.inputBuses = { in, juce::AudioChannelSet::disabled() };
    layout.outputBuses = { out };
    ASSERT_TRUE (p.setBusesLayout (layout));
}

// dryWet 0 makes the output the dry input times `output`, through the soft limit.
void makeDry (OrvoAudioProcessor& p, float output = 1.0f)
{
    setPlain (p, "dryWet", 0.0f);
    setPlain (p, "output", output);
}

TEST (BlockFrame, ZeroSampleBlockChangesNothing)
{
    OrvoAudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    // The single 0.8 impulse leaves a peak above zero, so a meter reset by the empty block would
    // show.
    auto loud = makeBuffer (2, 512, [] (int, int i) { return i == 100 ? 0.8f : 0.0f; });
    processInBlocks (p, loud, 512);
    const auto peak = p.analysis().published.inputPeak.load();
    const auto store = p.getEngine().lines[0].writeIndex;

    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    p.processBlock (empty, midi);
    EXPECT_EQ (p.analysis().published.inputPeak.load(), peak);
    EXPECT_EQ (p.getEngine().lines[0].writeIndex, store);
}

TEST (BlockFrame, MonoInFeedsBothChannels)
{
    OrvoAudioProcessor p;
    setLayout (p, juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo());
    makeDry (p);
    p.prepareToPlay (48000.0, 256);

    // The right channel holds 0.7 as a marker: if the block left it alone or mixed it in, the
    // second comparison would fail.
    auto b = makeBuffer (2, 256, [] (int ch, int i) { return ch == 0 ? 0.5f * std::sin (0.05f * (float) i) : 0.7f; });
    const auto in = b;
    processInBlocks (p, b, 256);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ (b.getSample (0, i), in.getSample (0, i));
        ASSERT_EQ (b.getSample (1, i), in.getSample (0, i));
    }
}

TEST (BlockFrame, StereoInMonoOutCarriesTheAverage)
{
    OrvoAudioProcessor p;
    setLayout (p, juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono());
    makeDry (p);
    p.prepareToPlay (48000.0, 256);

    // The right channel ramps, so neither input alone can pass for the average: sample 0 gives
    // (0.4 - 0.1) * 0.5 = 0.15.
    auto b = makeBuffer (2, 256, [] (int ch, int i) { return ch == 0 ? 0.4f : -0.1f + 0.001f * (float) i; });
    const auto in = b;
    processInBlocks (p, b, 256);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (b.getSample (0, i), (in.getSample (0, i) + in.getSample (1, i)) * 0.5f);
}

TEST (BlockFrame, NonFiniteAndHugeInputIsContained)
{
    OrvoAudioProcessor p;
    // An output of 0.1 brings the held value 8 down to 0.8, where the limit at the output leaves
    // it unchanged.
    makeDry (p, 0.1f);
    p.prepareToPlay (48000.0, 64);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    auto b = makeBuffer (2, 64, [&] (int, int i) { return i == 3 ? nan : i == 5 ? 100.0f : i == 7 ? -inf : 0.25f; });
    processInBlocks (p, b, 64);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (b.getSample (ch, 3), 0.0f);
        EXPECT_FLOAT_EQ (b.getSample (ch, 5), 0.8f);   // 100 enters as 8
        // Infinity becomes silence, not the limit of 8 that a huge finite value gets.
        EXPECT_EQ (b.getSample (ch, 7), 0.0f);
        EXPECT_FLOAT_EQ (b.getSample (ch, 9), 0.025f);
    }
    // The meter sees the raw input, but never a non-finite value.
    EXPECT_EQ (p.analysis().published.inputPeak.load(), 100.0f);
}

TEST (BlockFrame, TempoFromThePlayHead)
{
    // "1/64 beat" at 4096 stages: the base delay is 60000 / tempo / 64 ms.
    struct Case { std::optional<double> bpm; float expectedMs; };
    // With no tempo, 120 BPM is assumed, giving 7.8125 ms. 5000 BPM is held at 999, about 0.94 ms.
    const Case cases[] = {
        { std::nullopt, 60000.0f / 120.0f / 64.0f },
        { 90.0, 60000.0f / 90.0f / 64.0f },
        { 5000.0, 60000.0f / 999.0f / 64.0f },
        { 0.5, 200.0f },   // counted as 1 BPM: 937.5 ms, held at the 200 ms maximum
    };
    for (const auto& c : cases)
    {
        OrvoAudioProcessor p;
        FixedTempo head;
        head.bpm = c.bpm;
        p.setPlayHead (&head);
        setPlain (p, "range", 1.0f);
        setPlain (p, "syncTime", 1.0f);
        p.prepareToPlay (48000.0, 64);
        auto b = makeBuffer (2, 64, [] (int, int) { return 0.0f; });
        processInBlocks (p, b, 64);
        EXPECT_FLOAT_EQ (p.analysis().published.delayMs.load(), c.expectedMs) << (c.bpm ? *c.bpm : -1.0);
        // The play head is declared after the processor and so destroyed first; clearing it leaves
        // no dangling pointer.
        p.setPlayHead (nullptr);
    }
}

TEST (BlockFrame, CvBusDetection)
{
    OrvoAudioProcessor p;
    p.prepareToPlay (48000.0, 64);
    auto b = makeBuffer (2, 64, [] (int, int) { return 0.0f; });
    processInBlocks (p, b, 64);
    EXPECT_FALSE (p.analysis().published.cvConnected.load());

    ASSERT_TRUE (p.getBus (true, 1)->enable());
    p.prepareToPlay (48000.0, 64);
    // CV follows the two main channels as channel 2. Those are silent, so a reading of 0.5 can
    // only come from CV.
    auto withCv = makeBuffer (3, 64, [] (int ch, int) { return ch == 2 ? 0.5f : 0.0f; });
    processInBlocks (p, withCv, 64);
    EXPECT_TRUE (p.analysis().published.cvConnected.load());
    EXPECT_EQ (p.analysis().published.modValue.load(), 0.5f);
    EXPECT_EQ (p.analysis().published.cvPeak.load(), 0.5f);
}

TEST (BlockFrame, ControlsGlideExceptRightAfterPrepare)
{
    OrvoAudioProcessor p;
    makeDry (p, 0.3f);
    p.prepareToPlay (48000.0, 512);
    auto b = makeBuffer (2, 512, [] (int, int) { return 0.5f; });
    processInBlocks (p, b, 512);
    EXPECT_FLOAT_EQ (b.getSample (0, 0), 0.15f);   // the first sample already uses this block's value

    setPlain (p, "output", 0.0f);
    // One second is 100 time constants, enough for the glide from 0.3 to die away before the rise
    // is measured.
    auto settle = makeBuffer (2, 48000, [] (int, int) { return 0.5f; });
    processInBlocks (p, settle, 512);
    EXPECT_LT (std::abs (settle.getSample (0, 47999)), 1e-6f);

    setPlain (p, "output", 1.0f);
    auto rise = makeBuffer (2, 481, [] (int, int) { return 0.5f; });
    processInBlocks (p, rise, 481);
    // About 63 % of the way after 480 samples (a 10 ms time constant).
    EXPECT_NEAR (rise.getSample (0, 479) / 0.5f, 1.0f - std::exp (-1.0f), 0.005f);
}
} // namespace
