#pragma once

#include "Controls.h"

namespace meldra
{

// The valve stage: run four times per sample on a linearly interpolated input,
// with a level follower that sags the bias and compresses the gain, a biased
// tanh stage with its idle point removed, an asymmetric atan shaper, two
// smoothing poles, a DC tracker and a dry/wet blend with level trim.
// State is only cleared by a new value-initialised Valve.
struct Valve
{
    float level = 0.0f;      // follower of the oversampled input magnitude (read for the glow)
    float lastInput = 0.0f;
    float stage1 = 0.0f;
    float stage2 = 0.0f;
    float dcLevel = 0.0f;

    // c supplies bias, warmth, tubeMix and trim (the smoothed controls).
    float run (float x, float drive, const orvo::Controls& c, float sampleRate) noexcept;
};

// One valve's input for this sample, and its output once run.
struct ValveCall
{
    Valve* valve;
    float x;
    float drive;
    float result;
};

// Runs up to four different valves for one sample each, their sub-steps side by side in
// vector lanes. Every result is exactly what Valve::run gives.
void runAll (ValveCall* calls, int count, const orvo::Controls& c, float sampleRate) noexcept;

// Up to four valves over up to 64 consecutive samples (a chunk), as the block loop runs them:
// each sample's inputs and drives per valve, its smoothed controls, and the results.
struct ValveRun
{
    static constexpr int maxSamples = 64, maxValves = 4;
    float x[maxSamples][maxValves];
    float drive[maxSamples][maxValves];
    float bias[maxSamples], warmth[maxSamples], tubeMix[maxSamples], trim[maxSamples];
    float result[maxSamples][maxValves];
};

// Runs a group through the block loop's own path, on the machine's SIMD target.
void runGroup (Valve* const* valves, int count, ValveRun& run, int samples, float sampleRate) noexcept;

} // namespace meldra
