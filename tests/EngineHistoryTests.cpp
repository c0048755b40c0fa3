// The same settings give the same audio whatever ran before: glides arrive at their targets
// and the line reads the same weights at any write position, so an engine that ran other
// settings first renders, once its settings have settled, what a fresh engine renders.
#include "EngineHarness.h"
#include "engine/Glide.h"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <algorithm>
#include <string>

using namespace enginetest;
using orvo::bitsOf;

namespace
{
using Fields = std::vector<std::pair<float orvo::Controls::*, float>>;

orvo::Controls with (const Fields& fields, orvo::Controls c = orvo::defaultControls())
{
    for (auto& [field, value] : fields)
        c.*field = value;
    return c;
}

// The sources that run freely whatever is heard: the oscillators (mod depth) and the clock
// noise draws, held at zero here. The bucket clock's phase runs freely too, once the clock is
// slower than the sample rate (more delay samples than stages, as while a delay glides beyond
// the stages or a range switch leaves a long delay on 1024 stages): every setting here, and
// every glide between them, keeps it at one edge per sample, where its phase stays 0.
const Fields quiet = { { &orvo::Controls::cvLevel, 0.0f }, { &orvo::Controls::imperfection, 0.0f } };

Fields quietWith (Fields fields)
{
    fields.insert (fields.end(), quiet.begin(), quiet.end());
    return fields;
}

struct Target
{
    const char* name;
    Fields settings;
};

const Target targets[] = {
    { "delay 1024", quietWith ({ { &orvo::Controls::feedback, 0.6f }, { &orvo::Controls::dryWet, 0.7f } }) },
    // At 40 ms the loop takes longer to die out: its feedback is lower.
    { "delay 4096", quietWith ({ { &orvo::Controls::range, 1.0f }, { &orvo::Controls::delayTime, 0.3f },
                                 { &orvo::Controls::feedback, 0.3f }, { &orvo::Controls::colour, 0.4f } }) },
    { "flanger", quietWith ({ { &orvo::Controls::effectMode, 1.0f }, { &orvo::Controls::feedback, 0.6f },
                              { &orvo::Controls::resonance, 0.8f }, { &orvo::Controls::negative, 1.0f },
                              { &orvo::Controls::dryWet, 0.7f } }) },
    { "ensemble", quietWith ({ { &orvo::Controls::effectMode, 2.0f }, { &orvo::Controls::dryWet, 0.7f } }) },
    { "ensemble 4096", quietWith ({ { &orvo::Controls::effectMode, 2.0f }, { &orvo::Controls::range, 1.0f },
                                    { &orvo::Controls::delayTime, 0.3f }, { &orvo::Controls::feedback, 0.3f } }) },
};

// Other settings, as changes to the target's (so the range stays the target's unless one sets
// it), each with the oscillators, the noise and the glides at work.
const Fields busyFlanger = { { &orvo::Controls::effectMode, 1.0f }, { &orvo::Controls::feedback, 0.9f },
                             { &orvo::Controls::overdrive, 0.8f }, { &orvo::Controls::colour, 0.2f },
                             { &orvo::Controls::cvLevel, 0.9f }, { &orvo::Controls::imperfection, 0.7f },
                             { &orvo::Controls::dryWet, 0.3f }, { &orvo::Controls::output, 1.0f },
                             { &orvo::Controls::target, 2.0f }, { &orvo::Controls::amount, 0.6f },
                             { &orvo::Controls::width, 1.6f } };
// 4096 stages at a delay below 1024 samples, which the next setting may take back to 1024.
const Fields busyEnsemble = { { &orvo::Controls::effectMode, 2.0f }, { &orvo::Controls::range, 1.0f },
                              { &orvo::Controls::delayTime, 0.1f }, { &orvo::Controls::feedback, 0.5f },
                              { &orvo::Controls::cvLevel, 0.8f }, { &orvo::Controls::imperfection, 0.3f },
                              { &orvo::Controls::inLevel, 1.0f }, { &orvo::Controls::bias, 0.3f },
                              { &orvo::Controls::warmth, 0.7f }, { &orvo::Controls::tubeMix, 0.9f },
                              { &orvo::Controls::trim, 1.1f } };
// Below 4096 samples on 4096 stages too.
const Fields busyDelay = { { &orvo::Controls::effectMode, 0.0f }, { &orvo::Controls::delayTime, 0.5f },
                           { &orvo::Controls::feedback, 0.95f }, { &orvo::Controls::modFreq, 0.9f },
                           { &orvo::Controls::cvLevel, 0.7f }, { &orvo::Controls::target, 1.0f },
                           { &orvo::Controls::amount, 0.5f }, { &orvo::Controls::dryWet, 0.9f } };
const Fields none = {};

// A stretch of rendering: its controls (the target's with these changes, or the defaults),
// whether it hears the test signal or silence, its length and the block size it is cut into.
struct Segment
{
    const Fields* changes;
    bool signal;
    float seconds;
    int block;
    bool defaults = false;
};

// Silence after the signal empties the line and the loop: long enough for the store to be
// overwritten and the repeats to die out, so that from then on an engine that ran before holds
// what a fresh one holds, but for its write position, its glides and its free-running sources.
// (The valves' followers and DC trackers, like any one-pole filter of the audio, stop some
// 700 dB down at values that depend on what they heard; the test signal starts loud and has no
// exact zero, so that every value it meets rounds those away.)
constexpr float settle = 5.0f;

struct History
{
    const char* name;
    std::vector<Segment> segments;
};

const History histories[] = {
    // What a host does before it restores a state: the defaults, in silence.
    { "defaults in silence", { { &none, false, 0.25f, 512, true }, { &none, false, 0.3f, 512 } } },
    { "other settings with signal, blocks of 37, 1 and 512",
      { { &busyFlanger, true, 0.5f, 37 }, { &busyEnsemble, true, 0.2f, 1 }, { &busyDelay, true, 0.4f, 512 },
        { &none, false, settle, 300 } } },
    { "the target with signal, other settings, the target again",
      { { &none, true, 0.4f, 64 }, { &busyDelay, true, 0.3f, 4096 }, { &none, false, settle, 129 } } },
};

// Renders the segments and then the test signal with the target's controls, and gives
// what the test signal came out as.
Stereo renderAfter (const std::vector<Segment>& segments, const orvo::Controls& target)
{
    // The processor's floating-point mode: denormals flushed to zero.
    juce::ScopedNoDenormals noDenormals;
    Rig rig;
    for (auto& s : segments)
    {
        rig.snap = s.defaults ? orvo::defaultControls() : with (*s.changes, target);
        const int n = (int) (s.seconds * rate);
        if (s.signal)
            rig.run (busySignal (n, 0), busySignal (n, 1), s.block);
        else
            rig.silence (n, s.block);
    }
    rig.snap = target;
    const int n = (int) (0.5f * rate);
    return rig.run (busySignal (n, 1), busySignal (n, 0), 512);
}

std::string firstDifference (const Stereo& a, const Stereo& b)
{
    for (size_t i = 0; i < a.left.size(); ++i)
        if (bitsOf (a.left[i]) != bitsOf (b.left[i]) || bitsOf (a.right[i]) != bitsOf (b.right[i]))
            return "from sample " + std::to_string (i) + " on (" + std::to_string (a.left[i]) + ", "
                   + std::to_string (a.right[i]) + " against " + std::to_string (b.left[i]) + ", "
                   + std::to_string (b.right[i]) + ")";
    return "the same";
}

TEST (EngineHistory, SettledSettingsRenderAsFromAFreshStart)
{
    const auto supported = hwy::SupportedAndGeneratedTargets();
    ASSERT_FALSE (supported.empty());
    for (const auto hwyTarget : supported)
    {
        hwy::SetSupportedTargetsForTest (hwyTarget);
        for (auto& t : targets)
        {
            const auto target = with (t.settings);
            // A fresh engine, with a few samples of silence so that its write position differs.
            const auto fresh = renderAfter ({ { &none, false, 0.0173f, 512 } }, target);
            for (auto& h : histories)
            {
                const auto after = renderAfter (h.segments, target);
                EXPECT_TRUE (bitIdentical (after.left, fresh.left) && bitIdentical (after.right, fresh.right))
                    << firstDifference (after, fresh) << ": "
                    << t.name << " after " << h.name << " on " << hwy::TargetName (hwyTarget);
            }
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}


// The glides themselves: after other settings, every gliding control and the delay hold
// exactly their targets once the glide time has passed, on every target's lanes.
TEST (EngineHistory, GlidesArriveAtTheirTargets)
{
    const auto supported = hwy::SupportedAndGeneratedTargets();
    for (const auto hwyTarget : supported)
    {
        hwy::SetSupportedTargetsForTest (hwyTarget);
        for (float sampleRate : { 44100.0f, 96000.0f })
            for (auto& t : targets)
            {
                const auto target = with (t.settings);
                Rig rig (sampleRate);
                rig.snap = with (busyFlanger, target);
                rig.run (busySignal (9000, 0), busySignal (9000, 1), 100);
                rig.snap = target;
                rig.silence ((int) sampleRate, 333);

                for (auto field : { &orvo::Controls::delayTime, &orvo::Controls::feedback, &orvo::Controls::overdrive,
                                    &orvo::Controls::colour, &orvo::Controls::modFreq, &orvo::Controls::cvLevel,
                                    &orvo::Controls::width, &orvo::Controls::bias, &orvo::Controls::warmth,
                                    &orvo::Controls::tubeMix, &orvo::Controls::trim, &orvo::Controls::amount,
                                    &orvo::Controls::inLevel, &orvo::Controls::dryWet, &orvo::Controls::output })
                    EXPECT_EQ (bitsOf (rig.engine.smoothed.*field), bitsOf (target.*field))
                        << t.name << " at " << sampleRate << " on " << hwy::TargetName (hwyTarget);
                const float maxMs = orvo::maxDelayMs (target.effectMode, target.range);
                const float delay = orvo::BbdLine::delayTarget (rig.engine.baseDelayMs, maxMs, sampleRate);
                for (auto& line : rig.engine.lines)
                    EXPECT_EQ (bitsOf (line.delaySamples), bitsOf (delay)) << t.name << " at " << sampleRate;
            }
    }
    hwy::SetSupportedTargetsForTest (0);
}
// A target that moves by less than a glide step resolves (a slow modulation of the delay) is
// followed with the glide's lag, as the plain step follows it, not caught; once it holds
// still, the glide arrives at it.
TEST (EngineHistory, AMovingTargetKeepsTheGlidesLag)
{
    const float c = 500.0f / 96000.0f;
    float plain = 600.0f, glided = 600.0f, last = 600.0f, x = 600.0f;
    for (int k = 0; k < 4000; ++k)
    {
        x = 600.0f + 0.004f * (float) std::min (k, 2000);
        plain += (x - plain) * c;
        glided = orvo::glideStep (glided, x, last, c);
        last = x;
        if (k < 2000)
        {
            ASSERT_EQ (bitsOf (glided), bitsOf (plain)) << "sample " << k;
        }
    }
    EXPECT_NE (bitsOf (plain), bitsOf (x));   // the plain step stalls short of it
    EXPECT_EQ (bitsOf (glided), bitsOf (x));
}
} // namespace
