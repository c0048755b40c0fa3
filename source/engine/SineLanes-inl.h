// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// sin of float arguments: taken in double lanes and rounded once, within an ulp of the
// correctly rounded value, as the library's is; or in float lanes, within two ulp of it.

#if defined (ORVO_ENGINE_SINE_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_SINE_LANES_INL_H_
  #undef ORVO_ENGINE_SINE_LANES_INL_H_
 #else
  #define ORVO_ENGINE_SINE_LANES_INL_H_
 #endif

#include <hwy/highway.h>

#include <limits>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// sin r on |r| <= pi / 2: r + r^3 S (r^2), S of degree 4 (to r^11), minimax for the
// relative error, within 1.1e-10 of sin r.
template <class D, class V>
HWY_INLINE V sineNearZero (D d, V r) noexcept
{
    using T = hn::TFromD<D>;
    const auto r2 = hn::Mul (r, r);
    auto p = hn::Set (d, (T) -2.4074838296000557e-08);
    p = hn::MulAdd (p, r2, hn::Set (d, (T) 2.7536198458654501e-06));
    p = hn::MulAdd (p, r2, hn::Set (d, (T) -0.00019841082451787747));
    p = hn::MulAdd (p, r2, hn::Set (d, (T) 0.0083333327483125948));
    p = hn::MulAdd (p, r2, hn::Set (d, (T) -0.16666666663721522));
    return hn::MulAdd (hn::Mul (r, r2), p, r);
}

// Adding 1.5 * 2^(mantissa bits) rounds x / pi to an integer q held in the low mantissa bits
// of the sum t; x is then reduced by q pi, and odd q flips the sign of the reduced sine.
template <class T>
constexpr T quotientShift = (T) 1.5 / std::numeric_limits<T>::epsilon();

template <class D, class V>
HWY_INLINE V quotientByPi (D d, V x) noexcept
{
    return hn::MulAdd (x, hn::Set (d, (hn::TFromD<D>) 0.31830988618379067154), hn::Set (d, quotientShift<hn::TFromD<D>>));
}

template <class D, class V>
HWY_INLINE V signedByQuotient (D d, V sine, V t) noexcept
{
    const hn::RebindToUnsigned<D> du;
    return hn::Xor (sine, hn::BitCast (d, hn::ShiftLeft<sizeof (hn::TFromD<D>) * 8 - 1> (hn::BitCast (du, t))));
}

// sin x: x less the nearest multiple q of pi, pi taken as the sum of its parts (largest
// first, each one's product with q taken off in turn), then sineNearZero, its sign by q.
template <class D, class V, size_t parts>
HWY_INLINE V sinReducedBy (D d, V x, const hn::TFromD<D> (&piParts)[parts]) noexcept
{
    using T = hn::TFromD<D>;
    const auto t = quotientByPi (d, x);
    const auto q = hn::Sub (t, hn::Set (d, quotientShift<T>));
    auto r = x;
    for (const T part : piParts)
        r = hn::NegMulAdd (q, hn::Set (d, part), r);
    return signedByQuotient (d, sineNearZero (d, r), t);
}

// sin of doubles of moderate size (the engine's arguments lie in 0 .. 4 pi): x less the
// nearest multiple q of pi (in two parts, each subtraction fused: for q this small, r keeps
// its relative precision), then sineNearZero, so the float it rounds to is the correctly
// rounded one but where sin lies that close to halfway between two floats, and within one
// ulp there. (Degree 3, within 2.6e-8, is off by an ulp often enough to move the ensemble's
// read positions measurably.)
template <class D, class V>
HWY_INLINE V sinOfDoubles (D d, V x) noexcept
{
    static constexpr double piParts[] = { 3.141592653589793116, 1.2246467991473531772e-16 };
    return sinReducedBy (d, x, piParts);
}

// sin of floats in 0 .. 4 pi (the engine's arguments), in float lanes: x less the nearest
// multiple q of pi, pi taken in four parts of which the first three are short enough that
// q times each is exact without a fused multiply-add (q <= 4), so that r keeps its relative
// precision near each multiple; then sineNearZero, whose error lies far below a float's ulp.
// Within 2 ulp of the correctly rounded sine: the reduction's and the polynomial's roundings,
// each under an ulp.
template <class D, class V>
HWY_INLINE V sinOfFloats (D d, V x) noexcept
{
    static constexpr float piParts[] = { 3.140625f, 9.67502593994140625e-4f, 1.5099067240953445e-7f, 5.126688136514179e-12f };
    return sinReducedBy (d, x, piParts);
}

// values: an aligned array of sineLanes floats; the first count of them (rounded up to
// whole vectors, which the array must hold) are replaced by their sines.
constexpr int sineLanes = 32;
HWY_INLINE void sinesOf (float* values, int count = sineLanes) noexcept
{
    const hn::CappedTag<double, 8> dd;
    const hn::Rebind<float, decltype (dd)> df;
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (dd))
        hn::Store (hn::DemoteTo (df, sinOfDoubles (dd, hn::PromoteTo (dd, hn::Load (df, values + i)))), df, values + i);
}

// As sinesOf, in float lanes (the vector's own width, twice the doubles').
HWY_INLINE void closeSinesOf (float* values, int count = sineLanes) noexcept
{
    const hn::CappedTag<float, 16> d;
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
        hn::Store (sinOfFloats (d, hn::Load (d, values + i)), d, values + i);
}

// A sine one turn-fraction o on from f: sin 2 pi (f + o) from s = sin 2 pi f, c = cos 2 pi f,
// so = sin 2 pi o and co = cos 2 pi o. Off the exact value by a few of the inputs' roundings,
// under 5e-7: closer than a sine of the float sum f + o, whose own rounding moves it by up to
// 2 pi times half that sum's ulp.
template <class V>
HWY_INLINE V sineTurnedBy (V s, V c, V so, V co) noexcept
{
    return hn::MulAdd (s, co, hn::Mul (c, so));
}

// The argument whose sine is cos 2 pi f, f in 0 .. 1: 2 pi (1/4 - f), the difference exact
// but below f = 1/8, where cos is flat.
template <class D, class V>
HWY_INLINE V cosineArgument (D d, V f) noexcept
{
    return hn::Mul (hn::Set (d, (hn::TFromD<D>) 6.28318530717958647692), hn::Sub (hn::Set (d, (hn::TFromD<D>) 0.25), f));
}
} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
