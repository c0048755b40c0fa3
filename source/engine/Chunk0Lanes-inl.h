// Compiled once per SIMD target (included from BlockLoop.cpp, which goes through
// hwy/foreach_target.h): what the block loop keeps for a chunk of samples, one sample per
// lane (Ahead: the stages 1 to 3 work it out ahead of the loop through the line), and the
// lane helpers the stages share (peaks, copies, the tanh of many values at once).

#if defined (ORVO_ENGINE_CHUNK0_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_CHUNK0_LANES_INL_H_
  #undef ORVO_ENGINE_CHUNK0_LANES_INL_H_
 #else
  #define ORVO_ENGINE_CHUNK0_LANES_INL_H_
 #endif

#include "BlockLoop.h"
#include "Modulation.h"

#include <hwy/contrib/math/math-inl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

#include <hwy/highway.h>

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

// The smallest of values[from .. to); values is aligned and holds whole vectors.
HWY_INLINE float lowestIn (const float* values, int from, int to) noexcept
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    const auto none = hn::Set (d, std::numeric_limits<float>::infinity());
    auto lowest = none;
    for (int i = from - from % lanes; i < to; i += lanes)
    {
        const auto taken = hn::AndNot (hn::FirstN (d, (size_t) std::max (0, from - i)), hn::FirstN (d, (size_t) (to - i)));
        lowest = hn::Min (lowest, hn::IfThenElse (taken, hn::Load (d, values + i), none));
    }
    return hn::GetLane (hn::MinOfLanes (d, lowest));
}

// ScopeTrace::push of values[0 .. count) in lanes, a column at a time: the column's samples
// that a vector holds are masked in, and its extremes taken across the lanes at the end (the
// order in which samples meet does not change them; a zero's sign packs alike). values is
// aligned and holds whole vectors.
HWY_INLINE void pushToTrace (ScopeTrace& trace, const float* values, int count) noexcept
{
    const hn::ScalableTag<float> d;
    const int lanes = (int) hn::Lanes (d);
    float low = trace.lo, high = trace.hi;
    int gathered = trace.count;
    for (int i = 0; i < count;)
    {
        const int end = i + std::min (trace.decimation - gathered, count - i);
        gathered += end - i;
        auto lows = hn::Set (d, low), highs = hn::Set (d, high);
        for (int from = i - i % lanes; from < end; from += lanes)
        {
            const auto v = hn::Load (d, values + from);
            const auto taken = hn::AndNot (hn::FirstN (d, (size_t) std::max (0, i - from)), hn::FirstN (d, (size_t) (end - from)));
            const auto finite = hn::IfThenElseZero (isFinite (d, v), v);
            lows = hn::Min (lows, hn::IfThenElse (taken, finite, lows));
            highs = hn::Max (highs, hn::IfThenElse (taken, finite, highs));
        }
        low = hn::GetLane (hn::MinOfLanes (d, lows));
        high = hn::GetLane (hn::MaxOfLanes (d, highs));
        i = end;
        if (gathered >= trace.decimation)
        {
            trace.storePoint (low, high);
            gathered = 0;
            low = 1.0f;
            high = -1.0f;
        }
    }
    trace.lo = low;
    trace.hi = high;
    trace.count = gathered;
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
    // Where each read takes its slots: per channel, the single read or the six taps.
    HWY_ALIGN int32_t slotLow[2][maxTaps][chunkSize + readPadding] {};
    HWY_ALIGN float slotFraction[2][maxTaps][chunkSize + readPadding] {};
    HWY_ALIGN float nearest[chunkSize] {};   // the shortest read distance, as the read clamps it
    HWY_ALIGN float saturated[chunkSize][2] {};   // the input stage's saturated copies
    HWY_ALIGN Lanes x {}, overload {}, coefficient {}, delayMs {}, target {}, delaySamples {};
    HWY_ALIGN Lanes drive {}, colour {}, mixOffset {}, gain {}, toneCoefficient {};
    // Per sample, both channels side by side, as the loop through the line takes them.
    using Pairs = float[chunkSize][2];
    HWY_ALIGN Pairs filterIn {};   // the overload stage's output: x + k (saturated - x)
    HWY_ALIGN Pairs gainPairs {}, tonePairs {}, noisePairs {};
    HWY_ALIGN Pairs clockCoefficients {}, clockSteps {};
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

    // The stages, each in its own file, in pipeline order:
    // stage 1, Chunk1States-inl.h: inputs and their peaks, glides, oscillators, random draws, input envelopes;
    void stepStates (int from, int count, SampleAhead* q) noexcept;
    // stage 2, Chunk2Modulation-inl.h: base delay, modulation and its routing, loop gains, tone coefficients;
    void modulate (int count, SampleAhead* q) noexcept;
    template <class D>
    HWY_INLINE void routeModulation (D d, int ch, size_t i) noexcept;
    static void pairUp (const Lanes& lanes, Pairs& pairs, int count) noexcept;
    void toneCoefficients (int count) noexcept;
    void tapWaves (int count, SampleAhead* q) noexcept;
    // stage 3, Chunk3LineSteps-inl.h: the line steps that do not depend on the fed-back signal, the reads' slots.
    void lineSteps (int count) noexcept;
    template <class D>
    HWY_INLINE hn::Vec<D> tapDistance (D d, int ch, int t, size_t m) const noexcept;
    void readSlots (int count) noexcept;

    void run (int from, int count, SampleAhead* q) noexcept
    {
        stepStates (from, count, q);
        modulate (count, q);
        lineSteps (count);
    }
};

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
