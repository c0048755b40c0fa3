// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// sin of float arguments, taken in double lanes and rounded once, within an ulp of the
// correctly rounded value, as the library's is.

#if defined (ORVO_ENGINE_SINE_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_SINE_LANES_INL_H_
  #undef ORVO_ENGINE_SINE_LANES_INL_H_
 #else
  #define ORVO_ENGINE_SINE_LANES_INL_H_
 #endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// sin of doubles of moderate size (the engine's arguments lie in 0 .. 4 pi): x less the
// nearest multiple q of pi (in two parts, each subtraction fused: for q this small, r keeps
// its relative precision), then
// r + r^3 S (r^2) on |r| <= pi / 2, S of degree 4 (to r^11), minimax for the relative error:
// within 1.1e-10 of sin r, so the float it rounds to is the correctly rounded one but where
// sin lies that close to halfway between two floats, and within one ulp there; odd q flips
// the sign. (Degree 3, within 2.6e-8, is off by an ulp often enough to move the ensemble's
// read positions measurably.)
template <class D, class V>
HWY_INLINE V sinOfDoubles (D d, V x) noexcept
{
    const hn::RebindToUnsigned<D> du;
    // Adding 1.5 * 2^52 rounds x / pi to an integer q held in the low mantissa bits.
    const auto shifter = hn::Set (d, 6755399441055744.0);
    const auto t = hn::MulAdd (x, hn::Set (d, 0.31830988618379067154), shifter);
    const auto q = hn::Sub (t, shifter);
    auto r = hn::NegMulAdd (q, hn::Set (d, 3.141592653589793116), x);
    r = hn::NegMulAdd (q, hn::Set (d, 1.2246467991473531772e-16), r);

    const auto r2 = hn::Mul (r, r);
    auto p = hn::Set (d, -2.4074838296000557e-08);
    p = hn::MulAdd (p, r2, hn::Set (d, 2.7536198458654501e-06));
    p = hn::MulAdd (p, r2, hn::Set (d, -0.00019841082451787747));
    p = hn::MulAdd (p, r2, hn::Set (d, 0.0083333327483125948));
    p = hn::MulAdd (p, r2, hn::Set (d, -0.16666666663721522));
    const auto sine = hn::MulAdd (hn::Mul (r, r2), p, r);
    return hn::Xor (sine, hn::BitCast (d, hn::ShiftLeft<63> (hn::BitCast (du, t))));
}

// values: an aligned array of sineLanes floats; the first count of them (rounded up to
// whole vectors, which the array must hold) are replaced by their sines.
constexpr int sineLanes = 24;
HWY_INLINE void sinesOf (float* values, int count = sineLanes) noexcept
{
    const hn::CappedTag<double, 8> dd;
    const hn::Rebind<float, decltype (dd)> df;
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (dd))
        hn::Store (hn::DemoteTo (df, sinOfDoubles (dd, hn::PromoteTo (dd, hn::Load (df, values + i)))), df, values + i);
}
} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
