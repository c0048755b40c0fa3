// Compiled once per SIMD target, from BlockLoop.cpp. Stage 2 of a chunk, without state but
// the memos: the base delay (baseDelayMs), both channels' phases and waveforms (channelPhase,
// lfoShape, the sines in lanes), the modulation's routing and the loop gains in lanes (the
// formulas of channelModulation and feedbackGain), the tone coefficients (toneCoefficientOf)
// and, in "Ensemble", the taps' waveforms and fast sines.

#if defined (ORVO_ENGINE_CHUNK2_MODULATION_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_CHUNK2_MODULATION_INL_H_
  #undef ORVO_ENGINE_CHUNK2_MODULATION_INL_H_
 #else
  #define ORVO_ENGINE_CHUNK2_MODULATION_INL_H_
 #endif

#include "Chunk0Lanes-inl.h"
#include "Routing.h"
#include "SineLanes-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// lfoShape of the phases f (each 0 <= f < 1) of the samples in the lanes from m, for the
// shapes other than the sine: the same operations in lanes.
template <class D>
HWY_INLINE hn::Vec<D> shapesOf (D d, int shape, hn::Vec<D> f, const SampleAhead* q, const float* shValue, size_t m) noexcept
{
    const auto one = hn::Set (d, 1.0f), half = hn::Set (d, 0.5f);
    switch (shape)
    {
        case 1:  return hn::Sub (one, hn::Mul (hn::Set (d, 4.0f), hn::Abs (hn::Sub (f, half))));
        case 2:  return hn::Sub (hn::Mul (hn::Set (d, 2.0f), f), one);
        case 3:  return hn::IfThenElse (hn::Lt (f, half), one, hn::Neg (one));
        case 4:
        {
            hn::Vec<D> lfo, previous;
            hn::LoadInterleaved2 (d, &q[m].lfoPhase, lfo, previous);
            return hn::Add (previous, hn::Mul (hn::Sub (hn::Load (d, shValue + m), previous), f));
        }
        default: return hn::Load (d, shValue + m);
    }
}

// The base delay and both channels' modulation; the sines of a stage taken together,
// the modulation's routing and the loop gains in lanes.
inline void Ahead::modulate (int count, SampleAhead* q) noexcept
{
    const bool sine = isSineShape (mb.shape);
    const bool delayRests = resting || ! isStep (snap.syncTime, 0.0f);
    const float restingDelay = delayRests ? orvo::baseDelayMs (snap.syncTime, smoothed[gDelayTime][0], maxMs, k.msPerBeat, e.lawPower) : 0.0f;
    const hn::ScalableTag<float> d;
    if (delayRests)
        for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
            hn::Store (hn::Set (d, restingDelay), d, baseDelay + m);
    else
        for (int m = 0; m < count; ++m)
            baseDelay[m] = orvo::baseDelayMs (snap.syncTime, smoothed[gDelayTime][m], maxMs, k.msPerBeat, e.lawPower);

    // The channels' phases and the sines' arguments in lanes, as channelPhase, wrapped and
    // fastSineArgument form them; a waveform other than the sine is taken sample by sample.
    const bool mixesFast = isStep (snap.cvSource, 0.0f) || isStep (snap.cvSource, 2.0f);
    const float fastScale = isStep (snap.cvSource, 0.0f) ? twoPi : (mixesFast ? twoPi * 0.1f : 0.0f);
    for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
    {
        hn::Vec<decltype (d)> lfo, previous;
        hn::LoadInterleaved2 (d, &q[m].lfoPhase, lfo, previous);
        const auto base = hn::Add (lfo, hn::Set (d, snap.phase));
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto p = hn::Add (base, hn::Set (d, (float) ch * snap.stereo));
            hn::Store (p, d, channelPhases[ch] + m);
            if (sine)
                hn::Store (hn::Mul (hn::Set (d, twoPi), hn::Sub (p, hn::Floor (p))), d, sines[ch] + m);
        }
        hn::Store (hn::Mul (hn::Set (d, fastScale), hn::Load (d, fastPhases + m)), d, sines[2] + m);
    }
    if (! sine)
        for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto p = hn::Load (d, channelPhases[ch] + m);
                hn::Store (shapesOf (d, mb.shape, hn::Sub (p, hn::Floor (p)), q, shValue, m), d, sines[ch] + m);
            }
    // A source that mixes in no fast sine leaves its row unread.
    for (int row = sine ? 0 : 2; row < (mixesFast ? 3 : 2); ++row)
        sinesOf (sines[row], count);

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
HWY_INLINE void Ahead::routeModulation (D d, int ch, size_t i) noexcept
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
inline void Ahead::pairUp (const Lanes& lanes, Pairs& pairs, int count) noexcept
{
    const hn::ScalableTag<float> d;
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
        hn::StoreInterleaved2 (hn::Load (d, lanes[0] + i), hn::Load (d, lanes[1] + i), d, &pairs[i][0]);
}

// The tone filters' coefficients, kept while the colour rests.
inline void Ahead::toneCoefficients (int count) noexcept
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
// offsets, for the chunk's samples in lanes. Their sines are taken in float lanes, within two
// ulp: the taps sway a few milliseconds, where an ulp moves a read by far less than the
// modulation's sines would move a long delay, which keep correct rounding.
inline void Ahead::tapWaves (int count, SampleAhead* q) noexcept
{
    const bool sine = isSineShape (mb.shape);
    const hn::ScalableTag<float> d;
    const auto cycle = hn::Set (d, twoPi);
 #if HWY_ARCH_X86 && (HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3)
    // In eight lanes or four, eighteen sines per sample cost more than turning the three
    // waves' own sines by each offset: the sines and cosines of the fast phase and of the
    // channels' phases (whose sines the modulation already took), and of the six offsets.
    // (AVX-512's sixteen lanes take the eighteen sines for less.)
    HWY_ALIGN float turns[sineLanes] {};   // the offsets' sines, then their cosines
    for (int t = 0; t < maxTaps; ++t)
    {
        turns[t] = twoPi * offsets[t];
        turns[maxTaps + t] = twoPi * (0.25f - offsets[t]);
    }
    closeSinesOf (turns, 2 * maxTaps);
    HWY_ALIGN float waves[4][chunkSize];   // the fast sine and cosine, both channels' cosines
    for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
    {
        const auto fast = hn::Load (d, fastPhases + m);
        hn::Store (hn::Mul (cycle, fast), d, waves[0] + m);
        hn::Store (cosineArgument (d, fast), d, waves[1] + m);
        if (sine)
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto p = hn::Load (d, channelPhases[ch] + m);
                hn::Store (cosineArgument (d, hn::Sub (p, hn::Floor (p))), d, waves[2 + ch] + m);
            }
    }
    for (int row = 0; row < (sine ? 4 : 2); ++row)
        closeSinesOf (waves[row], count);
    for (int t = 0; t < maxTaps; ++t)
    {
        const auto so = hn::Set (d, turns[t]), co = hn::Set (d, turns[maxTaps + t]);
        for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
        {
            hn::Store (sineTurnedBy (hn::Load (d, waves[0] + m), hn::Load (d, waves[1] + m), so, co), d, tapFast[t] + m);
            for (int ch = 0; ch < 2 && sine; ++ch)
                hn::Store (sineTurnedBy (hn::Load (d, sines[ch] + m), hn::Load (d, waves[2 + ch] + m), so, co), d, tapShapes[ch][t] + m);
        }
        if (! sine)
            for (int ch = 0; ch < 2; ++ch)
                for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
                {
                    const auto p = hn::Add (hn::Load (d, channelPhases[ch] + m), hn::Set (d, offsets[t]));
                    hn::Store (shapesOf (d, mb.shape, hn::Sub (p, hn::Floor (p)), q, shValue, m), d, tapShapes[ch][t] + m);
                }
    }
 #else
    for (int t = 0; t < maxTaps; ++t)
    {
        const auto offset = hn::Set (d, offsets[t]);
        for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
        {
            hn::Store (hn::Mul (cycle, hn::Add (hn::Load (d, fastPhases + m), offset)), d, tapFast[t] + m);
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto p = hn::Add (hn::Load (d, channelPhases[ch] + m), offset);
                const auto f = hn::Sub (p, hn::Floor (p));   // wrapped
                hn::Store (sine ? hn::Mul (cycle, f) : f, d, tapShapes[ch][t] + m);   // a sine's argument
            }
        }
        closeSinesOf (tapFast[t], count);
        for (int ch = 0; ch < 2; ++ch)
        {
            float* shape = tapShapes[ch][t];
            if (sine)
                closeSinesOf (shape, count);
            else
                for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
                    hn::Store (shapesOf (d, mb.shape, hn::Load (d, shape + m), q, shValue, m), d, shape + m);
        }
    }
 #endif
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
