/*
 * Checks what happens to the signal around the delay line: the gain of the feedback loop, which
 * valves and filters sit in the loop or at the output, and how wet and dry become a stereo pair.
 * The first tests call the routing functions directly, with controls chosen to make the result
 * exact. The last ones run a whole Rig and find echoes in its output, with modulation and clock
 * noise turned off so that their places can be predicted.
 */
#include "EngineHarness.h"
#include "engine/Routing.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// The valve compensation at the defaults: 1 + 0.68 (3.72 x 1.68 x 0.78 - 1).
const float defaultCompensation = 1.0f + 0.68f * (3.72f * 1.68f * 0.78f - 1.0f);

orvo::BbdLine preparedLine()
{
    orvo::BbdLine line;
    line.prepare (rate);
    return line;
}

// Index of the largest magnitude in [from, to).
size_t loudestIn (const std::vector<float>& v, size_t from, size_t to)
{
    // Starting at from means the first of several equal peaks wins, and that an empty range
    // returns from itself.
    size_t best = from;
    for (size_t i = from; i < to && i < v.size(); ++i)
        if (std::abs (v[i]) > std::abs (v[best]))
            best = i;
    return best;
}

// Index of the first sample whose magnitude is at least level, or -1 if there is none.
int firstReaching (const std::vector<float>& v, float level)
{
    for (size_t i = 0; i < v.size(); ++i)
        if (std::abs (v[i]) >= level)
            return (int) i;
    return -1;
}

// Wet only, without modulation or clock noise: echoes land where the delay says.
void makeQuietAndWet (Rig& rig)
{
    rig.snap.dryWet = 1.0f;
    rig.snap.cvLevel = 0.0f;
    rig.snap.imperfection = 0.0f;
}

// Sum of squares over [from, to), kept in double so that faint tails are not lost beside loud
// samples. The range is not clipped, so to must not exceed the size.
double energy (const std::vector<float>& v, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += (double) v[i] * v[i];
    return e;
}
} // namespace

TEST (EngineRouting, FeedbackGain)
{
    // The base gain is 1.18 * feedback: 0.32 gives 0.3776. Only mode 1 applies the sign and the
    // resonance factor, so full feedback and resonance reach 1.18 * 1.28 = 1.5104. With a valve in
    // the loop, the gain is divided by the valve's own gain, about 3.635 at the defaults, but a
    // divisor below 1 is not used, as it would raise the gain.
    const struct { const char* name; float mode, tubePath, feedback, drive, negative, resonance, trim, expected; } cases[] = {
        { "defaults", 0, 0, 0.32f, 0.34f, 0, 0.15f, 0.78f, 0.3776f / defaultCompensation },
        { "no valve in the loop", 0, 1, 0.32f, 0.34f, 0, 0.15f, 0.78f, 0.3776f },
        { "return valve only", 0, 2, 0.32f, 0.34f, 0, 0.15f, 0.78f, 0.3776f / defaultCompensation },
        { "negative outside the flanger", 2, 1, 0.32f, 0.34f, 1, 1.0f, 0.78f, 0.3776f },
        { "negative resonant flanger", 1, 1, 1.0f, 0.34f, 1, 1.0f, 0.78f, -1.18f * 1.28f },
        { "flanger with a valve", 1, 0, 1.0f, 0.34f, 0, 1.0f, 0.78f, 1.18f * 1.28f / defaultCompensation },
        { "compensation never boosts", 0, 0, 0.32f, 0.0f, 0, 0.0f, 0.5f, 0.3776f },
    };
    for (auto& c : cases)
    {
        auto snap = orvo::defaultControls();
        snap.effectMode = c.mode;
        snap.tubePath = c.tubePath;
        snap.negative = c.negative;
        snap.resonance = c.resonance;
        snap.trim = c.trim;
        // The resonance factor is worked out by the caller and passed in. The function decides
        // whether the mode uses it.
        const float g = orvo::feedbackGain (c.feedback, c.drive, snap, snap, 1.0f + 0.28f * c.resonance);
        EXPECT_NEAR (g, c.expected, 1e-5f) << c.name;
    }
    EXPECT_NEAR (0.3776f / defaultCompensation, 0.104f, 0.0005f);
}

TEST (EngineRouting, ToneFilterPaths)
{
    // A unit step, with the valves blended out (tubeMix 0 returns the input exactly).
    const float lowpass18 = 1.0f - std::exp (-6.2831853f * 18.0f / rate);
    // filterPath 0 filters both the output and the feedback, 1 only the output and 2 only the
    // feedback.
    const struct { const char* name; float colour, filterPath, out, feedback; } cases[] = {
        { "colour 1 is exact", 1.0f, 0, 1.0f, 1.0f },
        { "colour 0 is 18 Hz", 0.0f, 0, lowpass18, lowpass18 },
        { "bright repeats, dark output", 0.0f, 1, lowpass18, 1.0f },
        { "dark repeats only", 0.0f, 2, 1.0f, lowpass18 },
    };
    for (auto& c : cases)
    {
        // The filters must start from rest, or the first output would no longer equal the
        // coefficient.
        auto line = preparedLine();
        auto controls = orvo::defaultControls();
        controls.tubeMix = 0.0f;
        controls.filterPath = c.filterPath;
        // One call gives both results: the output is returned and the feedback sample is left in
        // the line for the next write.
        EXPECT_FLOAT_EQ (orvo::paths (line, 1.0f, 0.34f, c.colour, controls, controls, rate), c.out) << c.name;
        EXPECT_FLOAT_EQ (line.feedbackSample, c.feedback) << c.name;
    }

    // colour 1 keeps the whole signal on every sample (s + (x - s) rounds within an ulp of x).
    auto line = preparedLine();
    auto controls = orvo::defaultControls();
    controls.tubeMix = 0.0f;
    for (float x : busySignal (500, 0))
        ASSERT_NEAR (orvo::paths (line, x, 0.34f, 1.0f, controls, controls, rate), x, 1e-7f);

    // The feedback sample is held to -1 .. +1 whatever the line gives.
    for (float wet : { 5.0f, -5.0f })
    {
        auto l = preparedLine();
        // Takes the filter out of the return, so that the limit acts on the plain value of 5 or
        // -5.
        controls.filterPath = 1.0f;
        orvo::paths (l, wet, 0.34f, 1.0f, controls, controls, rate);
        EXPECT_EQ (l.feedbackSample, wet > 0 ? 1.0f : -1.0f);
    }
}

TEST (EngineRouting, ValvePaths)
{
    // A valve off its path is never run and keeps its state.
    const struct { float tubePath; bool returnRuns, outputRuns; } cases[] = { { 0, true, true }, { 1, false, true }, { 2, true, false } };
    for (auto& c : cases)
    {
        auto line = preparedLine();
        auto controls = orvo::defaultControls();
        controls.tubePath = c.tubePath;
        for (float x : busySignal (100, 0))
            orvo::paths (line, x, 0.34f, 0.58f, controls, controls, rate);
        // The level is 0 after a prepare and rises once a valve has processed signal, so it shows
        // whether the valve ran.
        EXPECT_EQ (line.returnValve.level > 0.0f, c.returnRuns) << c.tubePath;
        EXPECT_EQ (line.outputValve.level > 0.0f, c.outputRuns) << c.tubePath;
    }
}

TEST (EngineRouting, StereoOut)
{
    // Width scales the side signal: 0.4 and 0 have mid 0.2 and side 0.2, so width 2 gives 0.2 +
    // 0.4 and 0.2 - 0.4. Above 0.9 the limiter gives 0.9 + 0.1 * tanh ((x - 0.9) / 0.1), which is
    // 0.97616 at 1. In the last row the mix becomes 1.3 and -0.3, limited to 1 and 0, so the left
    // is all wet and the right all dry.
    const struct { const char* name; float width, dryWet, output; orvo::StereoPair wet, dry, offsets, expected; } cases[] = {
        { "width 0 is mono", 0.0f, 1.0f, 1.0f, { 0.4f, 0.0f }, { 0, 0 }, { 0, 0 }, { 0.2f, 0.2f } },
        { "width 1 leaves it", 1.0f, 1.0f, 1.0f, { 0.4f, 0.0f }, { 0, 0 }, { 0, 0 }, { 0.4f, 0.0f } },
        { "width 2 doubles the side", 2.0f, 1.0f, 1.0f, { 0.4f, 0.0f }, { 0, 0 }, { 0, 0 }, { 0.6f, -0.2f } },
        { "dry only", 1.0f, 0.0f, 0.5f, { 0.4f, 0.1f }, { 0.8f, -0.6f }, { 0, 0 }, { 0.4f, -0.3f } },
        { "soft limit", 1.0f, 0.0f, 1.0f, { 0, 0 }, { 1.0f, -1.0f }, { 0, 0 }, { 0.97616f, -0.97616f } },
        { "just below the knee", 1.0f, 0.0f, 1.0f, { 0, 0 }, { 0.8999f, -0.5f }, { 0, 0 }, { 0.8999f, -0.5f } },
        { "mix offsets, limited", 1.0f, 0.5f, 1.0f, { 0.4f, 0.4f }, { 0.2f, 0.2f }, { 0.8f, -0.8f }, { 0.4f, 0.2f } },
    };
    for (auto& c : cases)
    {
        auto smoothed = orvo::defaultControls();
        smoothed.width = c.width;
        smoothed.dryWet = c.dryWet;
        smoothed.output = c.output;
        const auto y = orvo::stereoOut (c.wet, c.dry, c.offsets, smoothed);
        EXPECT_NEAR (y.left, c.expected.left, 1e-5f) << c.name;
        EXPECT_NEAR (y.right, c.expected.right, 1e-5f) << c.name;
    }
    // Far above the knee the curve levels out at 1. The margin is for rounding only.
    EXPECT_LT (orvo::softLimit (100.0f), 1.0f + 1e-6f);
}

TEST (EngineRouting, EnsembleCancelsInMono)
{
    Rig rig;
    rig.snap.effectMode = 2.0f;
    // Both channels need the same modulation, and no noise or dry signal, as any of these would
    // leave a remainder in the sum.
    rig.snap.stereo = 0.0f;
    rig.snap.imperfection = 0.0f;
    rig.snap.dryWet = 1.0f;
    const auto in = busySignal (9600, 0);
    const auto mono = rig.run (in, in, 512, nullptr, true);
    // Exact zeros are expected, since the two wet channels differ only in sign.
    EXPECT_EQ (mono.left, std::vector<float> (in.size()));

    // A second rig, so that the stereo run starts from a fresh state with the same controls.
    Rig stereo;
    stereo.snap = rig.snap;
    const auto pair = stereo.run (in);
    // Rules out a silent output, which would meet the exact mirror check below as well.
    EXPECT_GT (energy (pair.left, 0, in.size()), 1.0);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_EQ (pair.left[i], -pair.right[i]) << i;
}

TEST (EngineRouting, CrossReturnPingPongs)
{
    Rig rig;
    makeQuietAndWet (rig);
    rig.snap.cross = 1.0f;
    rig.snap.feedback = 0.8f;
    // Keeps the valve out of the return, so the loop gain is 1.18 * 0.8 = 0.944 and the fourth
    // repeat is still strong.
    rig.snap.tubePath = 1.0f;
    rig.snap.tubeMix = 0.0f; // the valve's DC tracker would leave a long, faint tail
    rig.snap.colour = 1.0f;
    rig.snap.delayTime = 0.6f;
    const auto silent = std::vector<float> (4000);
    // The click enters on the left only, so the side on which a repeat appears shows how often it
    // has crossed over.
    const auto out = rig.run (click (4000, 0, 0.5f), silent);
    // About 10.11 ms, or 485 samples. Without modulation the delay stays constant, so the value
    // after the run holds for the whole run.
    const size_t d = (size_t) std::lround (rig.engine.lines[0].delaySamples);

    for (size_t repeat = 1; repeat <= 4; ++repeat)
    {
        const auto& louder = repeat % 2 == 1 ? out.left : out.right;
        const auto& quieter = repeat % 2 == 1 ? out.right : out.left;
        // Windows one delay wide, centred on each repeat. The last ends near sample 2182, well
        // inside the 4000 rendered.
        const size_t from = repeat * d - d / 2, to = repeat * d + d / 2;
        // The small constant makes the check fail when both sides are silent.
        EXPECT_GT (energy (louder, from, to), 1000.0 * energy (quieter, from, to) + 1e-9) << "repeat " << repeat;
    }
}

TEST (EngineRouting, FirstEchoLandsAtTheDelay)
{
    const struct { const char* name; float mode, range, delayTime, expectedMs; } cases[] = {
        { "Delay 1024", 0, 0, 0.42f, 6.3039f },
        { "Delay 4096", 0, 1, 0.5f, 0.15f + 199.85f * std::pow (0.5f, 1.35f) },
        { "Flanger", 1, 0, 1.0f, 10.0f },
        { "Ensemble", 2, 0, 0.42f, 6.3039f },
    };
    for (auto& c : cases)
    {
        Rig rig;
        makeQuietAndWet (rig);
        rig.snap.effectMode = c.mode;
        rig.snap.range = c.range;
        rig.snap.delayTime = c.delayTime;
        rig.snap.feedback = 0.0f;
        // Runs from 303 samples for the default delay to 3770 for the 4096-stage case, so the d -
        // 8 below cannot go negative.
        const int d = (int) std::lround (c.expectedMs * 48.0f);
        const auto out = rig.run (click (2 * d + 400, 0, 0.5f));
        EXPECT_EQ (energy (out.left, 0, (size_t) d - 8), 0.0) << c.name; // nothing before the echo
        // The echo is spread over several samples by the filters, so its arrival is taken where it
        // first reaches half its peak, which depends less on the pulse's shape than the peak
        // itself.
        const auto at = firstReaching (out.left, 0.5f * std::abs (out.left[loudestIn (out.left, 0, out.left.size())]));
        EXPECT_GE (at, d - 2) << c.name;
        EXPECT_LE (at, d + 4) << c.name;
    }
}
