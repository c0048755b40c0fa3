#pragma once

#include "Controls.h"
#include "FloatMemo.h"
#include "Random.h"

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
    float tapFastSines[6];   // sin (2 pi (fastPhase + offset_i)) of this sample, the same for both channels' taps
};

ChannelModulation channelModulation (int channel, const Modulation& m, const ModulationBlock& b,
                                     const Controls& snap, const Controls& smoothed) noexcept;

} // namespace orvo
