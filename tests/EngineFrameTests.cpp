/*
 * Runs signals through the whole processor, or the engine alone, and checks what must hold
 * whatever the host does: the block size leaves no mark on the output, preparing again starts
 * afresh, and a bad tempo, bad samples or a missing prepare do no lasting harm. The block size and
 * reset tests share one table of settings, applied before renderThrough prepares the processor.
 * They compare bit for bit, so even a difference in rounding fails.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

#include <limits>

using namespace enginetest;

namespace
{
const float inf = std::numeric_limits<float>::infinity();
const float notANumber = std::numeric_limits<float>::quiet_NaN();

// Settings that between them reach every mode, path and source.
const std::pair<const char*, Settings> variedSettings[] = {
    { "defaults", {} },
    { "synced 4096, cross, S&H on time",
      { { "range", 1 }, { "syncTime", 4 }, { "cross", 1 }, { "cvSource", 3 }, { "target", 4 }, { "amount", 0.5f }, { "sync", 5 } } },
    { "negative flanger, output valve",
      { { "effectMode", 1 }, { "negative", 1 }, { "feedback", 0.9f }, { "resonance", 1 }, { "tubePath", 1 } } },
    { "ensemble, random, return paths",
      { { "effectMode", 2 }, { "shape", 4 }, { "tubePath", 2 }, { "filterPath", 1 }, { "imperfection", 1 } } },
};

Stereo busyStereo (int n)   { return { busySignal (n, 0), busySignal (n, 1) }; }

// Reports a position in every call, with whatever tempo is set, so a test can hand the processor a
// tempo no real host should send.
struct FixedTempo : juce::AudioPlayHead
{
    juce::Optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        return info;
    }
};
} // namespace

TEST (EngineFrame, BlockSizeNeverChangesTheOutput)
{
    const auto in = busyStereo (24000);
    for (auto& [name, settings] : variedSettings)
    {
        std::vector<Stereo> outs;
        // Blocks of 37 do not divide the 24000 samples: 648 full blocks leave one of 24, so a
        // short last block is covered too.
        for (int blockSize : { 1, 37, 512, 4096 })
        {
            OrvoAudioProcessor p;
            for (auto& [id, value] : settings)
                setParameter (p, id, value);
            outs.push_back (renderThrough (p, in, blockSize));
        }
        // Run 0, rendered one sample at a time, is the reference; runs 1 to 3 are the blocks of
        // 37, 512 and 4096.
        for (size_t k = 1; k < outs.size(); ++k)
        {
            EXPECT_TRUE (bitIdentical (outs[k].left, outs[0].left)) << name << ", run " << k;
            EXPECT_TRUE (bitIdentical (outs[k].right, outs[0].right)) << name << ", run " << k;
        }
    }
}

TEST (EngineFrame, FreshAndRepreparedProcessorsAgree)
{
    const auto in = busyStereo (20000);
    for (auto& [name, settings] : variedSettings)
    {
        OrvoAudioProcessor a, b;
        for (auto* p : { &a, &b })
            for (auto& [id, value] : settings)
                setParameter (*p, id, value);

        const auto first = renderThrough (a, in, 512);
        const auto second = renderThrough (b, in, 512);
        const auto again = renderThrough (a, in, 512); // prepareToPlay resets every state
        // The first comparison catches state that differs between two new processors, the second
        // anything the earlier render left behind in the same one.
        EXPECT_TRUE (bitIdentical (first.left, second.left) && bitIdentical (first.right, second.right)) << name;
        EXPECT_TRUE (bitIdentical (first.left, again.left) && bitIdentical (first.right, again.right)) << name;
    }
}

TEST (EngineFrame, TempoThatIsNotANumberCountsAsNone)
{
    // It would otherwise stick in the oscillator phase and the delay for good.
    OrvoAudioProcessor p;
    FixedTempo head;
    head.bpm = std::nan ("");
    p.setPlayHead (&head);
    setParameter (p, "syncTime", 1);
    setParameter (p, "sync", 7);
    const auto out = renderThrough (p, busyStereo (4096), 512);
    EXPECT_FLOAT_EQ (p.analysis().published.delayMs.load(), 7.8125f); // 1/64 beat at 120 BPM
    // The oscillator makes 16 cycles a second here, so 4096 samples are 1.365 cycles and the phase
    // ends near 0.365.
    EXPECT_NEAR (p.getEngine().modulation.lfoPhase, std::fmod (4096.0f * 16.0f / rate, 1.0f), 1e-4f);
    for (float y : out.left)
        ASSERT_TRUE (std::isfinite (y));
}

TEST (EngineFrame, NonFiniteSamplesNeverReachTheMeters)
{
    // A peak of 1, then (or not) an infinite sample, then a second of silence:
    // the meters fall alike.
    const auto meters = [] (float spike)
    {
        Rig rig;
        std::vector<float> in (512), cv (512);
        in[0] = cv[0] = 1.0f;
        // The spike follows the peak of 1 in the same block, so it must neither replace that peak
        // nor wipe it out. An infinite peak would never fall, as scaling infinity leaves it
        // infinite.
        in[1] = cv[1] = spike;
        rig.run (in, in, 512, &cv);
        const std::vector<float> quiet (48000);
        rig.run (quiet, quiet, 512, &quiet);
        const auto& p = rig.engine.analysis.published;
        return std::make_pair (p.inputPeak.load(), p.cvPeak.load());
    };

    const auto reference = meters (0.0f);
    // The reference must have fallen far but not to zero, or the exact comparisons below would
    // hold for meters that never moved.
    EXPECT_GT (reference.first, 0.0f);
    EXPECT_LT (reference.first, 1e-4f);
    for (float spike : { inf, -inf, notANumber })
    {
        const auto m = meters (spike);
        EXPECT_EQ (m.first, reference.first) << spike;
        EXPECT_EQ (m.second, reference.second) << spike;
    }
}

TEST (EngineFrame, BeforePrepareTheOutputIsSilent)
{
    orvo::Engine e;
    std::vector<float> buffer (64, 0.5f);
    orvo::Engine::Block b;
    // Input and output share one buffer filled with 0.5, so both passing the input through and
    // returning without writing would fail the check for zeros.
    b.inL = b.inR = buffer.data();
    b.outL = buffer.data();
    b.numSamples = 64;
    e.process (orvo::defaultControls(), 120.0f, b);
    EXPECT_EQ (buffer, std::vector<float> (64, 0.0f));
}
