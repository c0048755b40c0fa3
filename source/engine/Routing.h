#pragma once

#include "BbdLine.h"
#include "Modulation.h"
#include "Step.h"
#include "Tanh.h"
#include "TwoPi.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

// Loop gain for one channel: the feedback amount, compensated for a valve in the
// loop, and in "Flanger" scaled by the resonance factor and optionally negated.
float feedbackGain (float feedbackAmount, float drive, const Controls& snap, const Controls& smoothed,
                    float resonanceFactor) noexcept;

// "Ensemble": six taps 0.65 ms apart behind the channel's delay, each modulated with its
// own phase offset (or all by the CV input), averaged: the block loop works out the six read
// distances; this reads them, as if the line's write position were at.
float tapBankAt (const BbdLine& line, const float* delays, int at) noexcept;   // delays: the six

// Which of a line's valves the tube path puts to work.
inline bool returnValveRuns (const Controls& snap) noexcept   { return ! isStep (snap.tubePath, 1.0f); }
inline bool outputValveRuns (const Controls& snap) noexcept   { return ! isStep (snap.tubePath, 2.0f); }

// Tone filter on the return and output paths, given what the return and output
// valves made of the line's output (or the line's output where a valve is not in use).
// Sets the line's feedbackSample and returns the channel's wet output.
float tonePaths (BbdLine& line, float returned, float output, float colour,
                 const Controls& snap, float sampleRate) noexcept;

// Valves and tone filter for one channel: the valves of the path, then tonePaths.
float paths (BbdLine& line, float wet, float drive, float colour,
             const Controls& snap, const Controls& smoothed, float sampleRate) noexcept;

struct StereoPair { float left, right; };

// Width, dry/wet with the per-channel mix offsets, output gain and the soft limit.
StereoPair stereoOut (StereoPair wet, StereoPair dry, StereoPair mixOffsets, const Controls& smoothed) noexcept;
StereoPair stereoOut (StereoPair wet, StereoPair dry, StereoPair mixOffsets, float width, float dryWet, float output) noexcept;

// Passes |y| < 0.9 unchanged and bends the rest so it never reaches 1.
float softLimit (float y) noexcept;

// Run for every sample, so inline.

inline float feedbackGain (float feedbackAmount, float drive, const Controls& snap, const Controls& smoothed,
                    float resonanceFactor) noexcept
{
    float g = feedbackAmount * 1.18f;

    if (! isStep (snap.tubePath, 1.0f))
    {
        // The valve's small-signal drive gain times its shaper gain.
        float v = 1.0f + smoothed.tubeMix * ((1.0f + 8.0f * drive) * (1.0f + 2.0f * drive) * smoothed.trim - 1.0f);
        v = std::max (v, 1.0f);
        g = g / v;
    }

    if (isStep (snap.effectMode, 1.0f))
    {
        g = g * resonanceFactor;
        if (! isStep (snap.negative, 0.0f))
            g = -g;
    }

    return g;
}

// tapBankAt on a store of length samples.
inline float tapBankIn (const float* store, int length, const float* delays, int at) noexcept
{
    float sum = 0.0f;
    for (int t = 0; t < 6; ++t)
        sum += BbdLine::readFrom (store, length, delays[t], at) / 6.0f;
    return sum;
}

inline float tapBankAt (const BbdLine& line, const float* delays, int at) noexcept
{
    return tapBankIn (line.store.data(), (int) line.store.size(), delays, at);
}

// The tone filters' coefficient for a colour, as the line's memo keeps it.
inline float toneCoefficientOf (float colour, float sampleRate) noexcept
{
    const float fc = 18.0f * std::pow (1200.0f, colour);
    return colour > 0.995f ? 1.0f : 1.0f - std::exp (-twoPi * std::min (fc / sampleRate, 0.45f));
}

// tonePaths with the coefficient given, on a line's own fields or on a copy of them (any
// type with the same field names) that a caller keeps in registers over many samples.
template <typename Line>
inline float tonePathsWith (Line& line, float returned, float output, float tc, const Controls& snap) noexcept
{
    line.returnTone += (returned - line.returnTone) * tc;
    line.feedbackSample = std::clamp (isStep (snap.filterPath, 1.0f) ? returned : line.returnTone, -1.0f, 1.0f);

    line.outputTone += (output - line.outputTone) * tc;
    return isStep (snap.filterPath, 2.0f) ? output : line.outputTone;
}

inline float tonePaths (BbdLine& line, float returned, float output, float colour,
                 const Controls& snap, float sampleRate) noexcept
{
    const float tc = line.toneCoefficient (colour, sampleRate, toneCoefficientOf);
    return tonePathsWith (line, returned, output, tc, snap);
}

inline float softLimit (float y) noexcept
{
    const float a = std::abs (y);
    if (a < 0.9f)
        return y;
    return std::copysign (0.9f + 0.1f * orvo::tanh (10.0f * (a - 0.9f)), y);
}

inline StereoPair stereoOut (StereoPair wet, StereoPair dry, StereoPair mixOffsets, float width, float dryWet, float output) noexcept
{
    const float mid = (wet.left + wet.right) * 0.5f;
    const float side = (wet.left - wet.right) * 0.5f * width;

    const auto mix = [&] (float dryValue, float wetValue, float offset)
    {
        const float m = std::clamp (dryWet + offset, 0.0f, 1.0f);
        return softLimit (((1.0f - m) * dryValue + m * wetValue) * output);
    };

    return { mix (dry.left, mid + side, mixOffsets.left), mix (dry.right, mid - side, mixOffsets.right) };
}

inline StereoPair stereoOut (StereoPair wet, StereoPair dry, StereoPair mixOffsets, const Controls& smoothed) noexcept
{
    return stereoOut (wet, dry, mixOffsets, smoothed.width, smoothed.dryWet, smoothed.output);
}

} // namespace orvo
