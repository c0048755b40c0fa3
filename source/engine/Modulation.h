#pragma once

#include "Controls.h"
#include "FloatMemo.h"
#include "Random.h"
#include "Step.h"
#include "TwoPi.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

// The main oscillator (six shapes, free or tempo-locked), the fast sine, and the
// sample-and-hold value that steps at every main-oscillator wrap.
struct Modulation
{
    float lfoPhase = 0.0f;    // cycles, 0 <= phase < 1
    float fastPhase = 0.0f;   // cycles, 0 <= phase < 1
    float shValue = 0.0f;
    float shPrevious = 0.0f;
    float modNow = 0.0f;      // channel 0's modulation signal of this sample
    FloatMemo lfoStep, fastStep;   // phase increments per sample, kept while the rates rest

    // Advances both oscillators by one sample; draws a new hold value at a wrap.
    // rate is the main rate in Hz before its 0.1 .. 30 limit.
    void advance (float rate, float fastHz, float sampleRate, Random& random) noexcept;

    // The same in two steps, for a caller that keeps the increments while the rates rest.
    struct Steps { float lfo, fast; };
    Steps steps (float rate, float fastHz, float sampleRate) noexcept;
    void advanceBy (Steps s, Random& random) noexcept;
};

// The waveform at phase f (0 <= f < 1); any shape outside 1 .. 5 is a sine.
float lfoShape (float f, int shape, const Modulation& m) noexcept;

// What one channel's modulation signal does this sample.
struct ChannelModulation
{
    float mod;        // the modulation signal, -1 .. +1
    float phase;      // the channel's unwrapped main phase p
    float drive, colour, feedback;   // targets after the routed amount, each 0 .. 1
    float mixOffset;  // added to dryWet
    float delayMs;    // the channel's delay before the line's limits
};

struct ModulationBlock
{
    int shape, target;
    float modeDepth;   // 1.2 "Delay", 3.0 "Flanger", 4.0 "Ensemble"
    float maxMs;
    float baseDelayMs;
    bool cvConnected;
    float cv;          // limited to -1 .. +1
};

ChannelModulation channelModulation (int channel, const Modulation& m, const ModulationBlock& b,
                                     const Controls& snap, const Controls& smoothed) noexcept;

// The channel's unwrapped main phase p, and frac (p), where its waveform is taken.
inline float channelPhase (int channel, const Modulation& m, const Controls& snap) noexcept
{
    return m.lfoPhase + snap.phase + (float) channel * snap.stereo;
}
inline float wrapped (float phase) noexcept   { return phase - std::floor (phase); }

// Whether a shape index is taken as a sine.
inline bool isSineShape (int shape) noexcept   { return shape < 1 || shape > 5; }

// The argument of the fast sine that the modulation source mixes in, or 0 where it mixes none.
inline float fastSineArgument (const Modulation& m, const Controls& snap) noexcept
{
    if (isStep (snap.cvSource, 0.0f))
        return twoPi * m.fastPhase;
    if (isStep (snap.cvSource, 2.0f))
        return twoPi * 0.1f * m.fastPhase;
    return 0.0f;
}

// The same, given the main waveform at the channel's phase and the sine of the fast argument,
// so that a caller can take the sines of both channels together.
ChannelModulation channelModulation (int channel, const Modulation& m, const ModulationBlock& b,
                                     const Controls& snap, const Controls& smoothed,
                                     float shape, float fastSine) noexcept;

// Run for every sample, so inline.

inline Modulation::Steps Modulation::steps (float rate, float fastHz, float sampleRate) noexcept
{
    rate = rate < 0.1f ? 0.1f : std::min (rate, 30.0f);
    const auto perSample = [] (float hz, float sr) { return hz / sr; };
    return { lfoStep (rate, sampleRate, perSample), fastStep (fastHz, sampleRate, perSample) };
}

inline void Modulation::advance (float rate, float fastHz, float sampleRate, Random& random) noexcept
{
    advanceBy (steps (rate, fastHz, sampleRate), random);
}

inline void Modulation::advanceBy (Steps s, Random& random) noexcept
{
    lfoPhase += s.lfo;
    if (lfoPhase >= 1.0f)
    {
        lfoPhase -= 1.0f;
        shPrevious = shValue;
        shValue = random.next();
    }

    fastPhase += s.fast;
    fastPhase -= std::floor (fastPhase);
}

inline float lfoShape (float f, int shape, const Modulation& m) noexcept
{
    switch (shape)
    {
        case 1:  return 1.0f - 4.0f * std::abs (f - 0.5f);
        case 2:  return 2.0f * f - 1.0f;
        case 3:  return f < 0.5f ? 1.0f : -1.0f;
        case 4:  return m.shPrevious + (m.shValue - m.shPrevious) * f;
        case 5:  return m.shValue;
        default: return std::sin (twoPi * f);
    }
}

inline ChannelModulation channelModulation (int channel, const Modulation& m, const ModulationBlock& b,
                                            const Controls& snap, const Controls& smoothed) noexcept
{
    const float f = wrapped (channelPhase (channel, m, snap));
    return channelModulation (channel, m, b, snap, smoothed, lfoShape (f, b.shape, m),
                              std::sin (fastSineArgument (m, snap)));
}

inline ChannelModulation channelModulation (int channel, const Modulation& m, const ModulationBlock& b,
                                            const Controls& snap, const Controls& smoothed,
                                            float shape, float fastSine) noexcept
{
    ChannelModulation out {};
    out.phase = channelPhase (channel, m, snap);

    float o = shape;
    if (isStep (snap.cvSource, 0.0f))
        o = 0.8f * o + 0.2f * fastSine;
    else if (isStep (snap.cvSource, 2.0f))
        o = 0.7f * o + 0.3f * fastSine;
    else if (isStep (snap.cvSource, 3.0f))
        o = m.shValue;

    out.mod = b.cvConnected ? b.cv : o;

    const float am = smoothed.amount * out.mod;
    const auto routed = [&] (int target) { return b.target == target ? am : 0.0f; };

    out.feedback  = std::clamp (smoothed.feedback  + routed (1), 0.0f, 1.0f);
    out.colour    = std::clamp (smoothed.colour    + routed (2), 0.0f, 1.0f);
    out.drive     = std::clamp (smoothed.overdrive + routed (3), 0.0f, 1.0f);
    out.mixOffset = routed (5);

    const float timeOffset = b.target == 4 ? am * b.maxMs : 0.0f;
    out.delayMs = b.baseDelayMs + timeOffset + out.mod * smoothed.cvLevel * b.modeDepth;
    return out;
}

} // namespace orvo
