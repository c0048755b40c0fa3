#pragma once

#include "FloatMemo.h"
#include "Random.h"
#include "Valve.h"

#include <vector>

namespace orvo
{

// One channel's bucket-brigade line, with its tone filters, feedback sample and valves.
// The bucket clock follows the delay (stages / delay), and sets the anti-alias and
// reconstruction corners and the hold rate: long delays on few buckets are darker.
struct BbdLine
{
    std::vector<float> store;
    int writeIndex = 0;
    float antiAlias1 = 0.0f, antiAlias2 = 0.0f;
    float reconstruct = 0.0f;
    float clockPhase = 0.0f;     // fraction of a clock period elapsed
    float held = 0.0f;           // value captured at the last clock edge
    float lastFiltered = 0.0f;
    float delaySamples = 0.0f;   // 0: no delay set since the last prepare
    float outputTone = 0.0f, returnTone = 0.0f;
    float feedbackSample = 0.0f; // within -1 .. +1
    meldra::Valve outputValve, returnValve;
    float inputLowpass = 0.0f;
    float inputEnvelope = 0.0f;

    // The input lowpass, anti-alias, glide and tone coefficients, kept while their arguments rest.
    FloatMemo inputCoefficient, clockExp, delayGlide, toneCoefficient;

    // Clears every field and allocates a zeroed store for the rate (not on the audio thread).
    void prepare (float sampleRate);

    struct WriteArgs
    {
        float input;          // the channel's dry value
        float feedbackGain;
        float feedbackValue;  // the feedback sample chosen for this channel
        float delayMs;        // modulated delay of this channel
        float maxMs;
        int stages;
        float noiseAmount;    // 0.0002 x imperfection
        float inLevel;        // smoothed
        float sampleRate;
    };

    // Input overload stage, line input, glide, clock, filters and one stored sample.
    void write (const WriteArgs& args, Random& random) noexcept;

    // The same write in steps, so that what does not depend on the fed-back signal can run
    // ahead of it, and the tanh of both channels can be taken together:
    // - inputStage: the input overload stage; gives x and k, and the argument of its tanh;
    // - clockTiming: the delay glide and the bucket clock, which follow the delay alone;
    // - filterStage: takes the saturated input, the loop gain and fed-back value and the
    //   clock noise draw (random value x noise amount); gives the stored sample's tanh argument;
    // - storeSample: takes that tanh.
    struct Input { float x, k; };
    struct Timing { float c, inc, clockPhase; bool edge; };
    Input inputStage (const WriteArgs& args) noexcept;
    float inputTanhArgument() const noexcept   { return 1.35f * inputLowpass; }
    Timing clockTiming (const WriteArgs& args) noexcept;
    float filterStage (Input in, float saturated, float feedbackGain, float feedbackValue,
                       float noiseDraw, const Timing& t) noexcept;
    void storeSample (float sample) noexcept;

    // The interpolated sample d samples behind the write position, d clamped to 1 .. L-2.
    float read (float d) const noexcept   { return readAt (d, writeIndex); }

    // The same, as if the write position were at.
    float readAt (float d, int at) const noexcept;
};

// The mode's longest delay: 10 ms in "Flanger", else 200 or 20 ms by range.
float maxDelayMs (float effectMode, float range) noexcept;

// Base delay of this sample: tempo-locked when syncTime is set, else the delayTime law,
// whose power function keeps its last value in lawPower.
float baseDelayMs (float syncTime, float delayTime, float maxMs, float msPerBeat, FloatMemo& lawPower) noexcept;

} // namespace orvo
