/*
 * Checks how the engine turns oscillators, held random values and an external control voltage into
 * one modulation value per channel, and where that value is routed. The shape and routing tests
 * call the per-channel functions directly with a hand-made state and block, which gives exact
 * inputs. The rate, voltage and random-draw tests run a whole Rig, because phases, published meter
 * values and the order of random draws only arise while the engine processes samples.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// Mode depth, maximum and base delay are fixed here instead of being derived from the controls, so
// expected delays can be written as 6 + 1.2 * depth. Only shape and target come from the controls.
orvo::ModulationBlock blockFor (const orvo::Controls& snap, bool cvConnected = false, float cv = 0.0f)
{
    orvo::ModulationBlock b {};
    b.shape = (int) snap.shape;
    b.target = (int) snap.target;
    b.modeDepth = 1.2f;
    b.maxMs = 20.0f;
    b.baseDelayMs = 6.0f;
    b.cvConnected = cvConnected;
    b.cv = cv;
    return b;
}
} // namespace

TEST (EngineModulation, OscillatorRates)
{
    // Synced rates are beats per second divided by the length in beats: 120 BPM is 2 beats per
    // second, so 8 beats give 0.25 Hz. Free and synced rates are both held to 0.1 .. 30 Hz.
    const struct { float sync, modFreq, tempo, expectedHz; } cases[] = {
        { 0, 0.28f, 120, 0.4940f },   // the default rate
        { 0, 0.0f, 120, 0.1f },
        { 0, 1.0f, 120, 30.0f },
        { 1, 0.0f, 120, 0.25f },      // 8 beats
        { 4, 0.0f, 120, 2.0f },       // 1 beat
        { 7, 0.0f, 120, 16.0f },      // 1/8 beat
        { 7, 0.0f, 240, 30.0f },      // asks for 32
        { 1, 0.0f, 20, 0.1f },        // asks for 1/24
    };
    for (auto& c : cases)
    {
        Rig rig;
        rig.snap.sync = c.sync;
        rig.snap.modFreq = c.modFreq;
        rig.snap.fast = 12.5f;
        rig.tempo = c.tempo;
        // The phase starts at 0, so after one sample it equals rate in Hz / sample rate.
        // Multiplying by the sample rate gives the Hz back, and even 30 Hz cannot wrap in one
        // step.
        rig.silence (1);
        EXPECT_NEAR (rig.engine.modulation.lfoPhase * rate, c.expectedHz, 1e-3f * c.expectedHz)
            << "sync " << c.sync << " modFreq " << c.modFreq << " tempo " << c.tempo;
        // The fast oscillator takes its rate directly in Hz, whatever the sync or tempo.
        EXPECT_NEAR (rig.engine.modulation.fastPhase * rate, 12.5f, 1e-3f);
    }
}

TEST (EngineModulation, Shapes)
{
    orvo::Modulation m;
    // Two different hold values let the ramping shape and the stepped shape be told apart.
    m.shPrevious = -0.5f;
    m.shValue = 0.25f;
    // Shape 4 at half a cycle is -0.5 + 0.75 * 0.5 = -0.125, on a straight line from the previous
    // value to the current one. Shape 5 stays at the current value for the whole cycle.
    const struct { int shape; float f, expected; } cases[] = {
        { 0, 0.25f, 1.0f }, { 0, 0.75f, -1.0f }, { 9, 0.25f, 1.0f },   // any unknown index is a sine
        { 1, 0.0f, -1.0f }, { 1, 0.5f, 1.0f }, { 1, 0.25f, 0.0f },
        { 2, 0.0f, -1.0f }, { 2, 0.75f, 0.5f },
        { 3, 0.0f, 1.0f }, { 3, 0.4999f, 1.0f }, { 3, 0.5f, -1.0f },
        { 4, 0.0f, -0.5f }, { 4, 0.5f, -0.125f },                       // ramps from the previous hold value
        { 5, 0.1f, 0.25f }, { 5, 0.9f, 0.25f },
    };
    for (auto& c : cases)
        EXPECT_NEAR (orvo::lfoShape (c.f, c.shape, m), c.expected, 1e-6f) << "shape " << c.shape << " at " << c.f;
}

TEST (EngineModulation, StereoPhaseAndFastTerm)
{
    // stereo 0.5 puts the right channel half a cycle on; the fast term is common to both.
    const struct { int source; bool inverted; } cases[] = { { 1, true }, { 0, false }, { 2, false } };
    for (auto& c : cases)
    {
        auto snap = orvo::defaultControls();
        snap.stereo = 0.5f;
        snap.cvSource = (float) c.source;
        orvo::Modulation m;
        m.lfoPhase = 0.1f;
        m.fastPhase = 0.3f;
        const auto b = blockFor (snap);
        // The same controls go in for both control arguments, so it does not matter which of the
        // two a value is read from.
        const auto left = orvo::channelModulation (0, m, b, snap, snap);
        const auto right = orvo::channelModulation (1, m, b, snap, snap);
        const float fast = c.source == 0 ? 0.2f * std::sin (6.2831853f * 0.3f) : 0.3f * std::sin (6.2831853f * 0.03f);

        // Source 1 has no fast term, so the right channel is the exact negative of the left. For
        // the others the oscillator parts cancel in the sum and twice the common term remains.
        if (c.inverted)
            EXPECT_NEAR (right.mod, -left.mod, 1e-6f);
        else
            EXPECT_NEAR (left.mod + right.mod, 2.0f * fast, 1e-5f) << "source " << c.source;
        // 0.1 from the main phase plus the stereo offset of 0.5.
        EXPECT_FLOAT_EQ (right.phase, 0.6f);
    }
}

TEST (EngineModulation, ControlVoltageOverridesTheSources)
{
    // The voltage is limited to -1 .. +1, and a NaN counts as 0 so that it cannot spread into the
    // delay or the filters.
    const struct { float cv, expected; } levels[] = { { 0.5f, 0.5f }, { 3.0f, 1.0f }, { -3.0f, -1.0f }, { std::nanf (""), 0.0f } };
    for (auto& l : levels)
        for (float source : { 0.0f, 1.0f, 2.0f, 3.0f })
            for (float shape : { 0.0f, 3.0f, 5.0f })
            {
                Rig rig;
                rig.snap.cvSource = source;
                rig.snap.shape = shape;
                const std::vector<float> cv (300, l.cv), in (300);
                rig.run (in, in, 100, &cv);
                const auto& p = rig.engine.analysis.published;
                // Exact equality: nothing from the selected source or shape may be mixed in while
                // a voltage is connected.
                EXPECT_EQ (rig.engine.modulation.modNow, l.expected) << l.cv << " source " << source;
                EXPECT_EQ (p.modValue.load(), l.expected);
                EXPECT_TRUE (p.cvConnected.load());
            }

    Rig rig;
    const std::vector<float> cv (10, 3.0f), in (10);
    rig.run (in, in, 10, &cv);
    EXPECT_EQ (rig.engine.analysis.published.cvPeak.load(), 3.0f); // the meter sees the CV as read
    // The same rig goes on without a voltage, so the connected flag has to be cleared by a later
    // block, not just start out false.
    rig.silence (10);
    EXPECT_FALSE (rig.engine.analysis.published.cvConnected.load());
}

TEST (EngineModulation, RoutedAmountIsLimited)
{
    // mod = cv = 1, amount 1: every target value is pushed up by 1 and then limited.
    const struct { float target; float feedback, colour, drive, mixOffset, delayMs; } cases[] = {
        { 0, 0.9f, 0.5f, 0.4f, 0.0f, 6.0f + 1.2f * 0.62f },
        { 1, 1.0f, 0.5f, 0.4f, 0.0f, 6.0f + 1.2f * 0.62f },
        { 2, 0.9f, 1.0f, 0.4f, 0.0f, 6.0f + 1.2f * 0.62f },
        { 3, 0.9f, 0.5f, 1.0f, 0.0f, 6.0f + 1.2f * 0.62f },
        { 4, 0.9f, 0.5f, 0.4f, 0.0f, 6.0f + 20.0f + 1.2f * 0.62f },   // the whole maximum is added
        { 5, 0.9f, 0.5f, 0.4f, 1.0f, 6.0f + 1.2f * 0.62f },
    };
    for (auto& c : cases)
    {
        auto snap = orvo::defaultControls();
        snap.target = c.target;
        snap.amount = 1.0f;
        snap.feedback = 0.9f;
        snap.colour = 0.5f;
        snap.overdrive = 0.4f;
        const auto cm = orvo::channelModulation (0, orvo::Modulation {}, blockFor (snap, true, 1.0f), snap, snap);
        EXPECT_EQ (cm.mod, 1.0f);
        EXPECT_FLOAT_EQ (cm.feedback, c.feedback) << "target " << c.target;
        EXPECT_FLOAT_EQ (cm.colour, c.colour) << "target " << c.target;
        EXPECT_FLOAT_EQ (cm.drive, c.drive) << "target " << c.target;
        EXPECT_FLOAT_EQ (cm.mixOffset, c.mixOffset) << "target " << c.target;
        EXPECT_FLOAT_EQ (cm.delayMs, c.delayMs) << "target " << c.target;
    }

    // The line holds the pushed delay at the maximum.
    Rig rig;
    rig.snap.target = 4;
    rig.snap.amount = 1.0f;
    const std::vector<float> cv (1, 1.0f), in (1);
    // One sample is enough, since the first write after a prepare takes its delay without gliding.
    rig.run (in, in, 1, &cv);
    EXPECT_FLOAT_EQ (rig.engine.lines[0].delaySamples, 20.0f * 48.0f);
}

TEST (EngineModulation, SampleAndHoldDrawsFirst)
{
    // Each sample draws channel 0's then channel 1's clock noise; a main-cycle wrap
    // draws the hold value before both.
    Rig rig;
    rig.snap.modFreq = 1.0f; // 30 Hz: a wrap every 1600 samples
    rig.snap.cvSource = 3.0f;
    // Starts in the same default state as the engine's generator and must make the same number of
    // draws, or all later comparisons fail.
    orvo::Random replay;
    std::vector<float> expectedHolds;
    for (int i = 0; i < 5000; ++i)
    {
        // Read before the step, because a wrap moves this value into shPrevious.
        const float held = rig.engine.modulation.shValue;
        rig.silence (1, 1);
        const auto& m = rig.engine.modulation;
        if (std::abs (m.shValue - held) > 0.0f) // a new value was drawn
        {
            EXPECT_EQ (m.shPrevious, held);
            EXPECT_EQ (m.shValue, replay.next()) << "sample " << i;
            expectedHolds.push_back (m.shValue);
        }
        // These two draws stand for the clock noise of the two channels. They happen even though
        // the input is silent.
        replay.next();
        replay.next();
        ASSERT_EQ (m.modNow, m.shValue); // "S & H" as source holds the value on both channels
    }
    // Wraps come about every 1600 samples, so 5000 samples hold three. Without this count the test
    // would pass if no value were ever drawn.
    EXPECT_EQ (expectedHolds.size(), 3u);
}
