/*
 * Checks the delay law, the clock and the sample store of the delay line at two levels.
 * Whole-engine tests set raw controls on a Rig, run a few samples and read back the delay or clock
 * phase the engine reached. The others drive a bare line through its write and read calls, after
 * the prepare that sizes the store. The first write after a prepare takes its delay at once and
 * later ones glide, so tests that need an exact delay start from a fresh rig or line.
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
orvo::BbdLine preparedLine (float sampleRate = rate)
{
    orvo::BbdLine line;
    line.prepare (sampleRate);
    return line;
}

// Arguments for one write at the harness rate, with the 1024-stage range and its 20 ms maximum.
// Feedback is not set here, so a test that needs it sets it on the result.
orvo::BbdLine::WriteArgs writeArgs (float input, float delayMs, float noise = 0.0f)
{
    orvo::BbdLine::WriteArgs a {};
    a.input = input;
    a.delayMs = delayMs;
    a.maxMs = 20.0f;
    a.stages = 1024;
    a.noiseAmount = noise;
    a.inLevel = 0.68f;
    a.sampleRate = rate;
    return a;
}
} // namespace

TEST (EngineLine, DelayLaw)
{
    // With x as delayTime, the free-running delay is 0.15 + (max - 0.15) * x^1.35 ms. For the
    // defaults, 0.42^1.35 is about 0.310, and 0.15 + 19.85 * 0.310 gives 6.304 ms. A syncTime
    // other than 0 replaces this law, but the mode and range maximum still holds.
    const struct { float mode, range, delayTime, syncTime, expectedMs; } cases[] = {
        { 0, 0, 0.42f, 0, 6.3039f },   // the defaults: about 302.6 samples
        { 0, 0, 0.0f, 0, 0.15f },
        { 0, 0, 1.0f, 0, 20.0f },
        { 0, 1, 1.0f, 0, 200.0f },
        { 2, 1, 1.0f, 0, 200.0f },
        { 1, 0, 1.0f, 0, 10.0f },      // the flanger's cap, whatever the range
        { 1, 1, 1.0f, 0, 10.0f },
        { 0, 1, 0.0f, 1, 7.8125f },    // 1/64 beat at 120 BPM
        { 0, 1, 0.0f, 6, 200.0f },     // 1/2 beat asks for 250 ms
        { 0, 0, 0.0f, 6, 20.0f },
        { 1, 1, 0.0f, 6, 10.0f },
    };
    for (auto& c : cases)
    {
        Rig rig;
        rig.snap.effectMode = c.mode;
        rig.snap.range = c.range;
        rig.snap.delayTime = c.delayTime;
        rig.snap.syncTime = c.syncTime;
        // Modulation would move the delay away from the value under test.
        rig.snap.cvLevel = 0.0f;
        rig.silence (1);
        EXPECT_NEAR (rig.engine.analysis.published.delayMs.load(), c.expectedMs, 1e-4f)
            << "mode " << c.mode << " range " << c.range << " time " << c.delayTime << " sync " << c.syncTime;
        EXPECT_NEAR (rig.engine.lines[0].delaySamples, c.expectedMs * 48.0f, 0.01f); // set at once after a prepare
    }
}

TEST (EngineLine, ClockRateFollowsStagesAndDelay)
{
    // Clock edges per sample = min (stages / delaySamples, 1).
    const struct { float sampleRate, mode, range, delayTime, edgesPerSample; } cases[] = {
        { 48000, 0, 0, 0.42f, 1.0f },                    // defaults: ~162 kHz, an edge on every sample
        { 48000, 0, 1, 1.0f, 20480.0f / 48000.0f },      // 4096 stages at 200 ms
        { 192000, 1, 0, 1.0f, 1024.0f / 1920.0f },       // "Flanger" at 10 ms keeps the range's stage count
        { 192000, 1, 1, 1.0f, 1.0f },
    };
    for (auto& c : cases)
    {
        Rig rig (c.sampleRate);
        rig.snap.effectMode = c.mode;
        rig.snap.range = c.range;
        rig.snap.delayTime = c.delayTime;
        rig.snap.cvLevel = 0.0f;
        // At 4096 stages and 200 ms the line is 9600 samples long, so this run should see about
        // 4096 edges.
        const int n = 9600;
        const auto in = busySignal (n, 0, c.sampleRate);
        int edges = 0;
        for (int i = 0; i < n; ++i)
        {
            // The engine runs one sample at a time so that the phase can be compared across each
            // step.
            const float before = rig.engine.lines[0].clockPhase;
            rig.run (std::vector<float> (1, in[(size_t) i]), 1);
            // A phase that did not grow has wrapped, which is one edge. Equality must count too:
            // at one edge per sample the phase advances by a whole cycle and lands where it was.
            edges += rig.engine.lines[0].clockPhase <= before ? 1 : 0;
        }
        EXPECT_NEAR ((float) edges / (float) n, c.edgesPerSample, 2.0f / n) << c.sampleRate << " mode " << c.mode;
    }
}

TEST (EngineLine, TargetDelayIsLimitedAndGlides)
{
    // The limits are 0.15 ms and maxMs: at 48 kHz, 0.15 * 48 = 7.2 samples and 20 * 48 = 960.
    const struct { float delayMs, expectedSamples; } cases[] = {
        { -5.0f, 7.2f }, { 0.1f, 7.2f }, { 5.0f, 240.0f }, { 20.0f, 960.0f }, { 1000.0f, 960.0f },
    };
    for (auto& c : cases)
    {
        auto line = preparedLine();
        orvo::Random random;
        line.write (writeArgs (0.0f, c.delayMs), random);
        EXPECT_FLOAT_EQ (line.delaySamples, c.expectedSamples) << c.delayMs;

        // Later changes glide, 500 / rate of the way per sample.
        line.write (writeArgs (0.0f, 10.0f), random);
        // From 7.2 samples towards 480, one step covers 472.8 * 500 / 48000 = 4.925, giving
        // 12.125.
        EXPECT_FLOAT_EQ (line.delaySamples, c.expectedSamples + (480.0f - c.expectedSamples) * (500.0f / rate));
    }
}

TEST (EngineLine, ClockNoise)
{
    // The same writes with two different generator states differ only by noise.
    const auto signal = busySignal (2000, 0);
    const struct { const char* name; float noise; bool withSignal; bool expectNoise; } cases[] = {
        { "no imperfection", 0.0f, true, false },
        { "silent line", 0.0002f, false, false },
        { "imperfection with signal", 0.0002f, true, true },
    };
    for (auto& c : cases)
    {
        auto a = preparedLine(), b = preparedLine();
        orvo::Random ra, rb;
        // Only the generator states differ between the two lines, so any difference in the stores
        // comes from the noise.
        rb.state = 7;
        for (size_t i = 0; i < signal.size(); ++i)
        {
            const float x = c.withSignal ? signal[i] : 0.0f;
            a.write (writeArgs (x, 6.3f, c.noise), ra);
            b.write (writeArgs (x, 6.3f, c.noise), rb);
        }
        EXPECT_EQ (a.store != b.store, c.expectNoise) << c.name;
        if (! c.withSignal)
        {
            // Two equal stores could still hold the same noise, so the silent line is also
            // compared with exact zeros.
            EXPECT_EQ (a.store, std::vector<float> (a.store.size())) << c.name;
        }
    }
}

TEST (EngineLine, StoreAndRead)
{
    // The store holds 0.3 s plus 8 slots: 48000 * 0.3 + 8 = 14408.
    const struct { float sampleRate; size_t length; } sizes[] = { { 48000, 14408 }, { 44100, 13238 }, { 96000, 28808 } };
    for (auto& s : sizes)
        EXPECT_EQ (preparedLine (s.sampleRate).store.size(), s.length) << s.sampleRate;

    auto line = preparedLine();
    const int length = (int) line.store.size();
    // Each slot holds its own index, so a read result shows directly which slots were blended.
    for (int i = 0; i < length; ++i)
        line.store[(size_t) i] = (float) i;
    line.writeIndex = 100; // newest sample: 99

    // A distance below 1 is held at 1, the newest sample. At 2.5 the read blends slots 98 and 97
    // equally. The largest distance is held at 14406, and 100 - 14406 + 14408 is slot 102.
    const struct { float d, expected; } reads[] = {
        { 1.0f, 99.0f }, { 0.2f, 99.0f }, { -4.0f, 99.0f }, { 2.5f, 97.5f }, { 100.0f, 0.0f },
        { 100.25f, 14407.0f * 0.25f },              // between the last and the first slot
        { 1.0e6f, 102.0f },                         // held at L - 2 behind
    };
    for (auto& r : reads)
        EXPECT_FLOAT_EQ (line.read (r.d), r.expected) << r.d;
}

TEST (EngineLine, StoreStaysBounded)
{
    auto line = preparedLine();
    orvo::Random random;
    // More writes than the 14408 slots, with input far above full scale, a loop gain above 1 and
    // delays from 0.2 to 21.1 ms, so the 20 ms limit is crossed as well.
    for (int i = 0; i < 20000; ++i)
    {
        auto a = writeArgs (i % 2 == 0 ? 8.0f : -8.0f, 0.2f + (float) (i % 300) * 0.07f, 0.0002f);
        a.feedbackGain = 1.5f;
        a.feedbackValue = 1.0f;
        line.write (a, random);
    }
    // A NaN in the store fails this comparison too.
    for (float v : line.store)
        ASSERT_LE (std::abs (v), 1.0f);
}
