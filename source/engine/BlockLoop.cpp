#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/BlockLoop.cpp"
#include <hwy/foreach_target.h>

#include "BlockLoop.h"
#include "Routing.h"
#include "SineLanes-inl.h"
#include "ReadLanes-inl.h"
#include "ValveLanes-inl.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <limits>

#ifndef ORVO_ENGINE_BLOCK_LOOP_ONCE
#define ORVO_ENGINE_BLOCK_LOOP_ONCE
namespace orvo
{
namespace
{
// The 15 controls that glide per sample; the others switch at block boundaries.
constexpr float Controls::* glidingFields[] = {
    &Controls::delayTime, &Controls::feedback, &Controls::overdrive, &Controls::colour,
    &Controls::modFreq, &Controls::cvLevel, &Controls::width, &Controls::bias,
    &Controls::warmth, &Controls::tubeMix, &Controls::trim, &Controls::amount,
    &Controls::inLevel, &Controls::dryWet, &Controls::output
};
constexpr int numGliding = 15;
constexpr int glideLanes = 16;   // one vector on the widest target
enum Glided { gDelayTime, gFeedback, gOverdrive, gColour, gModFreq, gCvLevel, gWidth, gBias,
              gWarmth, gTubeMix, gTrim, gAmount, gInLevel, gDryWet, gOutput };
static_assert (sizeof (glidingFields) / sizeof (glidingFields[0]) == numGliding, "one lane per gliding control");

// Samples worked out ahead at once.
constexpr int chunkSize = 64;

// The read positions are kept for a vector's worth of samples beyond the chunk, so that
// reads starting near its end load whole vectors of valid slots.
constexpr int readPadding = 16;
constexpr int maxTaps = 6;
} // namespace
} // namespace orvo
#endif

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

template <class D, class V>
HWY_INLINE hn::Mask<D> isFinite (D d, V v) noexcept
{
    return hn::Lt (hn::Abs (v), hn::Set (d, std::numeric_limits<float>::infinity()));   // false for NaN
}

// The largest finite magnitude among values[0 .. count) and peak; values is aligned and
// holds whole vectors. Non-finite samples never enter a peak: one infinity would light a
// meter for good.
HWY_INLINE float peakOf (const float* values, int count, float peak) noexcept
{
    const hn::ScalableTag<float> d;
    auto highest = hn::Set (d, peak);
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
    {
        const auto a = hn::Abs (hn::Load (d, values + i));
        const auto counted = hn::And (isFinite (d, a), hn::FirstN (d, (size_t) count - i));
        highest = hn::Max (highest, hn::IfThenElseZero (counted, a));
    }
    return hn::GetLane (hn::MaxOfLanes (d, highest));
}

// Copies count floats in whole vectors where they fit, the rest one by one: a library call
// would cost more than a chunk's copy.
HWY_INLINE void copyFloats (const float* from, float* to, int count) noexcept
{
    const hn::ScalableTag<float> d;
    size_t i = 0;
    for (; i + hn::Lanes (d) <= (size_t) count; i += hn::Lanes (d))
        hn::StoreU (hn::LoadU (d, from + i), d, to + i);
    for (; i < (size_t) count; ++i)
        to[i] = from[i];
}

// Whether values[0 .. count) all have the bits of values[0]; values is aligned and holds
// whole vectors.
HWY_INLINE bool allAsFirst (const float* values, int count) noexcept
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype (d)> di;
    const auto first = hn::Set (di, (int32_t) bitsOf (values[0]));
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
    {
        const auto differs = hn::Ne (hn::BitCast (di, hn::Load (d, values + i)), first);
        if (! hn::AllFalse (di, hn::And (differs, hn::FirstN (di, (size_t) count - i))))
            return false;
    }
    return true;
}

// tanh of both channels' values at once, kept in registers (a vector loaded right after
// its lanes were stored one by one would wait for the stores).
HWY_INLINE void tanhOfPair (float (&pair)[2]) noexcept
{
 #if HWY_TARGET == HWY_SCALAR
    const hn::Simd<float, 1, 0> d;
    for (auto& x : pair)
        x = hn::GetLane (hn::Tanh (d, hn::Set (d, x)));
 #else
    const hn::FixedTag<float, 4> d;
    const auto t = hn::Tanh (d, hn::InterleaveLower (d, hn::Set (d, pair[0]), hn::Set (d, pair[1])));
    pair[0] = hn::GetLane (t);
    pair[1] = hn::GetLane (hn::Shuffle2301 (t));
 #endif
}

// values: an aligned array; the first count of them (rounded up to whole vectors, which
// the array must hold) are replaced by their tanh. Lane by lane as tanhOfPair.
HWY_INLINE void tanhOf (float* values, int count) noexcept
{
    const hn::ScalableTag<float> d;
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
        hn::Store (hn::Tanh (d, hn::Load (d, values + i)), d, values + i);
}

// The main oscillator of one sample after its step, besides what the vector stages keep
// in lanes (the fast phase, the hold value, the channels' phases).
struct SampleAhead
{
    float lfoPhase, shPrevious;
};

// The line's coefficients without state, for a vector of samples: the same formulas as
// BbdLine::inputStage and BbdLine::clockTiming.
template <class D, class V>
HWY_INLINE V inputCoefficients (D d, V overload, V sampleRate) noexcept
{
    const auto fc = hn::Min (hn::Div (hn::Set (d, 20000.0f), hn::Add (hn::Set (d, 1.0f), hn::Mul (hn::Set (d, 4.0f), overload))),
                             hn::Mul (hn::Set (d, 0.44f), sampleRate));
    return hn::Sub (hn::Set (d, 1.0f), hn::Exp (d, hn::Div (hn::Mul (hn::Set (d, -twoPi), fc), sampleRate)));
}

template <class D, class V>
HWY_INLINE V delayTargets (D d, V delayMs, V maxMs, V sampleRate) noexcept
{
    const auto seconds = hn::IfThenElse (hn::Lt (delayMs, hn::Set (d, 0.15f)), hn::Set (d, 0.00015f),
                                         hn::Div (hn::Min (delayMs, maxMs), hn::Set (d, 1000.0f)));
    return hn::Mul (seconds, sampleRate);
}

template <class D, class V>
HWY_INLINE void clocksOf (D d, V delaySamples, V stages, V sampleRate, V& c, V& inc) noexcept
{
    const auto fclk = hn::Div (hn::Mul (stages, sampleRate), hn::Max (hn::Set (d, 1.0f), delaySamples));
    const auto x = hn::Mul (hn::Set (d, -twoPi), hn::Min (hn::Div (hn::Mul (hn::Set (d, 0.21f), fclk), sampleRate), hn::Set (d, 0.43f)));
    c = hn::Sub (hn::Set (d, 1.0f), hn::Exp (d, x));
    inc = hn::Min (hn::Div (fclk, sampleRate), hn::Set (d, 1.0f));
}

// Works out a chunk of samples ahead of the loop through the line, stage by stage: each
// stage is a loop over the chunk, so that samples overlap in the processor and their
// transcendental functions go in vector lanes. Only the stages with state (glides, phases,
// envelopes, filters, random draws, clocks) run sample by sample, each in the original order.
struct Ahead
{
    Engine& e;
    const Controls& snap;
    const BlockConstants& k;
    const Engine::Block& block;
    AnalysisFeed::Peaks& peaks;
    ModulationBlock mb;
    float offsets[6];
    float maxMs;

    // Per channel and sample, in vector lanes.
    using Lanes = float[2][chunkSize];
    HWY_ALIGN float glideNow[glideLanes] {}, glideTarget[glideLanes] {};
    HWY_ALIGN float sines[3][chunkSize] {};   // both channels' main waveforms, the fast sine
    HWY_ALIGN float fastPhases[chunkSize] {}, channelPhases[2][chunkSize] {};
    HWY_ALIGN float tapFast[maxTaps][chunkSize] {};            // "Ensemble": the fast sine at each tap's offset
    HWY_ALIGN float tapShapes[2][maxTaps][chunkSize] {};       // and each channel's waveform there
    HWY_ALIGN float tapDelays[2][maxTaps][chunkSize] {};       // and the taps' read distances
    // Where each read takes its slots: per channel, the single read or the six taps.
    HWY_ALIGN int32_t slotLow[2][maxTaps][chunkSize + readPadding] {}, slotHigh[2][maxTaps][chunkSize + readPadding] {};
    HWY_ALIGN float slotFraction[2][maxTaps][chunkSize + readPadding] {};
    HWY_ALIGN float nearest[chunkSize] {};   // the shortest read distance, as the read clamps it
    HWY_ALIGN float saturated[chunkSize][2] {};   // the input stage's saturated copies
    HWY_ALIGN Lanes x {}, overload {}, coefficient {}, delayMs {}, target {}, delaySamples {};
    HWY_ALIGN Lanes drive {}, colour {}, mixOffset {}, gain {}, toneCoefficient {};
    // Per sample, both channels side by side, as the loop through the line takes them.
    using Pairs = float[chunkSize][2];
    HWY_ALIGN Pairs filterIn {};   // the overload stage's output: x + k (saturated - x)
    HWY_ALIGN Pairs gainPairs {}, tonePairs {}, noisePairs {};
    HWY_ALIGN Pairs clockCoefficients {}, clockSteps {}, clockPhases {};
    HWY_ALIGN int32_t clockEdges[chunkSize][2] {};   // all bits set at a clock edge
    HWY_ALIGN float smoothed[numGliding][chunkSize] {};   // the gliding controls after each sample's step
    HWY_ALIGN float cv[chunkSize] {};                     // limited to -1 .. +1
    HWY_ALIGN float shValue[chunkSize] {}, baseDelay[chunkSize] {}, modNow[chunkSize] {};
    HWY_ALIGN Lanes dryLanes {};   // the dry inputs, limited
    bool resting = false;          // whether no gliding control moves in this chunk

    // The last chunk's output pairs: the analysis means and envelope, each a chain from
    // sample to sample, are stepped over them in this chunk's own sample loop, so that
    // their chains overlap with the oscillators' and the random draws'.
    AnalysisFeed::Running* running = nullptr;
    const float (*lastOut)[2] = nullptr;
    int lastCount = 0;

    void stepLastOutputs (int from, int to) noexcept
    {
        for (int m = from; m < to; ++m)
            running->step (lastOut[m][0], lastOut[m][1]);
    }

    void start() noexcept
    {
        if (! e.smoothedReady)
        {
            e.smoothed = snap;
            e.smoothedReady = true;
        }
        for (int j = 0; j < numGliding; ++j)
        {
            glideNow[j] = e.smoothed.*glidingFields[j];
            glideTarget[j] = snap.*glidingFields[j];
        }
    }

    void finish (int count) noexcept
    {
        for (int j = 0; j < numGliding; ++j)
            e.smoothed.*glidingFields[j] = glideNow[j];
        e.modulation.modNow = modNow[count - 1];
        e.baseDelayMs = baseDelay[count - 1];
    }

    Modulation oscillatorsOf (const SampleAhead* q, int m) const noexcept
    {
        Modulation o;
        o.lfoPhase = q[m].lfoPhase;
        o.fastPhase = fastPhases[m];
        o.shValue = shValue[m];
        o.shPrevious = q[m].shPrevious;
        return o;
    }

    // Inputs and their peaks, glides, oscillators and the random draws, in order.
    void stepStates (int from, int count, SampleAhead* q) noexcept
    {
        const hn::CappedTag<float, glideLanes> d;
        const auto glide = hn::Set (d, k.glide);
        const float sampleRate = e.sampleRate;
        auto& modulation = e.modulation;

        // Controls at rest: one step no longer moves any of them, so none moves in this
        // chunk; their values are filled in at once.
        // Each lane as glideStep: a step that would not change a value arrives at the target.
        const hn::RebindToSigned<decltype (d)> di;
        const auto stepped = [&] (size_t j)
        {
            const auto v = hn::Load (d, glideNow + j), toward = hn::Load (d, glideTarget + j);
            const auto n = hn::Add (v, hn::Mul (hn::Sub (toward, v), glide));
            return hn::IfThenElse (hn::RebindMask (d, hn::Eq (hn::BitCast (di, n), hn::BitCast (di, v))), toward, n);
        };
        resting = true;
        for (size_t j = 0; j < (size_t) glideLanes; j += hn::Lanes (d))
            resting = resting && hn::AllTrue (di, hn::Eq (hn::BitCast (di, stepped (j)), hn::BitCast (di, hn::Load (d, glideNow + j))));
        if (resting)
        {
            const hn::ScalableTag<float> dg;
            for (int j = 0; j < numGliding; ++j)
                for (size_t m = 0; m < (size_t) count; m += hn::Lanes (dg))
                    hn::Store (hn::Set (dg, glideNow[j]), dg, smoothed[j] + m);
        }

        // The oscillators' increments, kept while their rates rest.
        const auto rateNow = [&] { return k.freeRate ? 0.1f * e.ratePower (glideNow[gModFreq], [] (float f) { return std::pow (300.0f, f); })
                                                     : k.syncedRate; };
        const bool rateRests = resting || ! k.freeRate;
        const auto restingSteps = rateRests ? modulation.steps (rateNow(), snap.fast, sampleRate) : Modulation::Steps {};

        // The inputs, their peaks, and the dry values and CV limited, in lanes.
        const auto take = [&] (const float* in, float* to)
        {
            if (in != nullptr)
                copyFloats (in + from, to, count);
            else
                std::fill_n (to, count, 0.0f);
        };
        take (block.inL, dryLanes[0]);
        take (block.inR, dryLanes[1]);
        take (block.cv, cv);
        peaks.input = peakOf (dryLanes[1], count, peakOf (dryLanes[0], count, peaks.input));
        peaks.cv = peakOf (cv, count, peaks.cv);
        const hn::ScalableTag<float> dc;
        const auto limited = [&] (float* values, float limit)
        {
            const auto high = hn::Set (dc, limit), low = hn::Set (dc, -limit);
            for (size_t m = 0; m < (size_t) count; m += hn::Lanes (dc))
            {
                const auto v = hn::Load (dc, values + m);
                hn::Store (hn::IfThenElseZero (isFinite (dc, v), hn::Min (hn::Max (v, low), high)), dc, values + m);
            }
        };
        limited (dryLanes[0], 8.0f);
        limited (dryLanes[1], 8.0f);
        limited (cv, 1.0f);

        for (int m = 0; m < count; ++m)
        {
            auto& s = q[m];
            if (m < lastCount)
                running->step (lastOut[m][0], lastOut[m][1]);
            if (! resting)
            {
                for (size_t j = 0; j < (size_t) glideLanes; j += hn::Lanes (d))
                    hn::Store (stepped (j), d, glideNow + j);
                for (int j = 0; j < numGliding; ++j)
                    smoothed[j][m] = glideNow[j];
            }

            modulation.advanceBy (rateRests ? restingSteps : modulation.steps (rateNow(), snap.fast, sampleRate), e.random);
            s.lfoPhase = modulation.lfoPhase;
            fastPhases[m] = modulation.fastPhase;
            shValue[m] = modulation.shValue;
            s.shPrevious = modulation.shPrevious;

            // The clock noise draws, channel 0 first, after the sample-and-hold's.
            for (int ch = 0; ch < 2; ++ch)
                noisePairs[m][ch] = e.random.next() * k.noiseAmount;

            // The input envelopes: the longest chain, so in the loop with the most others.
            for (int ch = 0; ch < 2; ++ch)
            {
                x[ch][m] = dryLanes[ch][m] * glideNow[gInLevel] * 1.6f;
                overload[ch][m] = e.lines[ch].overloadStep (x[ch][m], sampleRate);
            }
        }
        stepLastOutputs (count, lastCount);
        lastCount = 0;
    }

    // The base delay and both channels' modulation; the sines of a stage taken together,
    // the modulation's routing and the loop gains in lanes.
    void modulate (int count, SampleAhead* q) noexcept
    {
        const bool sine = isSineShape (mb.shape);
        const bool delayRests = resting || ! isStep (snap.syncTime, 0.0f);
        const float restingDelay = delayRests ? orvo::baseDelayMs (snap.syncTime, smoothed[gDelayTime][0], maxMs, k.msPerBeat, e.lawPower) : 0.0f;
        for (int m = 0; m < count; ++m)
        {
            baseDelay[m] = delayRests ? restingDelay : orvo::baseDelayMs (snap.syncTime, smoothed[gDelayTime][m], maxMs, k.msPerBeat, e.lawPower);
            const auto at = oscillatorsOf (q, m);
            for (int ch = 0; ch < 2; ++ch)
            {
                channelPhases[ch][m] = channelPhase (ch, at, snap);
                const float f = wrapped (channelPhases[ch][m]);
                sines[ch][m] = sine ? twoPi * f : lfoShape (f, mb.shape, at);
            }
            sines[2][m] = fastSineArgument (at, snap);
        }
        for (int row = sine ? 0 : 2; row < 3; ++row)
            sinesOf (sines[row], count);

        const hn::ScalableTag<float> d;
        for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
            for (int ch = 0; ch < 2; ++ch)
                routeModulation (d, ch, i);
        toneCoefficients (count);
        pairUp (gain, gainPairs, count);
        pairUp (toneCoefficient, tonePairs, count);

        if (k.ensemble && ! mb.cvConnected)
            tapWaves (count, q);
    }

    // channelModulation and feedbackGain for the samples in the lanes from i: the same
    // formulas, each value formed in the same order.
    template <class D>
    HWY_INLINE void routeModulation (D d, int ch, size_t i) noexcept
    {
        using V = hn::Vec<D>;
        const auto zero = hn::Zero (d), one = hn::Set (d, 1.0f);
        const auto at = [&] (Glided field) { return hn::Load (d, smoothed[field] + i); };
        const auto clamp01 = [&] (V v) { return hn::IfThenElse (hn::Lt (v, zero), zero, hn::IfThenElse (hn::Lt (one, v), one, v)); };

        auto o = hn::Load (d, sines[ch] + i);
        const auto fastSine = hn::Load (d, sines[2] + i);
        if (isStep (snap.cvSource, 0.0f))
            o = hn::Add (hn::Mul (hn::Set (d, 0.8f), o), hn::Mul (hn::Set (d, 0.2f), fastSine));
        else if (isStep (snap.cvSource, 2.0f))
            o = hn::Add (hn::Mul (hn::Set (d, 0.7f), o), hn::Mul (hn::Set (d, 0.3f), fastSine));
        else if (isStep (snap.cvSource, 3.0f))
            o = hn::Load (d, shValue + i);
        const auto mod = mb.cvConnected ? hn::Load (d, cv + i) : o;

        const auto am = hn::Mul (at (gAmount), mod);
        const auto routed = [&] (int to) { return mb.target == to ? am : zero; };
        const auto feedback = clamp01 (hn::Add (at (gFeedback), routed (1)));
        const auto driven = clamp01 (hn::Add (at (gOverdrive), routed (3)));
        hn::Store (clamp01 (hn::Add (at (gColour), routed (2))), d, colour[ch] + i);
        hn::Store (driven, d, drive[ch] + i);
        hn::Store (routed (5), d, mixOffset[ch] + i);
        if (ch == 0)
            hn::Store (mod, d, modNow + i);

        const auto timeOffset = mb.target == 4 ? hn::Mul (am, hn::Set (d, mb.maxMs)) : zero;
        hn::Store (hn::Add (hn::Add (hn::Load (d, baseDelay + i), timeOffset), hn::Mul (hn::Mul (mod, at (gCvLevel)), hn::Set (d, mb.modeDepth))),
                   d, delayMs[ch] + i);

        auto g = hn::Mul (feedback, hn::Set (d, 1.18f));
        if (! isStep (snap.tubePath, 1.0f))
        {
            const auto shaped = hn::Mul (hn::Mul (hn::Add (one, hn::Mul (hn::Set (d, 8.0f), driven)),
                                                  hn::Add (one, hn::Mul (hn::Set (d, 2.0f), driven))), at (gTrim));
            auto v = hn::Add (one, hn::Mul (at (gTubeMix), hn::Sub (shaped, one)));
            v = hn::IfThenElse (hn::Lt (v, one), one, v);
            g = hn::Div (g, v);
        }
        if (isStep (snap.effectMode, 1.0f))
        {
            g = hn::Mul (g, hn::Set (d, k.resonanceFactor));
            if (! isStep (snap.negative, 0.0f))
                g = hn::Neg (g);
        }
        hn::Store (g, d, gain[ch] + i);
    }

    // Both channels' lanes side by side per sample.
    static void pairUp (const Lanes& lanes, Pairs& pairs, int count) noexcept
    {
        const hn::ScalableTag<float> d;
        for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
            hn::StoreInterleaved2 (hn::Load (d, lanes[0] + i), hn::Load (d, lanes[1] + i), d, &pairs[i][0]);
    }

    // The tone filters' coefficients, kept while the colour rests.
    void toneCoefficients (int count) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& memo = e.lines[ch].toneCoefficient;
            const float* c = colour[ch];
            float* tc = toneCoefficient[ch];
            if (allAsFirst (c, count))
                std::fill (tc, tc + count, memo (c[0], e.sampleRate, toneCoefficientOf));
            else
                for (int m = 0; m < count; ++m)
                    tc[m] = memo (c[m], e.sampleRate, toneCoefficientOf);
        }
    }

    // "Ensemble": the taps' waveform values and the fast oscillator's sines at the six
    // offsets, for the chunk's samples in lanes.
    void tapWaves (int count, SampleAhead* q) noexcept
    {
        const bool sine = isSineShape (mb.shape);
        const hn::ScalableTag<float> d;
        const auto cycle = hn::Set (d, twoPi);
        for (int t = 0; t < maxTaps; ++t)
        {
            const auto offset = hn::Set (d, offsets[t]);
            for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
            {
                hn::Store (hn::Mul (cycle, hn::Add (hn::Load (d, fastPhases + m), offset)), d, tapFast[t] + m);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto p = hn::Add (hn::Load (d, channelPhases[ch] + m), offset);
                    hn::Store (hn::Sub (p, hn::Floor (p)), d, tapShapes[ch][t] + m);   // wrapped
                }
            }
            sinesOf (tapFast[t], count);
            for (int ch = 0; ch < 2; ++ch)
            {
                float* shape = tapShapes[ch][t];
                if (sine)
                {
                    for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
                        hn::Store (hn::Mul (cycle, hn::Load (d, shape + m)), d, shape + m);
                    sinesOf (shape, count);
                }
                else
                    for (int m = 0; m < count; ++m)
                        shape[m] = lfoShape (shape[m], mb.shape, oscillatorsOf (q, m));
            }
        }
    }

    // "Ensemble": the six taps' read distances of both channels: tap i reads at
    // delaySamples + (0.65 i + m_i) sampleRate / 1000, m_i = cvLevel (1.7 shape_i + 0.35 fastSine_i),
    // or cvLevel 1.7 cv with the CV input in use.
    void tapDistances (int count) noexcept
    {
        const hn::ScalableTag<float> d;
        const auto sampleRate = hn::Set (d, e.sampleRate);
        for (int ch = 0; ch < 2; ++ch)
            for (int t = 0; t < maxTaps; ++t)
                for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
                {
                    const auto cvLevel = hn::Load (d, smoothed[gCvLevel] + m);
                    const auto mi = mb.cvConnected
                                        ? hn::Mul (hn::Mul (cvLevel, hn::Set (d, 1.7f)), hn::Load (d, cv + m))
                                        : hn::Mul (cvLevel, hn::Add (hn::Mul (hn::Set (d, 1.7f), hn::Load (d, tapShapes[ch][t] + m)),
                                                                     hn::Mul (hn::Set (d, 0.35f), hn::Load (d, tapFast[t] + m))));
                    const auto spread = hn::Add (hn::Set (d, 0.65f * (float) t), mi);
                    hn::Store (hn::Add (hn::Load (d, delaySamples[ch] + m), hn::Div (hn::Mul (spread, sampleRate), hn::Set (d, 1000.0f))),
                               d, tapDelays[ch][t] + m);
                }
    }

    // Where each sample's reads take their slots: sample m of the chunk reads as if the
    // write position were m + 1 on from where the chunk starts. Gives the shortest distance.
    void readSlots (int count) noexcept
    {
        const hn::ScalableTag<float> d;
        const hn::RebindToSigned<decltype (d)> di;
        const int taps = k.ensemble ? maxTaps : 1;
        for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
        {
            auto shortest = hn::Set (d, 1.0e30f);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto& line = e.lines[ch];
                const int length = (int) line.store.size();
                auto at = hn::Iota (di, line.writeIndex + 1 + (int) m);
                at = hn::IfThenElse (hn::Lt (at, hn::Set (di, length)), at, hn::Sub (at, hn::Set (di, length)));
                for (int t = 0; t < taps; ++t)
                {
                    const float* distance = k.ensemble ? tapDelays[ch][t] : delaySamples[ch];
                    const SlotsOut slots { slotLow[ch][t] + m, slotHigh[ch][t] + m, slotFraction[ch][t] + m };
                    shortest = hn::Min (shortest, readPositions (d, length, hn::Load (d, distance + m), at, slots));
                }
            }
            hn::Store (shortest, d, nearest + m);
        }
    }

    // Both lines' input stages and clocks: targets and coefficients in lanes; the delay
    // glides with the input lowpasses in one loop, so that their chains overlap, then the
    // clock phases; then the read distances.
    void lineSteps (int count) noexcept
    {
        const hn::ScalableTag<float> d;
        const float rate = e.sampleRate;
        const auto sampleRate = hn::Set (d, rate);
        const auto longestMs = hn::Set (d, maxMs);
        const auto stages = hn::Set (d, (float) k.stages);
        for (int ch = 0; ch < 2; ++ch)
            for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
            {
                hn::Store (delayTargets (d, hn::Load (d, delayMs[ch] + i), longestMs, sampleRate), d, target[ch] + i);
                hn::Store (inputCoefficients (d, hn::Load (d, overload[ch] + i), sampleRate), d, coefficient[ch] + i);
            }

        const float glides[2] = { e.lines[0].glideCoefficient (rate), e.lines[1].glideCoefficient (rate) };
        for (int m = 0; m < count; ++m)
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& line = e.lines[ch];
                line.glideDelayBy (target[ch][m], glides[ch]);
                delaySamples[ch][m] = line.delaySamples;
                line.lowpassStep (x[ch][m], coefficient[ch][m]);
                saturated[m][ch] = line.inputTanhArgument();
            }

        for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
        {
            hn::Vec<decltype (d)> c[2], inc[2];
            for (int ch = 0; ch < 2; ++ch)
                clocksOf (d, hn::Load (d, delaySamples[ch] + i), stages, sampleRate, c[ch], inc[ch]);
            hn::StoreInterleaved2 (c[0], c[1], d, &clockCoefficients[i][0]);
            hn::StoreInterleaved2 (inc[0], inc[1], d, &clockSteps[i][0]);
        }

        for (int m = 0; m < count; ++m)
            for (int ch = 0; ch < 2; ++ch)
            {
                BbdLine::Timing t { clockCoefficients[m][ch], clockSteps[m][ch], 0.0f, false };
                e.lines[ch].stepClock (t);
                clockPhases[m][ch] = t.clockPhase;
                clockEdges[m][ch] = t.edge ? -1 : 0;
            }
        tanhOf (&saturated[0][0], 2 * count);
        for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
        {
            hn::Vec<decltype (d)> s0, s1;
            hn::LoadInterleaved2 (d, &saturated[i][0], s0, s1);
            const auto y = [&] (int ch, hn::Vec<decltype (d)> sat)
            {
                const auto xs = hn::Load (d, x[ch] + i);
                return hn::Add (xs, hn::Mul (hn::Load (d, overload[ch] + i), hn::Sub (sat, xs)));
            };
            hn::StoreInterleaved2 (y (0, s0), y (1, s1), d, &filterIn[i][0]);
        }

        if (k.ensemble)
            tapDistances (count);
        readSlots (count);
    }

    void run (int from, int count, SampleAhead* q) noexcept
    {
        stepStates (from, count, q);
        modulate (count, q);
        lineSteps (count);
    }
};

// Which valves the tube path puts to work: both of each line, or one.
enum class ValvePaths { both, returnOnly, outputOnly };

// The fields of both lines that the loop through them changes sample by sample, kept for a
// chunk so that they stay in registers (a line's own fields might alias its store), with
// the two steps that change them: the part of a line write that depends on the fed-back
// signal (filter: the stored samples' tanh arguments), and the tone filters (tone: the wet
// pair). Both channels side by side in two lanes, each value formed as filterStageOn and
// tonePathsWith form it; a target without vectors runs those one channel after the other.
struct LineFilters
{
    static constexpr float BbdLine::* fields[] = { &BbdLine::antiAlias1, &BbdLine::antiAlias2, &BbdLine::held, &BbdLine::lastFiltered,
                                                   &BbdLine::reconstruct, &BbdLine::returnTone, &BbdLine::outputTone,
                                                   &BbdLine::feedbackSample };
    static constexpr int numFields = (int) (sizeof (fields) / sizeof (fields[0]));

 #if HWY_TARGET == HWY_SCALAR
    struct Channel { float antiAlias1, antiAlias2, held, lastFiltered, reconstruct, returnTone, outputTone, feedbackSample; };
    static constexpr float Channel::* own[] = { &Channel::antiAlias1, &Channel::antiAlias2, &Channel::held, &Channel::lastFiltered,
                                                &Channel::reconstruct, &Channel::returnTone, &Channel::outputTone,
                                                &Channel::feedbackSample };
    Channel f[2];

    explicit LineFilters (const BbdLine (&lines)[2]) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < numFields; ++j)
                f[ch].*own[j] = lines[ch].*fields[j];
    }

    void copyTo (BbdLine (&lines)[2]) const noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < numFields; ++j)
                lines[ch].*fields[j] = f[ch].*own[j];
    }

    void filter (const Ahead& a, int m, bool crossReturn, float* stored) noexcept
    {
        const float feedback[2] = { f[0].feedbackSample, f[1].feedbackSample };
        for (int ch = 0; ch < 2; ++ch)
        {
            const BbdLine::Timing t { a.clockCoefficients[m][ch], a.clockSteps[m][ch], a.clockPhases[m][ch], a.clockEdges[m][ch] != 0 };
            stored[ch] = filterStageOn (f[ch], { a.x[ch][m], a.overload[ch][m] }, a.saturated[m][ch], a.gainPairs[m][ch],
                                        feedback[ch ^ (crossReturn ? 1 : 0)], a.noisePairs[m][ch], t);
        }
    }

    // results: the sample's valve results (each line's return, then output, of those in use);
    // line: the sample's pair of line outputs.
    template <ValvePaths paths>
    void tone (const float* results, const float* line, const Ahead& a, int m, const Controls& snap, float* wet) noexcept
    {
        constexpr bool returns = paths != ValvePaths::outputOnly, outputs = paths != ValvePaths::returnOnly;
        constexpr int valvesPerChannel = returns && outputs ? 2 : 1;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* channelResults = results + ch * valvesPerChannel;
            const float returned = returns ? channelResults[0] : line[ch];
            const float output = outputs ? channelResults[returns ? 1 : 0] : line[ch];
            wet[ch] = tonePathsWith (f[ch], returned, output, a.toneCoefficient[ch][m], snap);
        }
    }
 #else
    using D = hn::FixedTag<float, 2>;
    using V = hn::Vec<D>;
    enum Field { antiAlias1, antiAlias2, held, lastFiltered, reconstruct, returnTone, outputTone, feedbackSample };
    V v[numFields];

    explicit LineFilters (const BbdLine (&lines)[2]) noexcept
    {
        for (int j = 0; j < numFields; ++j)
        {
            const float pair[2] = { lines[0].*fields[j], lines[1].*fields[j] };
            v[j] = hn::LoadU (D(), pair);
        }
    }

    void copyTo (BbdLine (&lines)[2]) const noexcept
    {
        for (int j = 0; j < numFields; ++j)
        {
            float pair[2];
            hn::StoreU (v[j], D(), pair);
            lines[0].*fields[j] = pair[0];
            lines[1].*fields[j] = pair[1];
        }
    }

    void filter (const Ahead& a, int m, bool crossReturn, float* stored) noexcept
    {
        const D d;
        const hn::RebindToSigned<D> di;
        const auto one = hn::Set (d, 1.0f);
        const auto c = hn::LoadU (d, a.clockCoefficients[m]), phase = hn::LoadU (d, a.clockPhases[m]);
        const auto feedback = crossReturn ? hn::Reverse2 (d, v[feedbackSample]) : v[feedbackSample];
        const auto w = hn::Add (hn::LoadU (d, a.filterIn[m]), hn::Mul (hn::LoadU (d, a.gainPairs[m]), feedback));
        const auto scaled = hn::Mul (hn::Set (d, 4.0f), hn::Abs (w));
        const auto n = hn::Mul (hn::LoadU (d, a.noisePairs[m]), hn::IfThenElse (hn::Lt (one, scaled), one, scaled));

        v[antiAlias1] = hn::Add (v[antiAlias1], hn::Mul (hn::Sub (w, v[antiAlias1]), c));
        v[antiAlias2] = hn::Add (v[antiAlias2], hn::Mul (hn::Sub (v[antiAlias1], v[antiAlias2]), c));
        const auto atEdge = hn::Add (v[antiAlias2], hn::Div (hn::Mul (hn::Sub (v[lastFiltered], v[antiAlias2]), phase),
                                                             hn::LoadU (d, a.clockSteps[m])));
        const auto edge = hn::RebindMask (d, hn::Ne (hn::LoadU (di, a.clockEdges[m]), hn::Zero (di)));
        v[held] = hn::IfThenElse (edge, atEdge, v[held]);
        v[lastFiltered] = v[antiAlias2];

        v[reconstruct] = hn::Add (v[reconstruct], hn::Mul (hn::Sub (v[held], v[reconstruct]), c));
        hn::StoreU (hn::Add (v[reconstruct], hn::Mul (n, hn::Sub (phase, hn::Set (d, 0.5f)))), d, stored);
    }

    template <ValvePaths paths>
    void tone (const float* results, const float* line, const Ahead& a, int m, const Controls& snap, float* wet) noexcept
    {
        const D d;
        V returned, output;
        if constexpr (paths == ValvePaths::both)
        {
            const hn::FixedTag<float, 4> d4;
            const auto r = hn::LoadU (d4, results);
            returned = hn::LowerHalf (d, hn::ConcatEven (d4, r, r));
            output = hn::LowerHalf (d, hn::ConcatOdd (d4, r, r));
        }
        else
        {
            returned = hn::LoadU (d, paths == ValvePaths::returnOnly ? results : line);
            output = hn::LoadU (d, paths == ValvePaths::returnOnly ? line : results);
        }

        const auto tc = hn::LoadU (d, a.tonePairs[m]);
        v[returnTone] = hn::Add (v[returnTone], hn::Mul (hn::Sub (returned, v[returnTone]), tc));
        const auto fed = isStep (snap.filterPath, 1.0f) ? returned : v[returnTone];
        const auto one = hn::Set (d, 1.0f), minusOne = hn::Set (d, -1.0f);
        v[feedbackSample] = hn::IfThenElse (hn::Lt (fed, minusOne), minusOne, hn::IfThenElse (hn::Lt (one, fed), one, fed));

        v[outputTone] = hn::Add (v[outputTone], hn::Mul (hn::Sub (output, v[outputTone]), tc));
        hn::StoreU (isStep (snap.filterPath, 2.0f) ? output : v[outputTone], d, wet);
    }
 #endif
};

// The loop through the line for a chunk worked out ahead, in groups of up to maxGroup
// samples. Within a group, the reads of every sample reach only stored samples older than
// the group's second write, so all of them can be read after the group's first write; then
// the group's valves run together, and each sample's tone filter and the next sample's
// filter stage follow in order; the tanh of those writes is taken together and they are
// stored before the next group reads. A read closer than that makes a group of one sample,
// which runs exactly in the original order. Gives each sample's wet pair.
// valves: each line's return valve, then its output valve, of those the paths use.
template <ValvePaths paths>
HWY_INLINE void throughLinesWith (Engine& e, const Controls& snap, const BlockConstants& k, const Ahead& a,
                                  int count, meldra::Valve* const* valves, float (&wet)[chunkSize][2]) noexcept
{
    constexpr bool returns = paths != ValvePaths::outputOnly, outputs = paths != ValvePaths::returnOnly;
    constexpr int valvesPerChannel = returns && outputs ? 2 : 1;
    constexpr int maxGroup = meldra::HWY_NAMESPACE::ValveRun::maxSamples;
    const float sampleRate = e.sampleRate;
    auto& lines = e.lines;

    LineFilters filters (lines);
    LineStore stores[2] { LineStore (lines[0]), LineStore (lines[1]) };
    bool firstWritten = false;   // whether the group's first write was stored with the last group's
    for (int first = 0; first < count;)
    {
        int group = 1;
        float nearest = a.nearest[first];
        while (group < maxGroup && first + group < count)
        {
            const float closer = std::min (nearest, a.nearest[first + group]);
            if (closer < (float) (group + 2))
                break;
            nearest = closer;
            ++group;
        }

        if (! firstWritten)
        {
            float stored[2];
            filters.filter (a, first, k.crossReturn, stored);
            tanhOfPair (stored);
            for (int ch = 0; ch < 2; ++ch)
                stores[ch].storeSample (stored[ch]);
        }

        // The group's reads, a vector of samples at a time; both channels' per sample.
        HWY_ALIGN float lineOut[maxGroup + readPadding][2];
        const hn::ScalableTag<float> d;
        static_assert (hn::MaxLanes (d) <= readPadding, "a vector of reads fits the padding");
        for (size_t m = 0; m < (size_t) group; m += hn::Lanes (d))
        {
            const auto readsOf = [&] (int ch)
            {
                const auto slotsAt = [&] (int t)
                {
                    return ReadSlots { a.slotLow[ch][t] + first + m, a.slotHigh[ch][t] + first + m, a.slotFraction[ch][t] + first + m };
                };
                if (k.ensemble)
                {
                    const ReadSlots taps[maxTaps] { slotsAt (0), slotsAt (1), slotsAt (2), slotsAt (3), slotsAt (4), slotsAt (5) };
                    return tapBanksAt (d, stores[ch].data, taps);
                }
                return readsAt (d, stores[ch].data, slotsAt (0));
            };
            hn::StoreInterleaved2 (readsOf (0), readsOf (1), d, &lineOut[m][0]);
        }

        meldra::HWY_NAMESPACE::ValveRun run;
        for (int m = 0; m < group; ++m)
            for (int ch = 0; ch < 2; ++ch)
                for (int v = 0; v < valvesPerChannel; ++v)
                {
                    run.x[m][ch * valvesPerChannel + v] = lineOut[m][ch];

                    run.drive[m][ch * valvesPerChannel + v] = a.drive[ch][first + m];
                }
        copyFloats (a.smoothed[gBias] + first, run.bias, group);
        copyFloats (a.smoothed[gWarmth] + first, run.warmth, group);
        copyFloats (a.smoothed[gTubeMix] + first, run.tubeMix, group);
        copyFloats (a.smoothed[gTrim] + first, run.trim, group);
        meldra::HWY_NAMESPACE::runValvesOver (valves, 2 * valvesPerChannel, run, group, sampleRate);

        // Each sample's tone filter sets the feedback that the next sample's write takes.
        HWY_ALIGN float stored[maxGroup][2] {};   // whole vectors go through tanhOf
        int writes = 0;
        for (int m = 0; m < group; ++m)
        {
            filters.tone<paths> (run.result[m], lineOut[m], a, first + m, snap, wet[first + m]);
            if (first + m + 1 < count)
                filters.filter (a, first + m + 1, k.crossReturn, stored[writes++]);
        }
        tanhOf (&stored[0][0], 2 * writes);
        for (int w = 0; w < writes; ++w)
            for (int ch = 0; ch < 2; ++ch)
                stores[ch].storeSample (stored[w][ch]);

        firstWritten = writes == group;
        first += group;
    }
    filters.copyTo (lines);
    for (int ch = 0; ch < 2; ++ch)
        lines[ch].writeIndex = stores[ch].writeIndex;
}

// Every tube path puts one or both valves of each line to work.
HWY_INLINE void throughLines (Engine& e, const Controls& snap, const BlockConstants& k, const Ahead& a,
                              int count, meldra::Valve* const* valves, float (&wet)[chunkSize][2]) noexcept
{
    if (k.returnsThroughValve && k.outputsThroughValve)
        throughLinesWith<ValvePaths::both> (e, snap, k, a, count, valves, wet);
    else if (k.returnsThroughValve)
        throughLinesWith<ValvePaths::returnOnly> (e, snap, k, a, count, valves, wet);
    else
        throughLinesWith<ValvePaths::outputOnly> (e, snap, k, a, count, valves, wet);
}

// stereoOut for the chunk's samples in vector lanes: the same formulas, each value formed in
// the same order; a vector with a sample the soft limit bends takes the scalar limit.
HWY_INLINE void mixOut (const Ahead& a, const BlockConstants& k, const float (&wet)[chunkSize][2], int count,
                        float (&out)[chunkSize][2]) noexcept
{
    const hn::ScalableTag<float> d;
    using V = hn::Vec<decltype (d)>;
    const auto zero = hn::Zero (d), one = hn::Set (d, 1.0f), half = hn::Set (d, 0.5f);
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
    {
        hn::Vec<decltype (d)> left, right;
        hn::LoadInterleaved2 (d, &wet[i][0], left, right);
        if (k.invertRight)
            right = hn::Neg (right);
        const auto mid = hn::Mul (hn::Add (left, right), half);
        const auto side = hn::Mul (hn::Mul (hn::Sub (left, right), half), hn::Load (d, a.smoothed[gWidth] + i));
        const auto dryWet = hn::Load (d, a.smoothed[gDryWet] + i), output = hn::Load (d, a.smoothed[gOutput] + i);
        const auto mix = [&] (V dry, V wetValue, V offset)
        {
            const auto v = hn::Add (dryWet, offset);
            const auto m = hn::IfThenElse (hn::Lt (v, zero), zero, hn::IfThenElse (hn::Lt (one, v), one, v));
            return hn::Mul (hn::Add (hn::Mul (hn::Sub (one, m), dry), hn::Mul (m, wetValue)), output);
        };
        const auto yL = mix (hn::Load (d, a.dryLanes[0] + i), hn::Add (mid, side), hn::Load (d, a.mixOffset[0] + i));
        const auto yR = mix (hn::Load (d, a.dryLanes[1] + i), hn::Sub (mid, side), hn::Load (d, a.mixOffset[1] + i));
        hn::StoreInterleaved2 (yL, yR, d, &out[i][0]);

        const auto bent = hn::Set (d, 0.9f);
        if (! hn::AllFalse (d, hn::Or (hn::Ge (hn::Abs (yL), bent), hn::Ge (hn::Abs (yR), bent))))
            for (size_t m = i; m < i + hn::Lanes (d) && m < (size_t) count; ++m)
                for (auto& y : out[m])
                    y = softLimit (y);
    }
}

// Runs the block a chunk at a time: the chunk's samples worked out ahead, the loop
// through the line, then the mix, outputs and analysis.
// Not noexcept: the dispatch table takes plain function types.
static void runSamplesFor (Engine& e, const Controls& snap, const BlockConstants& k,
                    const Engine::Block& block, AnalysisFeed::Peaks& peaks)
{
    const int n = block.numSamples;
    if (n <= 0)
        return;

    const float sampleRate = e.sampleRate;

    Ahead ahead { e, snap, k, block, peaks, {}, {}, maxDelayMs (snap.effectMode, snap.range) };
    ahead.mb.shape = (int) snap.shape;
    ahead.mb.target = (int) snap.target;
    ahead.mb.modeDepth = k.modeDepth;
    ahead.mb.cvConnected = block.cv != nullptr;
    ahead.mb.maxMs = ahead.maxMs;
    const float offsets[6] = { snap.offset1, snap.offset2, snap.offset3, snap.offset4, snap.offset5, snap.offset6 };
    std::copy (offsets, offsets + 6, ahead.offsets);

    meldra::Valve* valves[4];
    int numValves = 0;
    for (auto& line : e.lines)
    {
        if (k.returnsThroughValve)
            valves[numValves++] = &line.returnValve;
        if (k.outputsThroughValve)
            valves[numValves++] = &line.outputValve;
    }

    SampleAhead q[chunkSize] {};   // idle lanes included
    ahead.start();
    auto running = e.analysis.running (sampleRate);
    ahead.running = &running;
    HWY_ALIGN float wet[chunkSize][2] {};
    HWY_ALIGN float outs[2][chunkSize][2] {};   // this chunk's output pairs and the last one's
    for (int from = 0; from < n; from += chunkSize)
    {
        const int count = std::min (chunkSize, n - from);
        auto& out = outs[(from / chunkSize) & 1];
        ahead.run (from, count, q);
        throughLines (e, snap, k, ahead, count, valves, wet);
        mixOut (ahead, k, wet, count, out);

        // Both outputs, or their mono sum; the first is what the scope shows.
        HWY_ALIGN float written[chunkSize], secondOut[chunkSize];
        const hn::ScalableTag<float> d;
        for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
        {
            hn::Vec<decltype (d)> left, right;
            hn::LoadInterleaved2 (d, &out[m][0], left, right);
            hn::Store (block.outR == nullptr ? hn::Mul (hn::Add (left, right), hn::Set (d, 0.5f)) : left, d, written + m);
            hn::Store (right, d, secondOut + m);
        }
        if (block.outL != nullptr)
            copyFloats (written, block.outL + from, count);
        peaks.outL = peakOf (written, count, peaks.outL);
        if (block.outR != nullptr)
        {
            copyFloats (secondOut, block.outR + from, count);
            peaks.outR = peakOf (secondOut, count, peaks.outR);
        }
        e.analysis.outputTrace.push (written, count);
        e.analysis.modTrace.push (ahead.modNow, count);

        ahead.finish (count);
        ahead.lastOut = out;
        ahead.lastCount = count;
    }
    ahead.stepLastOutputs (0, ahead.lastCount);
    e.analysis.keep (running);
}
} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvo
{
HWY_EXPORT (runSamplesFor);

void runSamples (Engine& engine, const Controls& snap, const BlockConstants& k,
                 const Engine::Block& block, AnalysisFeed::Peaks& peaks) noexcept
{
    HWY_DYNAMIC_DISPATCH (runSamplesFor) (engine, snap, k, block, peaks);
}
} // namespace orvo
#endif
