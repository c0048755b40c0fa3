/*
 * Computes elementwise tanh, atan, exp, sine, quotient and delay-tap results over whole float
 * arrays with Highway vectors. foreach_target.h includes the path named here once for each further
 * SIMD target, so the code inside HWY_NAMESPACE is compiled several times, while the HWY_ONCE part
 * at the end is compiled once. There the exported tables gather the per-target versions, and each
 * public function forwards its arguments to the version chosen at run time for the processor. The
 * static functions keep no state between calls; they load a block, call the lane function from an
 * -inl.h header, and store the block.
 */
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VectorMath.cpp"
#include <hwy/foreach_target.h>

#include "VectorMath.h"
#include "BbdLine.h"
#include "AtanLanes-inl.h"
#include "SineLanes-inl.h"
#include "QuotientLanes-inl.h"
#include "ReadLanes-inl.h"
#include "TanhDifference-inl.h"
#include "TwoPi.h"

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <algorithm>

// The per-target functions must lie between this and HWY_AFTER_NAMESPACE, which switch the
// target's instruction set on and off for the compiler.
HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// f of one or two arrays' elements, the second argument only if there is a second array.
template <class Function>
HWY_INLINE void overArrays (const float* in, const float* in2, float* out, size_t count, Function f)
{
    // Without a second array the first is loaded twice, so f has one signature for both cases and
    // the unary lambdas ignore their last argument. Both loads come before the store, so out may
    // be the same array as an input, but not a shifted overlap of it.
    const auto at = [&] (auto d, size_t i) { return f (d, hn::LoadU (d, in + i), hn::LoadU (d, (in2 != nullptr ? in2 : in) + i)); };
    const hn::ScalableTag<float> d;
    const size_t n = hn::Lanes (d);
    size_t i = 0;
    // Whole vectors only, so nothing past count is read or written: with 8 lanes and count 10, one
    // vector covers 0 to 7 and the loop below takes 8 and 9 singly.
    for (; i + n <= count; i += n)
        hn::StoreU (at (d, i), d, out + i);
    // The tail one lane at a time.
    const hn::CappedTag<float, 1> d1;
    for (; i < count; ++i)
        hn::StoreU (at (d1, i), d1, out + i);
}

// Not noexcept: the dispatch table takes plain function types.
static void tanhArray (const float* in, float* out, size_t count)
{
    overArrays (in, nullptr, out, count, [] (auto d, auto v, auto) { return hn::Tanh (d, v); });
}

static void expArray (const float* in, float* out, size_t count)
{
    overArrays (in, nullptr, out, count, [] (auto d, auto v, auto) { return hn::Exp (d, v); });
}

static void atanArray (const float* in, float* out, size_t count)
{
    overArrays (in, nullptr, out, count, [] (auto d, auto v, auto) { return atanOf (d, v); });
}

static void tanhDifferenceArray (const float* x, const float* a, float* out, size_t count)
{
    overArrays (x, a, out, count, [] (auto d, auto vx, auto va) { return tanhDifference (d, vx, va); });
}

static void steppedOperatingExpArray (const float* before, const float* a, float* out, size_t count)
{
    overArrays (before, a, out, count, [] (auto d, auto vBefore, auto va) {
        // The step needs the exponential and the point it was taken at to agree, so the same
        // clamped value goes into both operatingExp and operatingExpAfter.
        const auto inBefore = clampedOperatingPoint (d, vBefore);
        return operatingExpAfter (d, operatingExp (d, inBefore), inBefore, clampedOperatingPoint (d, va));
    });
}

template <class Sines>
HWY_INLINE void overSineLanes (const float* in, float* out, size_t count, Sines sines)
{
    // The sine functions work in place on a full block of sineLanes floats, so each block goes
    // through a local copy and the input stays untouched unless out is the same array.
    for (size_t i = 0; i < count; i += (size_t) sineLanes)
    {
        // Zeros fill the lanes past n in a short last block, so the sines never run on
        // indeterminate values; only n results are copied back.
        HWY_ALIGN float lanes[sineLanes] {};
        const size_t n = std::min (count - i, (size_t) sineLanes);
        std::copy (in + i, in + i + n, lanes);
        sines (lanes);
        std::copy (lanes, lanes + n, out + i);
    }
}

static void sinArray (const float* in, float* out, size_t count)
{
    overSineLanes (in, out, count, [] (float* lanes) { sinesOf (lanes); });
}

static void closeSinArray (const float* in, float* out, size_t count)
{
    overSineLanes (in, out, count, [] (float* lanes) { closeSinesOf (lanes); });
}

// As the ensemble's taps turn their waves on x86 below AVX-512: the
// sines and cosines of the phases and of the offset in float lanes, then each sine turned.
static void turnedSinArray (const float* phases, float offset, float* out, size_t count)
{
    const hn::CappedTag<float, 16> d;
    // The second entry yields the offset's cosine through a sine, since sin (2 pi (0.25 - x)) =
    // cos (2 pi x). For offset 0.25 the arguments are pi/2 and 0, giving a sine of 1 and a cosine
    // of 0.
    HWY_ALIGN float turn[sineLanes] { twoPi * offset, twoPi * (0.25f - offset) };
    closeSinesOf (turn, 2);
    const auto so = hn::Set (d, turn[0]), co = hn::Set (d, turn[1]);
    for (size_t i = 0; i < count; i += (size_t) sineLanes)
    {
        HWY_ALIGN float f[sineLanes] {}, sines[sineLanes], cosines[sineLanes];
        const size_t n = std::min (count - i, (size_t) sineLanes);
        std::copy (phases + i, phases + i + n, f);
        // Turns one block of phases into two sets of sine arguments, one for the sines and one for
        // the cosines, so the same sine routine serves both.
        for (size_t m = 0; m < (size_t) sineLanes; m += hn::Lanes (d))
        {
            hn::Store (hn::Mul (hn::Set (d, twoPi), hn::Load (d, f + m)), d, sines + m);
            hn::Store (cosineArgument (d, hn::Load (d, f + m)), d, cosines + m);
        }
        closeSinesOf (sines);
        closeSinesOf (cosines);
        // The phases in f are no longer needed once both argument arrays are built, so f takes the
        // turned sines.
        for (size_t m = 0; m < (size_t) sineLanes; m += hn::Lanes (d))
            hn::Store (sineTurnedBy (hn::Load (d, sines + m), hn::Load (d, cosines + m), so, co), d, f + m);
        std::copy (f, f + n, out + i);
    }
}

static void quotientArray (int divisor, const float* in, float* out, size_t count)
{
    // The divisor is a template argument of quotientBy, so it is chosen once here, outside the
    // loop. Any value other than Divisor::six is divided as Divisor::thousand.
    if (divisor == (int) Divisor::six)
        overArrays (in, nullptr, out, count, [] (auto d, auto v, auto) { return quotientBy<Divisor::six> (d, v); });
    else
        overArrays (in, nullptr, out, count, [] (auto d, auto v, auto) { return quotientBy<Divisor::thousand> (d, v); });
}

static void tapBanks (const BbdLine& line, const float (*delays)[6], const int* at, float* out, size_t count)
{
    constexpr size_t maxLanes = 16;
 #if HWY_HAVE_SCALABLE
    const hn::CappedTag<float, maxLanes> d;   // a whole scalable vector may outgrow the arrays
 #else
    const hn::ScalableTag<float> d;
 #endif
    // Integer lanes of the same count as d, so that write position m lines up with distance m.
    const hn::RebindToSigned<decltype (d)> di;
    static_assert (hn::MaxLanes (d) <= maxLanes, "a vector of samples fits the arrays");
    const int length = (int) line.store.size();
    // One output sample per lane. With 4 lanes and count 10 the blocks hold 4, 4 and 2 samples,
    // and the last leaves two lanes idle.
    for (size_t i = 0; i < count; i += hn::Lanes (d))
    {
        // Idle lanes read at distance 0 from position 0.
        const size_t n = std::min (count - i, hn::Lanes (d));
        HWY_ALIGN int32_t ats[maxLanes] {}, low[6][maxLanes];
        HWY_ALIGN float distances[6][maxLanes] {}, fractions[6][maxLanes], banks[maxLanes];
        for (size_t m = 0; m < n; ++m)
        {
            // The input holds six distances per sample, but a vector holds one tap for many
            // samples, so the block is transposed: delays[i + m][t] goes to distances[t][m].
            ats[m] = at[i + m];
            for (int t = 0; t < 6; ++t)
                distances[t][m] = delays[i + m][t];
        }
        ReadSlots taps[6];
        for (int t = 0; t < 6; ++t)
        {
            // Fills low[t] and fractions[t] for one tap across all samples. The taps entries refer
            // to these arrays, so every tap must be filled before tapBanksAt reads them.
            readPositions (d, length, hn::Load (d, distances[t]), hn::Load (di, ats), SlotsOut { low[t], fractions[t] });
            taps[t] = { low[t], fractions[t] };
        }
        hn::Store (tapBanksAt (d, line.store.data(), length, taps), d, banks);
        std::copy (banks, banks + n, out + i);
    }
}
// offsets: up to 16, each reduced here below twice the lane count.
static size_t windowLookups (const float* window, int32_t* offsets, float* oneLookup, float* byHalves)
{
    const hn::ScalableTag<float> d;
    const size_t lanes = hn::Lanes (d);
    // Only the first lanes entries are reduced, and the caller's array is changed. With 4 lanes an
    // offset of 13 becomes 5, a slot in the window's second half. The remainder keeps its sign, so
    // offsets must not be negative.
    for (size_t i = 0; i < lanes; ++i)
        offsets[i] %= (int32_t) (2 * lanes);
 #if HWY_TARGET == HWY_SCALAR
    oneLookup[0] = byHalves[0] = window[offsets[0]];
 #else
    const auto picked = hn::LoadU (hn::RebindToSigned<decltype (d)>(), offsets);
    hn::StoreU (windowLanes (d, window, picked), d, oneLookup);
    // The two halves are loaded whole, so window must hold at least 2 * lanes floats whatever the
    // offsets are.
    hn::StoreU (windowLanesByHalves (d, hn::LoadU (d, window), hn::LoadU (d, window + lanes), picked), d, byHalves);
 #endif
    // The lane count depends on the target picked at run time; it tells the caller how many
    // entries of both outputs were written.
    return lanes;
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvo
{
// Each export builds a table of one function's per-target versions, which HWY_DYNAMIC_DISPATCH
// below looks up by name. A new array function needs its own entry here before its wrapper can
// call it.
HWY_EXPORT (tanhArray);
HWY_EXPORT (atanArray);
HWY_EXPORT (expArray);
HWY_EXPORT (sinArray);
HWY_EXPORT (closeSinArray);
HWY_EXPORT (turnedSinArray);
HWY_EXPORT (quotientArray);
HWY_EXPORT (tapBanks);
HWY_EXPORT (tanhDifferenceArray);
HWY_EXPORT (windowLookups);
HWY_EXPORT (steppedOperatingExpArray);

// The wrappers carry the noexcept that the table's plain function types lack, so an exception
// leaving one would end the program.
void vectorTanh (const float* in, float* out, size_t count) noexcept   { HWY_DYNAMIC_DISPATCH (tanhArray) (in, out, count); }
void vectorAtan (const float* in, float* out, size_t count) noexcept   { HWY_DYNAMIC_DISPATCH (atanArray) (in, out, count); }
void vectorExp (const float* in, float* out, size_t count) noexcept    { HWY_DYNAMIC_DISPATCH (expArray) (in, out, count); }
void vectorSin (const float* in, float* out, size_t count) noexcept    { HWY_DYNAMIC_DISPATCH (sinArray) (in, out, count); }
void vectorCloseSin (const float* in, float* out, size_t count) noexcept { HWY_DYNAMIC_DISPATCH (closeSinArray) (in, out, count); }
void vectorTurnedSin (const float* phases, float offset, float* out, size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (turnedSinArray) (phases, offset, out, count);
}

void vectorQuotients (int divisor, const float* in, float* out, size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (quotientArray) (divisor, in, out, count);
}

void vectorTapBanks (const BbdLine& line, const float (*delays)[6], const int* at, float* out, size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (tapBanks) (line, delays, at, out, count);
}

void vectorTanhDifference (const float* x, const float* a, float* out, size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (tanhDifferenceArray) (x, a, out, count);
}
void vectorSteppedOperatingExp (const float* before, const float* a, float* out, size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (steppedOperatingExpArray) (before, a, out, count);
}
size_t vectorWindowLanes (const float* window, int32_t* offsets, float* oneLookup, float* byHalves) noexcept
{
    return HWY_DYNAMIC_DISPATCH (windowLookups) (window, offsets, oneLookup, byHalves);
}
} // namespace orvo
#endif
