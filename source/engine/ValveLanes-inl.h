// Compiled once per SIMD target (included from files that go through
// hwy/foreach_target.h): up to four valves over a group of samples, each sample's sixteen
// sub-steps' shaping side by side in vector lanes.

#if defined (ORVO_ENGINE_VALVE_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_VALVE_LANES_INL_H_
  #undef ORVO_ENGINE_VALVE_LANES_INL_H_
 #else
  #define ORVO_ENGINE_VALVE_LANES_INL_H_
 #endif

#include "Valve.h"
#include "AtanLanes-inl.h"
#include "SizelessVectors.h"
#include "TanhDifference-inl.h"

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <algorithm>
#include <cmath>

// Narrow x86 targets hold a sample's sixteen sub-steps in two or four vectors, each a long
// chain of dependent steps; GCC emits them one vector after the other, further apart than
// the processor looks ahead. Its pre-allocation scheduler interleaves them (AVX-512 holds
// them in one vector and is better without).
#if defined (__GNUC__) && ! defined (__clang__) && HWY_ARCH_X86 && HWY_TARGET > HWY_AVX3 && HWY_TARGET != HWY_SCALAR
 #define ORVO_VALVE_INTERLEAVED 1
 #pragma GCC push_options
 #pragma GCC optimize ("schedule-insns", "sched-pressure")
#endif

HWY_BEFORE_NAMESPACE();
namespace meldra
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Each value is formed exactly as the valve's description orders it; only the tanh
// difference (TanhDifference-inl.h) and atan (AtanLanes-inl.h) are approximations.

// A sub-step's v = tanh (G u / (1 + 2 warmth level) + a) - tanh (a), a = b - 0.08 level,
// for as many sub-steps as the vector has lanes; b = bias + 0.1 drive, G = 1 + 8 drive.
template <class D, class V>
HWY_INLINE V operatingPointOf (D d, V level, V b) noexcept
{
    return hn::Sub (b, hn::Mul (hn::Set (d, 0.08f), level));
}

template <class D, class V>
HWY_INLINE V drivenInputOf (D d, V u, V level, V inputGain, float warmth) noexcept
{
    return hn::Div (hn::Mul (inputGain, u), hn::Add (hn::Set (d, 1.0f), hn::Mul (hn::Set (d, 2.0f * warmth), level)));
}

template <class D, class V>
HWY_INLINE V tanhOfSubSteps (D d, V u, V level, V b, V inputGain, float warmth) noexcept
{
    return orvo::HWY_NAMESPACE::tanhDifference (d, drivenInputOf (d, u, level, inputGain, warmth), operatingPointOf (d, level, b));
}

// A sub-step's z = atan (A v) (1 - 0.12 v), A = 1 + 2 drive.
template <class D, class V>
HWY_INLINE V atanOfSubSteps (D d, V v, V shaperGain) noexcept
{
    return hn::Mul (orvo::HWY_NAMESPACE::atanOf (d, hn::Mul (shaperGain, v)), hn::Sub (hn::Set (d, 1.0f), hn::Mul (hn::Set (d, 0.12f), v)));
}

// The group the block loop hands over (Valve.h), named here for the per-target code.
using ValveRun = meldra::ValveRun;

#if HWY_TARGET == HWY_SCALAR

HWY_INLINE void runValvesOver (Valve* const* valves, int count, ValveRun& run, int samples, float sampleRate) noexcept
{
    const hn::Simd<float, 1, 0> d;
    const float r = 30.0f / sampleRate;
    for (int m = 0; m < samples; ++m)
        for (int j = 0; j < count; ++j)
        {
            auto& v = *valves[j];
            const float drive = run.drive[m][j];
            const float last = v.lastInput;
            const float delta = run.x[m][j] - last;
            const auto bias = hn::Set (d, run.bias[m] + 0.1f * drive);
            const auto inputGain = hn::Set (d, 1.0f + 8.0f * drive);
            const auto shaperGain = hn::Set (d, 1.0f + 2.0f * drive);
            float s = 0.0f;
            for (int k = 1; k <= 4; ++k)
            {
                const float u = k == 4 ? last + delta : last + delta * (float) k / 4.0f;
                v.level += (std::abs (u) - v.level) * r;
                const auto tanhs = tanhOfSubSteps (d, hn::Set (d, u), hn::Set (d, v.level), bias, inputGain, run.warmth[m]);
                const float z = hn::GetLane (atanOfSubSteps (d, tanhs, shaperGain));
                v.stage1 += (z - v.stage1) * 0.42f;
                v.stage2 += (v.stage1 - v.stage2) * 0.45f;
                s += 0.25f * v.stage2;
            }
            const float x = run.x[m][j];
            v.lastInput = x;
            v.dcLevel += (s - v.dcLevel) * 45.0f / sampleRate;
            run.result[m][j] = x + run.tubeMix[m] * ((s - v.dcLevel) * run.trim[m] - x);
        }
}

#else

// A sample's sixteen sub-steps (four per valve, in the order of the valves' lanes) in the
// widest vectors the target has, up to sixteen lanes.
 #if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
using SubStepTag = hn::Full512<float>;
 #elif HWY_ARCH_X86 && HWY_TARGET == HWY_AVX2
using SubStepTag = hn::Full256<float>;
 #else
using SubStepTag = hn::FixedTag<float, 4>;
 #endif
constexpr int subStepVectors = 16 / (int) hn::MaxLanes (SubStepTag());
using SubStepVector = hn::Vec<SubStepTag>;
using FourLanes = hn::Vec<hn::FixedTag<float, 4>>;
 #if ORVO_SIZELESS_VECTORS
// Sizeless vectors can't be members or array elements: their lanes wait in memory. The
// sub-steps, the valves' four lanes of them (the same layout with four-lane vectors) and
// the two parities' drives.
struct SubSteps
{
    HWY_ALIGN float lanes[16];
};
using FollowerSteps = SubSteps;
using DriveSlots = SubSteps;

HWY_INLINE SubStepVector at (const SubSteps& s, int i) noexcept { return hn::Load (SubStepTag(), s.lanes + i * (int) hn::MaxLanes (SubStepTag())); }
HWY_INLINE void put (SubSteps& s, int i, SubStepVector x) noexcept { hn::Store (x, SubStepTag(), s.lanes + i * (int) hn::MaxLanes (SubStepTag())); }
HWY_INLINE const SubSteps& widen (const FollowerSteps& v) noexcept { return v; }
 #else
struct SubSteps
{
    // Declared with the target's attributes: GCC for aarch64 otherwise defines the
    // implicit constructor without them and refuses to inline the vectors' own into it.
    HWY_ATTR SubSteps() = default;
    SubStepVector v[subStepVectors];
};
using FollowerSteps = FourLanes[4];
using DriveSlots = SubStepVector[2];

HWY_INLINE SubStepVector at (const SubSteps& s, int i) noexcept { return s.v[i]; }
HWY_INLINE void put (SubSteps& s, int i, SubStepVector x) noexcept { s.v[i] = x; }
HWY_INLINE SubStepVector at (const DriveSlots& s, int i) noexcept { return s[i]; }
HWY_INLINE void put (DriveSlots& s, int i, SubStepVector x) noexcept { s[i] = x; }
HWY_INLINE void put (FollowerSteps& s, int k, FourLanes x) noexcept { s[k] = x; }

// The valves' four lanes of sub-steps k = 0 .. 3 side by side.
template <class V4>
HWY_INLINE SubSteps widen (const V4 (&v)[4]) noexcept
{
    SubSteps w;
 #if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    const hn::Full256<float> d8;
    w.v[0] = hn::Combine (SubStepTag(), hn::Combine (d8, v[3], v[2]), hn::Combine (d8, v[1], v[0]));
 #elif HWY_ARCH_X86 && HWY_TARGET == HWY_AVX2
    w.v[0] = hn::Combine (SubStepTag(), v[1], v[0]);
    w.v[1] = hn::Combine (SubStepTag(), v[3], v[2]);
 #else
    for (int k = 0; k < 4; ++k)
        w.v[k] = v[k];
 #endif
    return w;
}
 #endif

// Targets without fused steps pay the most for an exponential; with four lanes a vector
// holds one sub-step of each valve.
#if HWY_ARCH_X86 && (HWY_TARGET == HWY_SSE4 || HWY_TARGET == HWY_SSSE3)
 #define ORVO_VALVE_OPERATING_STEPS 1
#endif

#ifdef ORVO_VALVE_INTERLEAVED
 #define ORVO_VALVE_GROUP inline HWY_NOINLINE   // scheduled on its own, with the options above
#else
 #define ORVO_VALVE_GROUP HWY_INLINE
#endif

// The valves side by side, one per lane. A sample goes through four stages: the level
// followers (a chain from sample to sample), the tanh difference, the atan, and the poles
// with the DC tracker (a chain again). Each pass of the loop runs every stage on a
// different sample: the tanh difference on what the followers gave in the pass before, the
// atan and the poles on what the stage before gave two passes before. So the two chains
// overlap with the wide shaping of the samples in between, and every stage finds its
// inputs ready.
// A sub-step moves the level by r (|u| - level), at most r M for the largest magnitude M
// of the inputs and levels (r < 1 keeps the level between them), and the operating point
// by 0.08 times that: within a sample, its exponential's exponent moves by at most
// 3 2 0.08 r M. The lanes (valves) whose M keeps that within the steps' reach, with a
// margin for roundings (inputs up to about 45 at 44.1 kHz); NaN does not.
template <class D, class V>
HWY_INLINE hn::Mask<D> steppingReaches (D d, V most, float sampleRate, float margin) noexcept
{
    const float r = 30.0f / sampleRate;
    if (! (r < 1.0f))
        return hn::FirstN (d, 0);
    return hn::Le (hn::Mul (hn::Set (d, 6.0f * 0.08f * r), most), hn::Set (d, margin * orvo::HWY_NAMESPACE::maxOperatingStep));
}

// Which sub-steps take the operating points' exponentials stepped from the sample's first
// (see runValvesOver).
enum class Stepping { never, always, bySample };

template <Stepping stepping>
ORVO_VALVE_GROUP void runValvesOf (Valve* const* valves, int count, ValveRun& run, int samples, float sampleRate) noexcept
{
    const hn::FixedTag<float, 4> d4;
    using V4 = hn::Vec<decltype (d4)>;
    const SubStepTag dw;

    // Idle lanes shape silence; their results land in the record's unused slots.
    HWY_ALIGN float last[4] {}, level[4] {}, stage1[4] {}, stage2[4] {}, dc[4] {};
    for (int j = 0; j < count; ++j)
    {
        const auto& valve = *valves[j];
        last[j] = valve.lastInput;
        level[j] = valve.level;
        stage1[j] = valve.stage1;
        stage2[j] = valve.stage2;
        dc[j] = valve.dcLevel;
    }
    const auto live = hn::FirstN (d4, (size_t) count);
    // The same in every block of four lanes, for the drives (idle lanes' are 0).
    HWY_ALIGN float liveLanes[16];
    for (int i = 0; i < 16; ++i)
        liveLanes[i] = i % 4 < count ? 1.0f : 0.0f;
    const auto liveSubSteps = hn::Ne (hn::Load (dw, liveLanes), hn::Zero (dw));
    const auto laneInput = [&] (const float* lanes) { return hn::IfThenElseZero (live, hn::LoadU (d4, lanes)); };

    const auto r = hn::Set (d4, 30.0f / sampleRate);
    auto vlast = hn::LoadDup128 (dw, last);
    auto follower = hn::Load (d4, level);
    auto s1 = hn::Load (d4, stage1), s2 = hn::Load (d4, stage2), vdc = hn::Load (d4, dc);

    // What each stage hands to the next, for the sample it worked on. The shaping's results
    // wait a pass before they are read (two slots, by the sample's parity), so that their
    // long chains (exponentials, divisions, polynomials) have a whole pass of other work to
    // finish in.
    // Each sub-step's k, and the scale 1 / 4 (1 for k = 4), by lane.
    HWY_ALIGN static constexpr float subStepK[16] = { 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 1, 1, 1, 1 };
    HWY_ALIGN static constexpr float subStepScale[16] = { 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f,
                                                          0.25f, 0.25f, 0.25f, 0.25f, 1, 1, 1, 1 };
    constexpr int lanes = (int) hn::MaxLanes (dw);
    // The drives are the same in every block of four lanes: one vector of them serves all.
    SubSteps u {}, lv {};             // followers -> tanh difference
    auto drive = hn::Zero (dw);
    // Which valves' lanes step their operating points, by sample (bySample only): each
    // valve decides on its own inputs, so a valve gives the same alone as beside others.
    HWY_ALIGN float steppedNow[4] {};
    SubSteps v[2];                    // tanh difference -> atan
    DriveSlots drive2;
    HWY_ALIGN float z[2][16];         // atan -> poles, read back four lanes at a time

    for (int pass = 0; pass < samples + 5; ++pass)
    {
        // The two chains come first in each pass, so that their next steps are issued
        // ahead of the shaping.

        // The level followers of sample m over its sub-steps u = last + delta k / 4.
        SubSteps uNext = u, lvNext = lv;
        auto driveNext = drive;
        HWY_ALIGN float steppedNext[4];
        if constexpr (stepping == Stepping::bySample)
            hn::Store (hn::Load (d4, steppedNow), d4, steppedNext);
        if (const int m = pass; m < samples)
        {
            if constexpr (stepping == Stepping::bySample)
            {
                HWY_ALIGN float lastNow[16];
                hn::Store (vlast, dw, lastNow);
                const auto held = hn::Max (hn::Abs (follower), hn::Abs (hn::Load (d4, lastNow)));
                const auto largest = hn::Max (held, hn::Abs (laneInput (run.x[m])));
                hn::Store (hn::IfThenElseZero (steppingReaches (d4, largest, sampleRate, 0.9f), hn::Set (d4, 1.0f)), d4, steppedNext);
            }
            // All sixteen sub-steps' inputs at once, in the wide vectors the shaping takes:
            // (delta k) / 4 for k < 4 (the division by a power of two is exact as a
            // product), and (delta 1) 1 = delta for k = 4.
            const auto vx = hn::IfThenElseZero (liveSubSteps, hn::LoadDup128 (dw, run.x[m]));
            const auto delta = hn::Sub (vx, vlast);
            HWY_ALIGN float uk[16];
            for (int i = 0; i < subStepVectors; ++i)
            {
                put (uNext, i, hn::Add (vlast, hn::Mul (hn::Mul (delta, hn::Load (dw, subStepK + i * lanes)), hn::Load (dw, subStepScale + i * lanes))));
                hn::Store (at (uNext, i), dw, uk + i * lanes);
            }
            vlast = vx;
            FollowerSteps lk;
            for (int k = 0; k < 4; ++k)
            {
                follower = hn::Add (follower, hn::Mul (hn::Sub (hn::Abs (hn::Load (d4, uk + 4 * k)), follower), r));
                put (lk, k, follower);
            }
            lvNext = widen (lk);
            driveNext = hn::IfThenElseZero (liveSubSteps, hn::LoadDup128 (dw, run.drive[m]));
        }

        // The poles, the DC tracker and the blend of sample m.
        if (const int m = pass - 5; m >= 0)
        {
            auto s = hn::Zero (d4);
            for (int k = 0; k < 4; ++k)
            {
                s1 = hn::Add (s1, hn::Mul (hn::Sub (hn::Load (d4, z[m & 1] + 4 * k), s1), hn::Set (d4, 0.42f)));
                s2 = hn::Add (s2, hn::Mul (hn::Sub (s1, s2), hn::Set (d4, 0.45f)));
                s = hn::Add (s, hn::Mul (hn::Set (d4, 0.25f), s2));
            }
            vdc = hn::Add (vdc, hn::Div (hn::Mul (hn::Sub (s, vdc), hn::Set (d4, 45.0f)), hn::Set (d4, sampleRate)));
            const auto vx = laneInput (run.x[m]);
            hn::StoreU (hn::Add (vx, hn::Mul (hn::Set (d4, run.tubeMix[m]),
                                              hn::Sub (hn::Mul (hn::Sub (s, vdc), hn::Set (d4, run.trim[m])), vx))),
                        d4, run.result[m]);
        }

        // The atan of sample m.
        if (const int m = pass - 3; m >= 0 && m < samples)
            for (int i = 0; i < subStepVectors; ++i)
                // 1 + 2 drive: the product is exact, so one fused step gives the same sum.
                hn::Store (atanOfSubSteps (dw, at (v[m & 1], i), hn::MulAdd (hn::Set (dw, 2.0f), at (drive2, m & 1), hn::Set (dw, 1.0f))),
                           dw, z[m & 1] + i * (int) hn::Lanes (dw));

        // The tanh difference of sample m.
        if (const int m = pass - 1; m >= 0 && m < samples)
        {
            const auto b = hn::Add (hn::Set (dw, run.bias[m]), hn::Mul (hn::Set (dw, 0.1f), drive));
            const auto inputGain = hn::MulAdd (hn::Set (dw, 8.0f), drive, hn::Set (dw, 1.0f));   // exact product, as above
 #if ORVO_VALVE_OPERATING_STEPS
          if (stepping != Stepping::never)
          {
            // One sub-step per vector: the operating point moves only with the level
            // follower, by tiny steps, so its exponential goes from sub-step to sub-step.
            namespace on = orvo::HWY_NAMESPACE;
            const auto a0 = operatingPointOf (dw, at (lv, 0), b), a1 = operatingPointOf (dw, at (lv, 1), b);
            const auto a2 = operatingPointOf (dw, at (lv, 2), b), a3 = operatingPointOf (dw, at (lv, 3), b);
            const auto aIn0 = on::clampedOperatingPoint (dw, a0), aIn1 = on::clampedOperatingPoint (dw, a1);
            const auto aIn2 = on::clampedOperatingPoint (dw, a2), aIn3 = on::clampedOperatingPoint (dw, a3);
            const auto big0 = on::operatingExp (dw, aIn0);
            auto big1 = on::operatingExpAfter (dw, big0, aIn0, aIn1);
            auto big2 = on::operatingExpAfter (dw, big0, aIn0, aIn2);
            auto big3 = on::operatingExpAfter (dw, big0, aIn0, aIn3);
            if constexpr (stepping == Stepping::bySample)
            {
                // The valves beyond the steps' reach take the direct exponentials.
                const auto stepped = hn::Ne (hn::Load (dw, steppedNow), hn::Zero (dw));
                big1 = hn::IfThenElse (stepped, big1, on::operatingExp (dw, aIn1));
                big2 = hn::IfThenElse (stepped, big2, on::operatingExp (dw, aIn2));
                big3 = hn::IfThenElse (stepped, big3, on::operatingExp (dw, aIn3));
            }
            const float warmth = run.warmth[m];
            put (v[m & 1], 0, on::tanhDifferenceAt (dw, drivenInputOf (dw, at (u, 0), at (lv, 0), inputGain, warmth), a0, aIn0, big0));
            put (v[m & 1], 1, on::tanhDifferenceAt (dw, drivenInputOf (dw, at (u, 1), at (lv, 1), inputGain, warmth), a1, aIn1, big1));
            put (v[m & 1], 2, on::tanhDifferenceAt (dw, drivenInputOf (dw, at (u, 2), at (lv, 2), inputGain, warmth), a2, aIn2, big2));
            put (v[m & 1], 3, on::tanhDifferenceAt (dw, drivenInputOf (dw, at (u, 3), at (lv, 3), inputGain, warmth), a3, aIn3, big3));
          }
          else
 #endif
            for (int i = 0; i < subStepVectors; ++i)
                put (v[m & 1], i, tanhOfSubSteps (dw, at (u, i), at (lv, i), b, inputGain, run.warmth[m]));
            put (drive2, m & 1, drive);
        }
        u = uNext;
        lv = lvNext;
        drive = driveNext;
        if constexpr (stepping == Stepping::bySample)
            hn::Store (hn::Load (d4, steppedNext), d4, steppedNow);
    }

    hn::Store (follower, d4, level);
    hn::Store (s1, d4, stage1);
    hn::Store (s2, d4, stage2);
    hn::Store (vdc, d4, dc);
    HWY_ALIGN float lastLanes[16];
    hn::Store (vlast, dw, lastLanes);
    hn::Store (hn::Load (d4, lastLanes), d4, last);
    for (int j = 0; j < count; ++j)
    {
        auto& valve = *valves[j];
        valve.level = level[j];
        valve.stage1 = stage1[j];
        valve.stage2 = stage2[j];
        valve.dcLevel = dc[j];
        valve.lastInput = last[j];
    }
}

HWY_INLINE void runValvesOver (Valve* const* valves, int count, ValveRun& run, int samples, float sampleRate) noexcept
{
 #if ORVO_VALVE_OPERATING_STEPS
    // A group whose inputs and levels are all within reach steps every sample (the margin
    // a little tighter than a sample's own, for the followers' roundings, so that every
    // sample would step on its own too); any other group decides sample by sample, the
    // same as a group of one sample would.
    const hn::FixedTag<float, 4> d4;
    const auto live = hn::FirstN (d4, (size_t) count);
    HWY_ALIGN float held[4] {};
    for (int j = 0; j < count; ++j)
        held[j] = std::max (std::abs (valves[j]->lastInput), std::abs (valves[j]->level));
    auto largest = hn::Load (d4, held);
    for (int m = 0; m < samples; ++m)
        largest = hn::Max (largest, hn::IfThenElseZero (live, hn::Abs (hn::LoadU (d4, run.x[m]))));
    if (hn::AllTrue (d4, steppingReaches (d4, largest, sampleRate, 0.89f)))
        runValvesOf<Stepping::always> (valves, count, run, samples, sampleRate);
    else
        runValvesOf<Stepping::bySample> (valves, count, run, samples, sampleRate);
 #else
    runValvesOf<Stepping::never> (valves, count, run, samples, sampleRate);
 #endif
}

#endif

// Up to four different valves for one sample each.
HWY_INLINE void runValves (ValveCall* calls, int count, const orvo::Controls& c, float sampleRate) noexcept
{
    count = count < ValveRun::maxValves ? count : ValveRun::maxValves;
    ValveRun run;
    Valve* valves[ValveRun::maxValves];
    for (int j = 0; j < count; ++j)
    {
        valves[j] = calls[j].valve;
        run.x[0][j] = calls[j].x;
        run.drive[0][j] = calls[j].drive;
    }
    run.bias[0] = c.bias;
    run.warmth[0] = c.warmth;
    run.tubeMix[0] = c.tubeMix;
    run.trim[0] = c.trim;
    runValvesOver (valves, count, run, 1, sampleRate);
    for (int j = 0; j < count; ++j)
        calls[j].result = run.result[0][j];
}

} // namespace HWY_NAMESPACE
} // namespace meldra
HWY_AFTER_NAMESPACE();

#ifdef ORVO_VALVE_INTERLEAVED
 #pragma GCC pop_options
 #undef ORVO_VALVE_INTERLEAVED
#endif
#ifdef ORVO_VALVE_GROUP
 #undef ORVO_VALVE_GROUP
#endif
#ifdef ORVO_VALVE_OPERATING_STEPS
 #undef ORVO_VALVE_OPERATING_STEPS
#endif

#endif
