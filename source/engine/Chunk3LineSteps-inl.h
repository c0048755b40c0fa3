// Compiled once per SIMD target, from BlockLoop.cpp. Stage 3 of a chunk: the line steps that
// do not depend on the fed-back signal. In lanes, the coefficients and targets of
// BbdLine::inputStage and BbdLine::clockTiming and the saturated input (filterStageOn's y);
// sample by sample, the delay glides with the input lowpasses (glideDelayOn, lowpassStepOn).
// Then where every read takes its slots (BbdLine::readFrom's positions, readPositions), in
// "Ensemble" at the taps' read distances. The clock phases step in the loop through the lines.

#if defined (ORVO_ENGINE_CHUNK3_LINE_STEPS_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_CHUNK3_LINE_STEPS_INL_H_
  #undef ORVO_ENGINE_CHUNK3_LINE_STEPS_INL_H_
 #else
  #define ORVO_ENGINE_CHUNK3_LINE_STEPS_INL_H_
 #endif

#include "Chunk0Lanes-inl.h"
#include "QuotientLanes-inl.h"
#include "ReadLanes-inl.h"

#include <hwy/contrib/math/math-inl.h>

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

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

// The clock's filter coefficient where the clock is fast enough that its cutoff stays at the
// limit, as clocksOf forms it: short delays (under about 500 stored samples per 1024
// stages, the flanger's and the ensemble's) all take it.
struct ClockLimit
{
    template <class D>
    static hn::Vec<D> argument (D d) noexcept   { return hn::Mul (hn::Set (d, -twoPi), hn::Set (d, 0.43f)); }
    template <class D>
    static hn::Vec<D> coefficientOf (D d, hn::Vec<D> x) noexcept   { return hn::Sub (hn::Set (d, 1.0f), hn::Exp (d, x)); }
};

template <class D, class V>
HWY_INLINE void clocksOf (D d, V delaySamples, V stages, V sampleRate, V limitCoefficient, V& c, V& inc) noexcept
{
    const auto fclk = hn::Div (hn::Mul (stages, sampleRate), hn::Max (hn::Set (d, 1.0f), delaySamples));
    const auto x = hn::Mul (hn::Set (d, -twoPi), hn::Min (hn::Div (hn::Mul (hn::Set (d, 0.21f), fclk), sampleRate), hn::Set (d, 0.43f)));
    c = hn::AllTrue (d, hn::Eq (x, ClockLimit::argument (d))) ? limitCoefficient : ClockLimit::coefficientOf (d, x);
    inc = hn::Min (hn::Div (fclk, sampleRate), hn::Set (d, 1.0f));
}

// Both lines' input stages and clocks: targets and coefficients in lanes; the delay
// glides with the input lowpasses in one loop, so that their chains overlap; then the
// reads' slots. The clock phases step in the loop through the lines, beside the filters.
inline void Ahead::lineSteps (int count) noexcept
{
    const hn::ScalableTag<float> d;
    const float rate = e.sampleRate;
    const auto sampleRate = hn::Set (d, rate);
    const auto longestMs = hn::Set (d, maxMs);
    const auto stages = hn::Set (d, (float) k.stages);
    // A chunk whose overload (or delay below) rests takes its exponential once: each lane's
    // value depends on that lane's input alone, so every lane gets the same bits.
    for (int ch = 0; ch < 2; ++ch)
    {
        const bool overloadRests = allAsFirst (overload[ch], count);
        const auto restingCoefficient = inputCoefficients (d, hn::Set (d, overload[ch][0]), sampleRate);
        for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
        {
            hn::Store (delayTargets (d, hn::Load (d, delayMs[ch] + i), longestMs, sampleRate), d, target[ch] + i);
            hn::Store (overloadRests ? restingCoefficient : inputCoefficients (d, hn::Load (d, overload[ch] + i), sampleRate),
                       d, coefficient[ch] + i);
        }
    }

    // The chains' states in locals for the chunk: in the lines, each step would wait for its
    // own store to come back from memory, since the lanes' stores might alias it.
    const float glides[2] = { e.lines[0].glideCoefficient (rate), e.lines[1].glideCoefficient (rate) };
    struct Chains { float delaySamples, lastDelayTarget, inputLowpass; };
    Chains chains[2];
    for (int ch = 0; ch < 2; ++ch)
        chains[ch] = { e.lines[ch].delaySamples, e.lines[ch].lastDelayTarget, e.lines[ch].inputLowpass };
    for (int m = 0; m < count; ++m)
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& c = chains[ch];
            glideDelayOn (c, target[ch][m], glides[ch]);
            delaySamples[ch][m] = c.delaySamples;
            lowpassStepOn (c, x[ch][m], coefficient[ch][m]);
            saturated[m][ch] = BbdLine::inputTanhArgumentOf (c.inputLowpass);
        }
    for (int ch = 0; ch < 2; ++ch)
    {
        e.lines[ch].delaySamples = chains[ch].delaySamples;
        e.lines[ch].lastDelayTarget = chains[ch].lastDelayTarget;
        e.lines[ch].inputLowpass = chains[ch].inputLowpass;
    }

    const auto limitCoefficient = ClockLimit::coefficientOf (d, ClockLimit::argument (d));
    float restingC[2], restingInc[2];   // what every lane takes while the delay rests
    bool delayRests[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        delayRests[ch] = allAsFirst (delaySamples[ch], count);
        auto c = limitCoefficient, inc = limitCoefficient;
        clocksOf (d, hn::Set (d, delaySamples[ch][0]), stages, sampleRate, limitCoefficient, c, inc);
        restingC[ch] = hn::GetLane (c);
        restingInc[ch] = hn::GetLane (inc);
    }
    using V = hn::Vec<decltype (d)>;
    const auto clocksAt = [&] (int ch, size_t i, V& c, V& inc)
    {
        c = hn::Set (d, restingC[ch]);
        inc = hn::Set (d, restingInc[ch]);
        if (! delayRests[ch])
            clocksOf (d, hn::Load (d, delaySamples[ch] + i), stages, sampleRate, limitCoefficient, c, inc);
    };
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
    {
        V c0, inc0, c1, inc1;
        clocksAt (0, i, c0, inc0);
        clocksAt (1, i, c1, inc1);
        hn::StoreInterleaved2 (c0, c1, d, &clockCoefficients[i][0]);
        hn::StoreInterleaved2 (inc0, inc1, d, &clockSteps[i][0]);
    }

    // Without overload (k = 0) on any sample, x + k (saturated - x) adds a zero to x, which
    // leaves a non-zero x as it is: the saturated copies are then not needed.
    bool untouched = true;
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto live = hn::FirstN (d, (size_t) count - i);
            const auto plain = hn::And (hn::Eq (hn::Load (d, overload[ch] + i), hn::Zero (d)),
                                        hn::Ne (hn::Load (d, x[ch] + i), hn::Zero (d)));
            untouched = untouched && hn::AllTrue (d, hn::Or (plain, hn::Not (live)));
        }
    if (! untouched)
        tanhOf (&saturated[0][0], 2 * count);
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
    {
        if (untouched)
        {
            hn::StoreInterleaved2 (hn::Load (d, x[0] + i), hn::Load (d, x[1] + i), d, &filterIn[i][0]);
            continue;
        }
        hn::Vec<decltype (d)> s0, s1;
        hn::LoadInterleaved2 (d, &saturated[i][0], s0, s1);
        const auto y = [&] (int ch, hn::Vec<decltype (d)> sat)
        {
            const auto xs = hn::Load (d, x[ch] + i);
            return hn::Add (xs, hn::Mul (hn::Load (d, overload[ch] + i), hn::Sub (sat, xs)));
        };
        hn::StoreInterleaved2 (y (0, s0), y (1, s1), d, &filterIn[i][0]);
    }

    readSlots (count);
}

// "Ensemble": tap t's read distances of channel ch for the samples in the lanes from m:
// delaySamples + (0.65 t + m_t) sampleRate / 1000, m_t = cvLevel (1.7 shape_t + 0.35 fastSine_t),
// or cvLevel 1.7 cv with the CV input in use.
template <class D>
HWY_INLINE hn::Vec<D> Ahead::tapDistance (D d, int ch, int t, size_t m) const noexcept
{
    const auto cvLevel = hn::Load (d, smoothed[gCvLevel] + m);
    const auto mi = mb.cvConnected
                        ? hn::Mul (hn::Mul (cvLevel, hn::Set (d, 1.7f)), hn::Load (d, cv + m))
                        : hn::Mul (cvLevel, hn::Add (hn::Mul (hn::Set (d, 1.7f), hn::Load (d, tapShapes[ch][t] + m)),
                                                     hn::Mul (hn::Set (d, 0.35f), hn::Load (d, tapFast[t] + m))));
    const auto spread = hn::Add (hn::Set (d, 0.65f * (float) t), mi);
    return hn::Add (hn::Load (d, delaySamples[ch] + m), quotientBy<Divisor::thousand> (d, hn::Mul (spread, hn::Set (d, e.sampleRate))));
}

// Where each sample's reads take their slots: sample m of the chunk reads as if the
// write position were m + 1 on from where the chunk starts. Gives the shortest distance.
inline void Ahead::readSlots (int count) noexcept
{
    const hn::ScalableTag<float> d;
    const hn::RebindToSigned<decltype (d)> di;
    const int taps = k.ensemble ? maxTaps : 1;
    // The lanes' offsets, made once: Iota fills its lanes one by one on the stack, and a
    // vector loaded right after those stores waits for them.
    const auto lanesFromZero = hn::Iota (di, 0);
    for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
    {
        auto shortest = hn::Set (d, 1.0e30f);
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto& line = e.lines[ch];
            const int length = (int) line.store.size();
            auto at = hn::Add (lanesFromZero, hn::Set (di, line.writeIndex + 1 + (int) m));
            at = hn::IfThenElse (hn::Lt (at, hn::Set (di, length)), at, hn::Sub (at, hn::Set (di, length)));
            for (int t = 0; t < taps; ++t)
            {
                const auto distance = k.ensemble ? tapDistance (d, ch, t, m) : hn::Load (d, delaySamples[ch] + m);
                const SlotsOut slots { slotLow[ch][t] + m, slotFraction[ch][t] + m };
                shortest = hn::Min (shortest, readPositions (d, length, distance, at, slots));
            }
        }
        hn::Store (shortest, d, nearest + m);
    }
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
