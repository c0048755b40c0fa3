#include "Routing.h"

#include "Step.h"
#include "Tanh.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

static constexpr float twoPi = 6.283185307179586f;

float feedbackGain (float feedbackAmount, float drive, const Controls& snap, const Controls& smoothed,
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

void tapDelays (const BbdLine& line, const float (&shapes)[6], const ModulationBlock& b,
                const Controls& smoothed, float sampleRate, float (&delays)[6]) noexcept
{
    for (int i = 0; i < 6; ++i)
    {
        const float mi = b.cvConnected ? smoothed.cvLevel * 1.7f * b.cv
                                       : smoothed.cvLevel * (1.7f * shapes[i] + 0.35f * b.tapFastSines[i]);
        delays[i] = line.delaySamples + (0.65f * (float) i + mi) * sampleRate / 1000.0f;
    }
}

float tapBankAt (const BbdLine& line, const float (&delays)[6], int at) noexcept
{
    float sum = 0.0f;
    for (float d : delays)
        sum += line.readAt (d, at) / 6.0f;
    return sum;
}

float tonePaths (BbdLine& line, float returned, float output, float colour,
                 const Controls& snap, float sampleRate) noexcept
{
    const float tc = line.toneCoefficient (colour, sampleRate, [] (float c, float rate)
    {
        const float fc = 18.0f * std::pow (1200.0f, c);
        return c > 0.995f ? 1.0f : 1.0f - std::exp (-twoPi * std::min (fc / rate, 0.45f));
    });

    line.returnTone += (returned - line.returnTone) * tc;
    line.feedbackSample = std::clamp (isStep (snap.filterPath, 1.0f) ? returned : line.returnTone, -1.0f, 1.0f);

    line.outputTone += (output - line.outputTone) * tc;
    return isStep (snap.filterPath, 2.0f) ? output : line.outputTone;
}

float paths (BbdLine& line, float wet, float drive, float colour,
             const Controls& snap, const Controls& smoothed, float sampleRate) noexcept
{
    // Both valves take the line output, not each other's; a valve off the path stands still.
    const float r = returnValveRuns (snap) ? line.returnValve.run (wet, drive, smoothed, sampleRate) : wet;
    const float o = outputValveRuns (snap) ? line.outputValve.run (wet, drive, smoothed, sampleRate) : wet;
    return tonePaths (line, r, o, colour, snap, sampleRate);
}

float softLimit (float y) noexcept
{
    const float a = std::abs (y);
    if (a < 0.9f)
        return y;
    return std::copysign (0.9f + 0.1f * orvo::tanh (10.0f * (a - 0.9f)), y);
}

StereoPair stereoOut (StereoPair wet, StereoPair dry, StereoPair mixOffsets, const Controls& smoothed) noexcept
{
    return stereoOut (wet, dry, mixOffsets, smoothed.width, smoothed.dryWet, smoothed.output);
}

StereoPair stereoOut (StereoPair wet, StereoPair dry, StereoPair mixOffsets, float width, float dryWet, float output) noexcept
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

} // namespace orvo
