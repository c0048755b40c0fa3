// Compiled once per SIMD target, from BlockLoop.cpp. Stage 1 of a chunk: the steps that carry
// state from sample to sample, in the original order: the inputs and their peaks (the dry pair
// and the CV limited in lanes), the 15 control glides (glideStep, one lane per control), the
// oscillators and the sample-and-hold draw (Modulation::advanceBy), the clock noise draws
// (Random::next) and the input envelopes (BbdLine::overloadStep).

#if defined (ORVO_ENGINE_CHUNK1_STATES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_CHUNK1_STATES_INL_H_
  #undef ORVO_ENGINE_CHUNK1_STATES_INL_H_
 #else
  #define ORVO_ENGINE_CHUNK1_STATES_INL_H_
 #endif

#include "Chunk0Lanes-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Inputs and their peaks, glides, oscillators and the random draws, in order.
inline void Ahead::stepStates (int from, int count, SampleAhead* q) noexcept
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

    // The chains' states in locals for the chunk: kept in the engine (or the analysis' running
    // means), each step would wait for its own store to come back from memory, since the
    // lanes' stores might alias it.
    Modulation oscillators = modulation;
    Random random = e.random;
    float envelopes[2] = { e.lines[0].inputEnvelope, e.lines[1].inputEnvelope };
    auto means = *running;
    const float (*const lastPairs)[2] = lastOut;
    for (int m = 0; m < count; ++m)
    {
        auto& s = q[m];
        if (m < lastCount)
            means.step (lastPairs[m][0], lastPairs[m][1]);
        if (! resting)
        {
            for (size_t j = 0; j < (size_t) glideLanes; j += hn::Lanes (d))
                hn::Store (stepped (j), d, glideNow + j);
            for (int j = 0; j < numGliding; ++j)
                smoothed[j][m] = glideNow[j];
        }

        oscillators.advanceBy (rateRests ? restingSteps : modulation.steps (rateNow(), snap.fast, sampleRate), random);
        s.lfoPhase = oscillators.lfoPhase;
        fastPhases[m] = oscillators.fastPhase;
        shValue[m] = oscillators.shValue;
        s.shPrevious = oscillators.shPrevious;

        // The clock noise draws, channel 0 first, after the sample-and-hold's.
        for (int ch = 0; ch < 2; ++ch)
            noisePairs[m][ch] = random.next() * k.noiseAmount;

        // The input envelopes: the longest chain, so in the loop with the most others.
        for (int ch = 0; ch < 2; ++ch)
        {
            const float in = dryLanes[ch][m] * glideNow[gInLevel] * 1.6f;
            x[ch][m] = in;
            overload[ch][m] = envelopeStepOn (envelopes[ch], in, sampleRate);
        }
    }
    // The overload amounts limited to 0 .. 1 in lanes, as overloadStepOn limits them: in the
    // loop the compiler branches there, and an envelope near 0.65 defeats the predictor.
    for (int ch = 0; ch < 2; ++ch)
        for (size_t m = 0; m < (size_t) count; m += hn::Lanes (dc))
            hn::Store (hn::Min (hn::Max (hn::Load (dc, overload[ch] + m), hn::Zero (dc)), hn::Set (dc, 1.0f)), dc, overload[ch] + m);
    // Only what advanceBy changed: the rates' kept increments were updated in modulation itself.
    modulation.lfoPhase = oscillators.lfoPhase;
    modulation.fastPhase = oscillators.fastPhase;
    modulation.shValue = oscillators.shValue;
    modulation.shPrevious = oscillators.shPrevious;
    e.random = random;
    for (int ch = 0; ch < 2; ++ch)
        e.lines[ch].inputEnvelope = envelopes[ch];
    *running = means;
    stepLastOutputs (count, lastCount);
    lastCount = 0;
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
