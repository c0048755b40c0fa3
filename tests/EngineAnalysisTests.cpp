/*
 * Checks the figures an audio engine publishes for its display: scope points, level meters, stereo
 * correlation and valve glow. A scope trace folds a fixed number of samples into a lowest and
 * highest value, packs both into one 32-bit word and stores it in a ring of 256. Some tests drive
 * the trace or the feed directly with hand-computed results; others run the whole engine through
 * the harness and recompute the expected figures from its output or state. Published values are
 * atomics, so they are read with load().
 */
#include "EngineHarness.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace enginetest;

TEST (EngineAnalysis, TracePacking)
{
    // Packing clamps to -1..1, scales by 32767 and drops the fraction towards zero: 0.5 gives
    // 16383.5 and so 16383, -0.25 gives -8191.75 and so -8191, while -1.5 is first clamped to -1
    // and gives -32767.
    const struct { std::vector<float> samples; int16_t lo, hi; } cases[] = {
        { { 0.5f, -1.5f }, -32767, 16383 },
        { { 2.0f, 1.0f }, 32767, 32767 },
        { { std::nanf (""), -0.25f }, -8191, 0 },   // not a number counts as 0
        { { -0.0f, 0.0f }, 0, 0 },
    };
    for (auto& c : cases)
    {
        orvo::ScopeTrace trace;
        // Two samples make a point, so each case completes exactly one: the write position moves
        // to 1 and the second slot keeps its zero.
        trace.reset (2);
        for (float v : c.samples)
            trace.push (v);
        const auto point = trace.points[0].load();
        EXPECT_EQ (orvo::ScopeTrace::minimumOf (point), c.lo);
        EXPECT_EQ (orvo::ScopeTrace::maximumOf (point), c.hi);
        EXPECT_EQ (trace.writePos.load(), 1);
        EXPECT_EQ (trace.points[1].load(), 0u);
    }
}

// Pushes of whole runs of samples, split anywhere, give the points one push per sample gives
// (the column's extremes of the samples as they come, non-finite ones as 0).
TEST (EngineAnalysis, TraceRunsSplitAnywhere)
{
    std::vector<float> samples;
    for (int i = 0; i < 3000; ++i)
        samples.push_back (1.3f * std::sin (0.037f * (float) i) * std::cos (0.0041f * (float) i));
    samples[17] = std::nanf ("");
    samples[400] = std::numeric_limits<float>::infinity();
    samples[401] = -std::numeric_limits<float>::infinity();

    for (int decimation : { 1, 9, 375 })
    {
        // The points as the description forms them, sample by sample.
        std::vector<uint32_t> expected;
        // The range starts inverted, so the first sample within -1..1 sets both ends. A column
        // lying wholly above 1 leaves lo at 1, which packs the same as the clamped sample would.
        float lo = 1.0f, hi = -1.0f;
        int count = 0;
        for (float v : samples)
        {
            v = std::isfinite (v) ? v : 0.0f;
            lo = std::min (lo, v);
            hi = std::max (hi, v);
            if (++count >= decimation)
            {
                // The maximum fills the upper 16 bits and the minimum the lower. The cast through
                // uint16_t stops a negative minimum from extending its sign over the maximum.
                expected.push_back (((uint32_t) (uint16_t) orvo::ScopeTrace::pack (hi) << 16)
                                    | (uint16_t) orvo::ScopeTrace::pack (lo));
                lo = 1.0f;
                hi = -1.0f;
                count = 0;
            }
        }

        for (int run : { 1, 7, 64, 512, 3000 })
        {
            orvo::ScopeTrace trace;
            trace.reset (decimation);
            // The last run may be shorter: 3000 samples in runs of 7 end with one of 4.
            for (size_t from = 0; from < samples.size(); from += (size_t) run)
                trace.push (samples.data() + from, (int) std::min ((size_t) run, samples.size() - from));
            ASSERT_EQ (trace.writePos.load(), (int32_t) expected.size()) << decimation << ", runs of " << run;
            // The write position counts on without wrapping, but just the newest 256 points
            // survive in the ring. At 9 samples per point there are 333, so comparison starts at
            // point 77, held in slot 77.
            const size_t first = expected.size() > 256 ? expected.size() - 256 : 0;
            for (size_t i = first; i < expected.size(); ++i)
                EXPECT_EQ (trace.points[i & 255].load(), expected[i]) << decimation << ", runs of " << run << ", point " << i;
            // Samples short of a full column stay pending: 3000 at 9 per point leave 3, at 375
            // none.
            EXPECT_EQ (trace.count, (int) (samples.size() % (size_t) decimation));
        }
    }
}

TEST (EngineAnalysis, Decimations)
{
    // The modulation figures equal the sample rate over 128, rounded to nearest: 44100 / 128 =
    // 344.5 gives 345. At the lowest rate the output trace still takes one sample per point.
    const struct { float sampleRate; int output, modulation; } cases[] = {
        { 48000, 9, 375 }, { 44100, 8, 345 }, { 96000, 18, 750 }, { 8000, 2, 63 }, { 1000, 1, 8 },
    };
    for (auto& c : cases)
    {
        orvo::Engine e;
        e.prepare (c.sampleRate);
        EXPECT_EQ (e.analysis.outputTrace.decimation, c.output) << c.sampleRate;
        EXPECT_EQ (e.analysis.modTrace.decimation, c.modulation) << c.sampleRate;
    }
}

TEST (EngineAnalysis, CorrelationAndSide)
{
    // With one channel silent, mid and side are equally strong, hence a side amount of one half.
    // Silence must give 0 for both figures, not the result of dividing zero by zero.
    const struct { const char* name; float left, right, correlation, side; } cases[] = {
        { "identical", 0.5f, 0.5f, 1.0f, 0.0f },
        { "opposite", 0.5f, -0.5f, -1.0f, 1.0f },
        { "silent", 0.0f, 0.0f, 0.0f, 0.0f },
        { "left only", 0.5f, 0.0f, 0.0f, 0.5f },
    };
    for (auto& c : cases)
    {
        orvo::AnalysisFeed feed;
        feed.prepare (rate);
        for (int i = 0; i < 48000; ++i)
        {
            // Alternating signs keep the mean at zero and the magnitude constant, so peak and RMS
            // level coincide and the expected level is simply the louder channel.
            const float sign = i % 2 == 0 ? 1.0f : -1.0f;
            feed.accumulate (sign * c.left, sign * c.right, rate);
        }
        // The peaks passed are left at their defaults, so the level checked below has to come from
        // the accumulated samples.
        feed.publish ({}, 512, rate, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_NEAR (feed.published.correlation.load(), c.correlation, 1e-6f) << c.name;
        EXPECT_NEAR (feed.published.sideAmount.load(), c.side, 1e-6f) << c.name;
        EXPECT_NEAR (feed.published.outLevel.load(), std::max (c.left, c.right), 1e-6f) << c.name;
    }
}

TEST (EngineAnalysis, MetersFall)
{
    // The factors follow exp(-samples / 4000): 512 samples give exp(-0.128) = 0.8799 and 4800 give
    // exp(-1.2) = 0.3012. Zero samples leave the meter where it was.
    const struct { int samples; float factor; } cases[] = { { 512, 0.8799f }, { 0, 1.0f }, { 4800, 0.3012f } };
    for (auto& c : cases)
    {
        orvo::AnalysisFeed feed;
        orvo::AnalysisFeed::Peaks loud;
        loud.input = loud.cv = loud.outL = loud.outR = 1.0f;
        feed.publish (loud, 1, rate, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        orvo::AnalysisFeed::Peaks quiet;
        quiet.outR = 0.5f;
        feed.publish (quiet, c.samples, rate, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        const auto& p = feed.published;
        for (float v : { p.inputPeak.load(), p.cvPeak.load(), p.outPeakL.load() })
            EXPECT_NEAR (v, c.factor, 1e-4f) << c.samples;
        // A new peak wins over the falling one when it is higher: after 4800 samples the meter
        // shows 0.5 rather than 0.3012, after 512 it still shows 0.8799.
        EXPECT_NEAR (p.outPeakR.load(), std::max (0.5f, c.factor), 1e-4f);
    }
}

TEST (EngineAnalysis, GlowCountsTheValvesInUse)
{
    // Path 0 drives both valves of a line, 1 just the output valve and 2 just the return valve. An
    // unused valve must stay at level zero, or it would add to the glow.
    const struct { float tubePath; bool returnUsed, outputUsed; } cases[] = { { 0, true, true }, { 1, false, true }, { 2, true, false } };
    for (auto& c : cases)
    {
        Rig rig;
        rig.snap.tubePath = c.tubePath;
        rig.run (busySignal (4800, 0));
        const auto& e = rig.engine;
        float levels = 0.0f;
        for (auto& line : e.lines)
        {
            EXPECT_EQ (line.returnValve.level > 0.0f, c.returnUsed);
            EXPECT_EQ (line.outputValve.level > 0.0f, c.outputUsed);
            levels += line.outputValve.level + line.returnValve.level;
        }
        const float expected = std::tanh ((1.0f + 4.0f * 0.34f) * (levels * 0.68f));
        EXPECT_NEAR (e.analysis.published.tubeGlow.load(), expected, 1e-6f) << c.tubePath;
        // Guards against the comparison above passing merely because both sides are zero.
        EXPECT_GT (expected, 0.0f);
    }
}

TEST (EngineAnalysis, NothingBeforeAudio)
{
    OrvoAudioProcessor p;
    const auto& a = p.analysis();
    const auto& v = a.published;
    for (float x : { v.tubeGlow.load(), v.modValue.load(), v.inputPeak.load(), v.cvPeak.load(), v.outPeakL.load(),
                     v.outPeakR.load(), v.outLevel.load(), v.correlation.load(), v.sideAmount.load(), v.delayMs.load() })
        EXPECT_EQ (x, 0.0f);
    EXPECT_FALSE (v.cvConnected.load());
    for (auto* trace : { &a.outputTrace, &a.modTrace })
    {
        EXPECT_EQ (trace->writePos.load(), 0);
        for (auto& point : trace->points)
            EXPECT_EQ (point.load(), 0u);
    }
}

TEST (EngineAnalysis, TracesFollowTheOutputAndModulation)
{
    Rig rig;
    // 360 samples at 9 per point fill 40 columns exactly, fewer than the ring holds, so point
    // numbers serve directly as slots.
    const auto out = rig.run (busySignal (9 * 40, 0));
    const auto& trace = rig.engine.analysis.outputTrace;
    ASSERT_EQ (trace.writePos.load(), 40);
    for (int point = 0; point < 40; ++point)
    {
        const auto first = out.left.begin() + point * 9;
        const auto [lo, hi] = std::minmax_element (first, first + 9);
        EXPECT_EQ (orvo::ScopeTrace::minimumOf (trace.points[(size_t) point].load()), orvo::ScopeTrace::pack (*lo));
        EXPECT_EQ (orvo::ScopeTrace::maximumOf (trace.points[(size_t) point].load()), orvo::ScopeTrace::pack (*hi));
    }
    EXPECT_EQ (rig.engine.analysis.modTrace.writePos.load(), 0); // 375 samples per point
}

// The block loop feeds the output scope in vector lanes, columns straddling vectors, chunks
// and blocks: on every target its points are those the trace gathers sample by sample.
TEST (EngineAnalysis, OutputTraceInLanesOnEveryTarget)
{
    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        // A block of 37 is no multiple of the 9-sample column, so columns carry over from one
        // block to the next.
        for (int blockSize : { 37, 512 })
        {
            Rig rig;
            const auto out = rig.run (busySignal (5000, 0), blockSize);
            orvo::ScopeTrace expected;
            // Taking the engine's own decimation keeps the column borders of both traces aligned.
            expected.reset (rig.engine.analysis.outputTrace.decimation);
            expected.push (out.left.data(), (int) out.left.size());

            const auto& trace = rig.engine.analysis.outputTrace;
            ASSERT_EQ (trace.writePos.load(), expected.writePos.load()) << hwy::TargetName (target);
            // 5000 samples make 555 points, so the ring has wrapped and each slot holds a real
            // point to compare.
            for (size_t i = 0; i < orvo::ScopeTrace::numPoints; ++i)
                EXPECT_EQ (trace.points[i].load(), expected.points[i].load()) << hwy::TargetName (target) << ", blocks of " << blockSize << ", slot " << i;
            // The 5 samples left over form an unfinished column. Its count and extremes must match
            // too, since the next block would continue from them.
            EXPECT_EQ (trace.count, expected.count);
            EXPECT_EQ (orvo::ScopeTrace::pack (trace.lo), orvo::ScopeTrace::pack (expected.lo));
            EXPECT_EQ (orvo::ScopeTrace::pack (trace.hi), orvo::ScopeTrace::pack (expected.hi));
            EXPECT_EQ (rig.engine.analysis.modTrace.writePos.load(), 13) << hwy::TargetName (target);   // 375 samples per point
        }
    }
    // Zero lifts the restriction and restores normal detection. The setting is global to the
    // process, so later tests would otherwise keep running on the last target.
    hwy::SetSupportedTargetsForTest (0);
}
