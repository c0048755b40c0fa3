#pragma once

#include "FloatMemo.h"
#include "ScopeTrace.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace orvo
{

// What the engine publishes for the panel. The audio thread is the only writer;
// the panel reads each value with one atomic load, so values from two blocks may mix.
struct PublishedValues
{
    std::atomic<bool> cvConnected { false };
    std::atomic<float> tubeGlow { 0.0f }, modValue { 0.0f },
                       inputPeak { 0.0f }, cvPeak { 0.0f }, outPeakL { 0.0f }, outPeakR { 0.0f },
                       outLevel { 0.0f }, correlation { 0.0f }, sideAmount { 0.0f }, delayMs { 0.0f };
};

// The analysis state the audio thread keeps between blocks, and what it publishes.
struct AnalysisFeed
{
    ScopeTrace outputTrace;   // output channel 0 over 48 ms
    ScopeTrace modTrace;      // channel 0's modulation signal over 2 s
    PublishedValues published;

    float outEnvelope = 0.0f;
    double meanSqL = 0.0, meanSqR = 0.0, meanLR = 0.0;
    Memo<double> meanStep;   // the per-sample coefficients, kept for the sample rate
    FloatMemo envelopeFall;

    // Block peaks, gathered by the block driver and cleared by publish().
    struct Peaks { float input = 0.0f, cv = 0.0f, outL = 0.0f, outR = 0.0f; };

    // Resets traces, envelope and means; leaves the published values alone.
    void prepare (float sampleRate) noexcept;

    // Once per sample, with the output pair before any mono summing; or for count samples' pairs.
    void accumulate (float yL, float yR, float sampleRate) noexcept;
    void accumulate (const float (*pairs)[2], int count, float sampleRate) noexcept;

    // The running means and envelope, stepped one pair at a time, for a caller that steps
    // them along with other work: accumulate is running, step for each pair, then keep.
    struct Running
    {
        double sqL, sqR, lr, k;
        float envelope, fall;

        void step (float yL, float yR) noexcept
        {
            sqL += ((double) (yL * yL) - sqL) * k;
            sqR += ((double) (yR * yR) - sqR) * k;
            lr  += ((double) (yL * yR) - lr) * k;
            envelope = std::max ({ std::abs (yR), std::abs (yL), envelope * fall });
        }
    };
    Running running (float sampleRate) noexcept;
    void keep (const Running& r) noexcept;

    // Once per block of numSamples (may be 0). levels is the summed level of the valves in use.
    void publish (const Peaks& peaks, int numSamples, float sampleRate,
                  float overdrive, float tubeMix, float levels,
                  float modNow, float baseDelayMs) noexcept;
};

} // namespace orvo
