// The engine against its scalar reference, for every SIMD target this machine runs:
// the fast engine may differ from the reference only by single-precision rounding.
#include "EngineHarness.h"
#include "ReferenceEngine.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cmath>

using namespace enginetest;

namespace
{
// One scenario for both engines. Each entry pairs a pointer to a Controls field with the value
// written there, so a case names just the fields that differ from the defaults. The float fields
// also carry the choices, such as effectMode 2 or shape 5.
struct Case
{
    const char* name;
    float sampleRate;
    std::vector<std::pair<float orvo::Controls::*, float>> settings;
    // Sits before later, so a case with later settings has to spell out the false in its braces,
    // as "controls gliding" does.
    bool withCv = false;
    // Settings that change a quarter of the way through, so that the controls glide.
    std::vector<std::pair<float orvo::Controls::*, float>> later {};
};

// Each row is rendered at its own sample rate, once by the reference and once per SIMD target.
// Rows without a third and fourth initialiser run without CV and hold their settings throughout.
const Case cases[] = {
    { "defaults", 48000, {} },
    { "delay 4096, long", 96000, { { &orvo::Controls::range, 1 }, { &orvo::Controls::delayTime, 0.9f } } },
    { "delay 4096 at 200 ms", 48000, { { &orvo::Controls::range, 1 }, { &orvo::Controls::delayTime, 1 } } },
    { "flanger, resonant, negative", 44100,
      { { &orvo::Controls::effectMode, 1 }, { &orvo::Controls::resonance, 1 }, { &orvo::Controls::negative, 1 },
        { &orvo::Controls::feedback, 0.9f } } },
    { "flanger 4096", 96000, { { &orvo::Controls::effectMode, 1 }, { &orvo::Controls::range, 1 } } },
    { "ensemble", 44100, { { &orvo::Controls::effectMode, 2 } } },
    { "ensemble 4096, triangle, drift", 96000,
      { { &orvo::Controls::effectMode, 2 }, { &orvo::Controls::range, 1 }, { &orvo::Controls::shape, 1 },
        { &orvo::Controls::cvSource, 2 } } },
    { "ensemble with CV", 48000, { { &orvo::Controls::effectMode, 2 } }, true },
    { "ensemble, square", 48000, { { &orvo::Controls::effectMode, 2 }, { &orvo::Controls::shape, 3 } } },
    { "ensemble, S&H waveform, fast", 44100,
      { { &orvo::Controls::effectMode, 2 }, { &orvo::Controls::shape, 5 }, { &orvo::Controls::modFreq, 0.8f } } },
    { "output valve, output filter", 44100, { { &orvo::Controls::tubePath, 1 }, { &orvo::Controls::filterPath, 1 } } },
    { "return valve, return filter", 96000, { { &orvo::Controls::tubePath, 2 }, { &orvo::Controls::filterPath, 2 } } },
    { "cross return, drive max", 48000,
      { { &orvo::Controls::cross, 1 }, { &orvo::Controls::overdrive, 1 }, { &orvo::Controls::feedback, 0.95f },
        { &orvo::Controls::inLevel, 1 } } },
    { "CV on time, S&H", 44100,
      { { &orvo::Controls::target, 4 }, { &orvo::Controls::amount, 0.6f }, { &orvo::Controls::cvSource, 3 } }, true },
    { "random shape on colour, synced", 96000,
      { { &orvo::Controls::shape, 4 }, { &orvo::Controls::target, 2 }, { &orvo::Controls::amount, -0.8f },
        { &orvo::Controls::sync, 5 }, { &orvo::Controls::syncTime, 3 } } },
    { "controls gliding", 48000, { { &orvo::Controls::modFreq, 0.1f } }, false,
      { { &orvo::Controls::delayTime, 0.2f }, { &orvo::Controls::feedback, 0.7f }, { &orvo::Controls::overdrive, 0.8f },
        { &orvo::Controls::colour, 0.3f }, { &orvo::Controls::modFreq, 0.6f }, { &orvo::Controls::cvLevel, 0.2f },
        { &orvo::Controls::width, 0.5f }, { &orvo::Controls::bias, -0.3f }, { &orvo::Controls::warmth, 0.8f },
        { &orvo::Controls::tubeMix, 0.3f }, { &orvo::Controls::trim, 1.2f }, { &orvo::Controls::amount, 0.7f },
        { &orvo::Controls::inLevel, 1.0f }, { &orvo::Controls::dryWet, 0.9f }, { &orvo::Controls::output, 0.5f } } },
    // Deeper tap modulation on a longer delay would test the signal more than the engine: one
    // rounding step of a read distance near 2000 samples is 1e-4 of a sample, which the test
    // signal's saw edges turn into more than 1e-5.
    { "ensemble, depth gliding", 96000, { { &orvo::Controls::effectMode, 2 } }, false,
      { { &orvo::Controls::cvLevel, 1.0f }, { &orvo::Controls::amount, -0.5f } } },
    { "saw on drive, square on mix", 48000,
      { { &orvo::Controls::shape, 2 }, { &orvo::Controls::target, 3 }, { &orvo::Controls::amount, 1 },
        { &orvo::Controls::imperfection, 1 } } },
    // A self-oscillating loop may drift from the reference; it is checked for a short while only.
    { "feedback 1", 48000, { { &orvo::Controls::feedback, 1 }, { &orvo::Controls::overdrive, 1 } } },
    { "flanger at feedback 1", 96000,
      { { &orvo::Controls::effectMode, 1 }, { &orvo::Controls::feedback, 1 }, { &orvo::Controls::resonance, 1 },
        { &orvo::Controls::tubePath, 1 } } },
};

// The case's controls for the block that starts at sample start of n.
orvo::Controls controlsOf (const Case& c, size_t start = 0, size_t n = 1)
{
    // Starts from the defaults on every call, so a block's controls depend on its start alone and
    // both engines get the same values for the same block.
    auto snap = orvo::defaultControls();
    for (auto& [field, value] : c.settings)
        snap.*field = value;
    // Later settings overwrite earlier ones for the same field. The change lands on a block
    // boundary: with n = 96000 the threshold is 24000, and the first block of 512 to reach it
    // starts at 47 * 512 = 24064. With the default arguments n / 4 is 0, so the later settings
    // apply at once.
    if (start >= n / 4)
        for (auto& [field, value] : c.later)
            snap.*field = value;
    return snap;
}


// A slow, wobbling control voltage.
std::vector<float> cvSignal (int n, float sampleRate)
{
    // The first sine runs at 0.7 Hz at any sample rate. The second advances 0.013 radians per
    // sample, so its pitch follows the rate, about 99 Hz at 48000. Together they stay within 0.9
    // either way.
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
        v[(size_t) i] = 0.8f * std::sin (6.2831853f * 0.7f * (float) i / sampleRate) + 0.1f * std::sin (0.013f * (float) i);
    return v;
}

// Renders the whole input through a newly prepared reference engine, in the same blocks of 512 and
// at the same tempo of 120 as the engine under test, so that control changes reach both at the
// same sample.
Stereo renderReference (const Case& c, const Stereo& in, const std::vector<float>* cv)
{
    reference::Engine engine;
    engine.prepare (c.sampleRate);
    Stereo out { std::vector<float> (in.left.size()), std::vector<float> (in.left.size()) };
    for (size_t start = 0; start < in.left.size(); start += 512)
    {
        const auto snap = controlsOf (c, start, in.left.size());
        reference::Block b;
        // The last block may be short: 96000 samples make 187 full blocks and one of 256.
        b.numSamples = (int) std::min ((size_t) 512, in.left.size() - start);
        b.inL = in.left.data() + start;
        b.inR = in.right.data() + start;
        // A null cv stays null for every block; adding the offset to it would give a pointer that
        // no longer reads as "no CV".
        b.cv = cv != nullptr ? cv->data() + start : nullptr;
        b.outL = out.left.data() + start;
        b.outR = out.right.data() + start;
        engine.process (snap, 120.0f, b);
    }
    return out;
}

// Looks at the initial settings only, not at later ones. Feedback of 0.95 still counts as settled
// and is held to the tight tolerance over the full length.
bool selfOscillates (const Case& c)
{
    for (auto& [field, value] : c.settings)
        if (field == &orvo::Controls::feedback && value >= 1.0f)
            return true;
    return false;
}

TEST (EngineReference, EveryTargetMatchesTheScalarReference)
{
    const auto targets = hwy::SupportedAndGeneratedTargets();
    // With no targets the inner loop would compare nothing and the test would pass.
    ASSERT_FALSE (targets.empty());

    for (const auto& c : cases)
    {
        const int n = (int) (2.0f * c.sampleRate);
        // The channels are detuned differently, so swapped or merged channels would show up as a
        // difference.
        const Stereo in { busySignal (n, 0, c.sampleRate), busySignal (n, 1, c.sampleRate) };
        const auto cv = cvSignal (n, c.sampleRate);
        const auto* cvUsed = c.withCv ? &cv : nullptr;
        // Rendered once per case, outside the target loop, and shared by every target's
        // comparison.
        const auto expected = renderReference (c, in, cvUsed);

        const bool oscillates = selfOscillates (c);
        // Half a second out of the two: at 48000, 24000 of the 96000 samples are compared with the
        // reference.
        const size_t compared = oscillates ? (size_t) (0.5f * c.sampleRate) : (size_t) n;
        const float tolerance = oscillates ? 1e-3f : 1e-5f;

        for (const auto target : targets)
        {
            // Chosen before the engine is constructed and prepared, so that preparation and
            // processing both run under this target.
            hwy::SetSupportedTargetsForTest (target);
            // A new engine for each target, so no delay line or glide state carries over from the
            // previous one.
            orvo::Engine engine;
            engine.prepare (c.sampleRate);
            Stereo out { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
            for (size_t start = 0; start < (size_t) n; start += 512)
            {
                orvo::Engine::Block b;
                b.numSamples = (int) std::min ((size_t) 512, (size_t) n - start);
                b.inL = in.left.data() + start;
                b.inR = in.right.data() + start;
                b.cv = cvUsed != nullptr ? cvUsed->data() + start : nullptr;
                b.outL = out.left.data() + start;
                b.outR = out.right.data() + start;
                engine.process (controlsOf (c, start, (size_t) n), 120.0f, b);
            }

            float worst = 0.0f;
            size_t worstAt = 0;
            for (size_t i = 0; i < (size_t) n; ++i)
            {
                // Checked for the full length, even past the compared stretch. The difference
                // below can't stand in for this: a NaN compares false with worst and would go
                // unnoticed.
                ASSERT_TRUE (std::isfinite (out.left[i]) && std::isfinite (out.right[i])) << c.name;
                ASSERT_LT (std::abs (out.left[i]), 1.0f) << c.name;
                ASSERT_LT (std::abs (out.right[i]), 1.0f) << c.name;
                // Comes after the finite and range checks, so a self-oscillating case must still
                // stay bounded to its end.
                if (i >= compared)
                    continue;
                const float d = std::max (std::abs (out.left[i] - expected.left[i]), std::abs (out.right[i] - expected.right[i]));
                // The strict comparison keeps the earliest sample among equal differences.
                if (d > worst)
                {
                    worst = d;
                    worstAt = i;
                }
            }
            // An expectation rather than an assertion, so one target's mismatch is reported and
            // the remaining targets and cases still run.
            EXPECT_LE (worst, tolerance) << c.name << " on " << hwy::TargetName (target) << ", worst at sample " << worstAt;
        }
        // Zero lifts the restriction, so code that runs afterwards dispatches to the machine's own
        // choice of target again.
        hwy::SetSupportedTargetsForTest (0);
    }
}
} // namespace
