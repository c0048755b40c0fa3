/*
 * Advances two oscillators and a random hold value by one sample, and turns them into a channel's
 * delay, drive, colour, feedback and mix offset. advance moves the state both channels share;
 * channelModulation only reads it, shifts the phase per channel and takes its waveform from
 * lfoShape.
 */
#include "Modulation.h"
#include "Step.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

static constexpr float twoPi = 6.283185307179586f;

void Modulation::advance (float rate, float fastHz, float sampleRate, Random& random) noexcept
{
    rate = rate < 0.1f ? 0.1f : std::min (rate, 30.0f);

    lfoPhase += lfoStep (rate, sampleRate, [] (float hz, float sr) { return hz / sr; });
    // One subtraction is enough: the rate stops at 30 Hz, so a step is far below one cycle at
    // audio rates.
    if (lfoPhase >= 1.0f)
    {
        lfoPhase -= 1.0f;
        // Saved before the new draw, since shape 4 ramps from the old value to the new.
        shPrevious = shValue;
        shValue = random.next();
    }

    fastPhase += fastStep (fastHz, sampleRate, [] (float hz, float sr) { return hz / sr; });
    fastPhase -= std::floor (fastPhase);
}

float lfoShape (float f, int shape, const Modulation& m) noexcept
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

ChannelModulation channelModulation (int channel, const Modulation& m, const ModulationBlock& b,
                                     const Controls& snap, const Controls& smoothed) noexcept
{
    ChannelModulation out {};
    out.phase = m.lfoPhase + snap.phase + (float) channel * snap.stereo;
    // A phase sum of 1.15 gives f = 0.15.
    const float f = out.phase - std::floor (out.phase);

    float o = lfoShape (f, b.shape, m);
    if (isStep (snap.cvSource, 0.0f))
        o = 0.8f * o + 0.2f * std::sin (twoPi * m.fastPhase);
    else if (isStep (snap.cvSource, 2.0f))
        o = 0.7f * o + 0.3f * std::sin (twoPi * 0.1f * m.fastPhase);
    else if (isStep (snap.cvSource, 3.0f))
        o = m.shValue;

    out.mod = b.cvConnected ? b.cv : o;

    const float am = smoothed.amount * out.mod;
    const auto routed = [&] (int target) { return b.target == target ? am : 0.0f; };

    out.feedback  = std::clamp (smoothed.feedback  + routed (1), 0.0f, 1.0f);
    out.colour    = std::clamp (smoothed.colour    + routed (2), 0.0f, 1.0f);
    out.drive     = std::clamp (smoothed.overdrive + routed (3), 0.0f, 1.0f);
    // Not clamped here; mixOut limits its sum with dryWet to 0 .. 1.
    out.mixOffset = routed (5);

    const float timeOffset = b.target == 4 ? am * b.maxMs : 0.0f;
    // The cvLevel term applies whatever the target: mod 1, cvLevel 0.62 and depth 1.2 add 0.744
    // ms.
    out.delayMs = b.baseDelayMs + timeOffset + out.mod * smoothed.cvLevel * b.modeDepth;
    return out;
}

} // namespace orvo
