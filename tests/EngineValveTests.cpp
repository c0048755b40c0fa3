#include "EngineHarness.h"

#include <hwy/targets.h>

#include <gtest/gtest.h>

using namespace enginetest;

namespace
{
// Starts from defaultControls, so whatever else the controls hold keeps its default and a test
// varies these four values alone.
orvo::Controls valveControls (float bias, float warmth, float tubeMix, float trim)
{
    auto c = orvo::defaultControls();
    c.bias = bias;
    c.warmth = warmth;
    c.tubeMix = tubeMix;
    c.trim = trim;
    return c;
}

// Each phase comes from the index instead of a running sum, so rounding does not add up from
// sample to sample. The first sample is exactly 0.
std::vector<float> sine (int n, float amplitude, float hz)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = amplitude * std::sin (6.2831853f * hz * (float) i / rate);
    return v;
}

// Leaves out the samples before from, so a caller can skip the settling time. from must be below
// v.size(): an equal value divides 0 by 0.
double rms (const std::vector<float>& v, size_t from)
{
    double sum = 0.0;
    for (size_t i = from; i < v.size(); ++i)
        sum += (double) v[i] * v[i];
    return std::sqrt (sum / (double) (v.size() - from));
}
} // namespace

TEST (EngineValve, SilenceStaysSilent)
{
    // Bias of both signs is included because the shaping is tanh (x + a) - tanh (a): at x = 0 the
    // two terms cancel whatever a is, so exactly 0 can be demanded and not just a small offset.
    const struct { float bias, drive, warmth; } cases[] = {
        { 0.0f, 0.0f, 0.0f }, { 0.5f, 1.0f, 1.0f }, { -0.5f, 0.3f, 0.0f }, { 0.12f, 0.34f, 0.35f },
    };
    for (auto& c : cases)
    {
        meldra::Valve valve;
        const auto controls = valveControls (c.bias, c.warmth, 1.0f, 1.5f);
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ (valve.run (0.0f, c.drive, controls, rate), 0.0f) << c.bias << " " << c.drive << " " << c.warmth;
    }
}

TEST (EngineValve, BlendLimits)
{
    // tubeMix 0 passes the input untouched while the state still runs.
    meldra::Valve dry;
    const auto signal = sine (4800, 0.7f, 440.0f);
    for (float x : signal)
        ASSERT_EQ (dry.run (x, 0.5f, valveControls (0.1f, 0.3f, 0.0f, 1.0f), rate), x);
    EXPECT_GT (dry.level, 0.1f);

    // A constant input is blocked by the DC tracker: what remains is the dry share.
    for (float mix : { 0.25f, 0.68f, 1.0f })
    {
        meldra::Valve valve;
        float y = 0.0f;
        // Only the last y is checked; the long run gives the tracker time to settle.
        for (int i = 0; i < 96000; ++i)
            y = valve.run (0.3f, 0.34f, valveControls (0.12f, 0.35f, mix, 0.78f), rate);
        // Expected are 0.225, 0.096 and 0. The trim of 0.78 does not enter, because it must not
        // scale the dry share and the wet share has died away.
        EXPECT_NEAR (y, 0.3f * (1.0f - mix), 1e-4f) << mix;
    }
}

TEST (EngineValve, SmallSignalsPassAtUnityGain)
{
    meldra::Valve valve;
    const auto in = sine (9600, 0.01f, 1000.0f);
    std::vector<float> out;
    for (float x : in)
        out.push_back (valve.run (x, 0.0f, valveControls (0.0f, 0.0f, 1.0f, 1.0f), rate));
    // An amplitude of 0.01 keeps the curve nearly linear. Both sums cover the same second half, so
    // the ratio is free of the start-up transient; the bounds allow about -0.26 dB to +0.04 dB.
    const double gain = rms (out, 4800) / rms (in, 4800);
    EXPECT_GT (gain, 0.97);
    EXPECT_LT (gain, 1.005);
}

TEST (EngineValve, HalvesDifferInSize)
{
    // The bias and the 1 - 0.12 v factor treat positive and negative swings differently.
    meldra::Valve up, down;
    const auto c = valveControls (0.12f, 0.35f, 1.0f, 1.0f);
    float peakUp = 0.0f, peakDown = 0.0f;
    for (int i = 0; i < 200; ++i)
    {
        // Two valves take mirrored inputs, so neither polarity sees state left by the other. The
        // peak is kept, not the last value, since a constant input fades as the DC tracker catches
        // up.
        peakUp = std::max (peakUp, std::abs (up.run (0.5f, 0.5f, c, rate)));
        peakDown = std::max (peakDown, std::abs (down.run (-0.5f, 0.5f, c, rate)));
    }
    EXPECT_GT (std::abs (peakUp - peakDown), 0.02f * peakDown);
}

namespace
{
// Running valves together must give every valve exactly what it gives alone.
TEST (EngineValve, RunningTogetherEqualsRunningAlone)
{
    const auto controls = valveControls (0.12f, 0.35f, 0.68f, 0.78f);
    meldra::Valve alone[4], together[4];
    juce::Random random (5);

    for (int i = 0; i < 2000; ++i)
    {
        meldra::ValveCall calls[4];
        float expected[4];
        for (int j = 0; j < 4; ++j)
        {
            // The range grows with the index, from +-0.4 for valve 0 to +-1.6 for valve 3, so a
            // result stored under the wrong valve would show.
            const float x = (random.nextFloat() * 2.0f - 1.0f) * (float) (j + 1) * 0.4f;
            const float drive = random.nextFloat();
            calls[j] = { &together[j], x, drive, 0.0f };
            expected[j] = alone[j].run (x, drive, controls, rate);
        }

        meldra::runAll (calls, 4, controls, rate);
        for (int j = 0; j < 4; ++j)
        {
            ASSERT_EQ (calls[j].result, expected[j]) << "valve " << j << " sample " << i;
            ASSERT_EQ (together[j].level, alone[j].level);
            ASSERT_EQ (together[j].dcLevel, alone[j].dcLevel);
        }
    }
}
} // namespace

namespace
{
// The block loop's groups (any number of valves, any number of samples, controls changing
// from sample to sample) must give every valve exactly what it gives run sample by sample.
// On every target: the narrow ones take a cheaper path for groups of moderate inputs, and
// the direct one sample by sample once a loud stretch (beyond the valve's usual range) comes.
TEST (EngineValve, GroupsEqualRunningSampleBySample)
{
    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        SCOPED_TRACE (hwy::TargetName (target));
        juce::Random random (11);
        for (const int count : { 1, 2, 3, 4 })
        {
            meldra::Valve alone[4], grouped[4];
            meldra::Valve* const pointers[4] = { &grouped[0], &grouped[1], &grouped[2], &grouped[3] };
            int sample = 0;
            for (int call = 0; call < 60; ++call)
            {
                const int samples = 1 + call % meldra::ValveRun::maxSamples;
                meldra::ValveRun run;
                float expected[meldra::ValveRun::maxSamples][4];
                for (int m = 0; m < samples; ++m, ++sample)
                {
                    const auto controls = valveControls (random.nextFloat() - 0.5f, random.nextFloat(), random.nextFloat(), 1.5f * random.nextFloat());
                    run.bias[m] = controls.bias;
                    run.warmth[m] = controls.warmth;
                    run.tubeMix[m] = controls.tubeMix;
                    run.trim[m] = controls.trim;
                    for (int j = 0; j < count; ++j)
                    {
                        // Stretches of moderate input, silence (the followers and poles decay
                        // too) and loud input, the groups straddling their edges.
                        const float loudness[] = { 0.25f, 0.0f, 0.25f, 30.0f };
                        run.x[m][j] = (random.nextFloat() * 2.0f - 1.0f) * (float) (j + 1) * loudness[(sample / 200) % 4];
                        run.drive[m][j] = random.nextFloat();
                        expected[m][j] = alone[j].run (run.x[m][j], run.drive[m][j], controls, rate);
                    }
                }

                meldra::runGroup (pointers, count, run, samples, rate);
                for (int m = 0; m < samples; ++m)
                    for (int j = 0; j < count; ++j)
                        ASSERT_EQ (run.result[m][j], expected[m][j]) << count << " valves, call " << call << ", sample " << m << ", valve " << j;
                for (int j = 0; j < count; ++j)
                {
                    ASSERT_EQ (grouped[j].level, alone[j].level);
                    ASSERT_EQ (grouped[j].lastInput, alone[j].lastInput);
                    ASSERT_EQ (grouped[j].stage1, alone[j].stage1);
                    ASSERT_EQ (grouped[j].stage2, alone[j].stage2);
                    ASSERT_EQ (grouped[j].dcLevel, alone[j].dcLevel);
                }
            }
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace
