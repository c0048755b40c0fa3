#pragma once

#include "FloatMemo.h"
#include "Glide.h"
#include "Random.h"
#include "Select.h"
#include "TwoPi.h"
#include "Valve.h"

#include <algorithm>
#include <cmath>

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
    float lastDelayTarget = 0.0f;   // the target the delay glided towards on the last sample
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
    float inputTanhArgument() const noexcept   { return inputTanhArgumentOf (inputLowpass); }
    static float inputTanhArgumentOf (float lowpass) noexcept   { return 1.35f * lowpass; }
    Timing clockTiming (const WriteArgs& args) noexcept;

    // inputStage and clockTiming in their steps with state, for a caller that works out the
    // steps without state (the coefficients) for many samples at once, in the same formulas:
    // - overloadStep: the input envelope, given x; gives k;
    // - lowpassStep: the input lowpass, given x and its coefficient for k;
    // - glideDelay: the delay glide towards delayTarget (glideDelayBy: with the coefficient
    //   glideCoefficient gave, for a caller that keeps it over many samples);
    // - stepClock: the clock phase and edge, given t.inc.
    float overloadStep (float x, float sampleRate) noexcept;
    void lowpassStep (float x, float coefficient) noexcept;
    static float delayTarget (float delayMs, float maxMs, float sampleRate) noexcept;
    void glideDelay (float target, float sampleRate) noexcept;
    float glideCoefficient (float sampleRate) noexcept   { return delayGlide (sampleRate, [] (float rate) { return std::min (1.0f, 500.0f / rate); }); }
    void glideDelayBy (float target, float coefficient) noexcept;
    void stepClock (Timing& t) noexcept;
    float filterStage (Input in, float saturated, float feedbackGain, float feedbackValue,
                       float noiseDraw, const Timing& t) noexcept;
    void storeSample (float sample) noexcept;

    // The interpolated sample d samples behind the write position, d clamped to 1 .. L-2.
    float read (float d) const noexcept   { return readAt (d, writeIndex); }

    // The same, as if the write position were at.
    float readAt (float d, int at) const noexcept;

    // The distance a read of d takes on a store of length samples: d clamped to 1 .. L-2;
    // NaN reads the newest sample.
    static float readDistanceIn (int length, float d) noexcept
    {
        return ! (d >= 1.0f) ? 1.0f : std::min (d, (float) (length - 2));
    }

    // readAt on a store of length samples.
    static float readFrom (const float* store, int length, float d, int at) noexcept;
};

// A line's store and write position as a caller keeps them over many samples, with the
// line's own writes.
struct LineStore
{
    float* data;
    int length;
    int writeIndex;

    explicit LineStore (BbdLine& line) noexcept
        : data (line.store.data()), length ((int) line.store.size()), writeIndex (line.writeIndex) {}

    void storeSample (float sample) noexcept
    {
        data[writeIndex] = sample;
        writeIndex = writeIndex + 1 < length ? writeIndex + 1 : 0;
    }

    // storeSample of pairs[0 .. count)[channel] in turn, in runs up to the ring's end.
    void storeSamples (const float (*pairs)[2], int channel, int count) noexcept
    {
        for (int i = 0; i < count;)
        {
            const int run = std::min (count - i, length - writeIndex);
            for (int j = 0; j < run; ++j)
                data[writeIndex + j] = pairs[i + j][channel];
            i += run;
            writeIndex = writeIndex + run < length ? writeIndex + run : 0;
        }
    }
};

// The mode's longest delay: 10 ms in "Flanger", else 200 or 20 ms by range.
float maxDelayMs (float effectMode, float range) noexcept;

// Base delay of this sample: tempo-locked when syncTime is set, else the delayTime law,
// whose power function keeps its last value in lawPower.
float baseDelayMs (float syncTime, float delayTime, float maxMs, float msPerBeat, FloatMemo& lawPower) noexcept;

// The per-sample steps, inline: the block loop runs them for every sample.

// The envelope's step of overloadStep, on an envelope that a caller keeps in a register over
// many samples; gives the overload amount before its limits, (envelope - 0.65) 1.6, never -0.
// It multiplies by the rate and then divides by the sample rate, in that order: a reciprocal
// of the sample rate taken once would save the division but round differently.
inline float envelopeStepOn (float& envelope, float x, float sampleRate) noexcept
{
    // Input overload: above an envelope of 0.65 the line hears a darker, saturated copy.
    const float rate = std::abs (x) > envelope ? 520.0f : 9.0f;
    envelope += (std::abs (x) - envelope) * rate / sampleRate;
    return (envelope - 0.65f) * 1.6f;
}

inline float overloadStepOn (float& envelope, float x, float sampleRate) noexcept
{
    return std::clamp (envelopeStepOn (envelope, x, sampleRate), 0.0f, 1.0f);
}

inline float BbdLine::overloadStep (float x, float sr) noexcept
{
    return overloadStepOn (inputEnvelope, x, sr);
}

inline BbdLine::Input BbdLine::inputStage (const WriteArgs& a) noexcept
{
    const float sr = a.sampleRate;
    const float x = a.input * a.inLevel * 1.6f;
    const float k = overloadStep (x, sr);
    lowpassStep (x, inputCoefficient (k, sr, [] (float overload, float atRate)
    {
        const float fc = std::min (20000.0f / (1.0f + 4.0f * overload), 0.44f * atRate);
        return 1.0f - std::exp (-twoPi * fc / atRate);
    }));
    return { x, k };
}

inline float BbdLine::delayTarget (float delayMs, float maxMs, float sr) noexcept
{
    const float seconds = delayMs < 0.15f ? 0.00015f : std::min (delayMs, maxMs) / 1000.0f;
    return seconds * sr;
}

inline void BbdLine::glideDelay (float target, float sr) noexcept
{
    glideDelayBy (target, glideCoefficient (sr));
}

// The delay glide and the input lowpass on a line's own fields, or on a copy of them (any
// type with the same field names) that a caller keeps in registers over many samples.
template <typename Chains>
inline void glideDelayOn (Chains& f, float target, float coefficient) noexcept
{
    if (f.delaySamples <= 0.0f)   // never negative: 0 means that no delay has been set
        f.delaySamples = target;
    else
        f.delaySamples = glideStep (f.delaySamples, target, f.lastDelayTarget, coefficient);
    f.lastDelayTarget = target;
}

template <typename Chains>
inline void lowpassStepOn (Chains& f, float x, float coefficient) noexcept
{
    f.inputLowpass += (x - f.inputLowpass) * coefficient;
}

inline void BbdLine::glideDelayBy (float target, float coefficient) noexcept
{
    glideDelayOn (*this, target, coefficient);
}

inline void BbdLine::lowpassStep (float x, float coefficient) noexcept
{
    lowpassStepOn (*this, x, coefficient);
}

// stepClock on a clock phase that a caller keeps in a register over many samples.
inline void stepClockOn (float& clockPhase, BbdLine::Timing& t) noexcept
{
    // Clock edge, placed between this sample and the last one.
    clockPhase += t.inc;
    t.edge = clockPhase >= 1.0f;
    clockPhase = t.edge ? clockPhase - 1.0f : clockPhase;   // a blend: edges follow no pattern a predictor learns
    t.clockPhase = clockPhase;
}

inline void BbdLine::stepClock (Timing& t) noexcept
{
    stepClockOn (clockPhase, t);
}

inline BbdLine::Timing BbdLine::clockTiming (const WriteArgs& a) noexcept
{
    const float sr = a.sampleRate;
    glideDelay (delayTarget (a.delayMs, a.maxMs, sr), sr);

    const float fclk = (float) a.stages * sr / std::max (1.0f, delaySamples);
    Timing t;
    t.c = 1.0f - clockExp (-twoPi * std::min (0.21f * fclk / sr, 0.43f), [] (float x) { return std::exp (x); });
    t.inc = std::min (fclk / sr, 1.0f);
    stepClock (t);
    return t;
}

// The filter stage on a line's own fields, or on a copy of them (any type with the same
// field names) that a caller keeps in registers over many samples.
template <typename Filters>
inline float filterStageOn (Filters& f, BbdLine::Input in, float saturated, float feedbackGain, float feedbackValue,
                            float noiseDraw, const BbdLine::Timing& t) noexcept
{
    const float y = in.x + in.k * (saturated - in.x);
    const float w = y + feedbackGain * feedbackValue;
    const float n = noiseDraw * std::min (4.0f * std::abs (w), 1.0f);

    f.antiAlias1 += (w - f.antiAlias1) * t.c;
    f.antiAlias2 += (f.antiAlias1 - f.antiAlias2) * t.c;
    const float atEdge = f.antiAlias2 + (f.lastFiltered - f.antiAlias2) * t.clockPhase / t.inc;
    f.held = selectWithoutBranch (t.edge, atEdge, f.held);
    f.lastFiltered = f.antiAlias2;

    f.reconstruct += (f.held - f.reconstruct) * t.c;
    return f.reconstruct + n * (t.clockPhase - 0.5f);
}

inline float BbdLine::filterStage (Input in, float saturated, float feedbackGain, float feedbackValue,
                                   float noiseDraw, const Timing& t) noexcept
{
    return filterStageOn (*this, in, saturated, feedbackGain, feedbackValue, noiseDraw, t);
}

inline void BbdLine::storeSample (float sample) noexcept
{
    store[(size_t) writeIndex] = sample;
    writeIndex = writeIndex + 1 < (int) store.size() ? writeIndex + 1 : 0;
}

inline float BbdLine::readAt (float d, int at) const noexcept
{
    return readFrom (store.data(), (int) store.size(), d, at);
}

inline float BbdLine::readFrom (const float* store, int length, float d, int at) noexcept
{
    // The whole slots behind the write position and the weight come from the distance
    // alone, apart: at - r formed as one float would round the fraction on the grid of the
    // write position, so the same delay would read differently as the ring turns.
    // ceil (r) - r is exact; r >= 1 keeps i within one wrap.
    const float r = readDistanceIn (length, d);
    const float whole = std::ceil (r);
    int i = at - (int) whole;
    if (i < 0)
        i += length;
    const int j = i + 1 < length ? i + 1 : 0;
    const float f = whole - r;
    return store[i] + (store[j] - store[i]) * f;
}

} // namespace orvo
