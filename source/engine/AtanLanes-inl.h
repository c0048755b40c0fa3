// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// the valve shaper's arctangent in vector lanes.

#if defined (ORVO_ENGINE_ATAN_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_ATAN_LANES_INL_H_
  #undef ORVO_ENGINE_ATAN_LANES_INL_H_
 #else
  #define ORVO_ENGINE_ATAN_LANES_INL_H_
 #endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// atan (x) for any float x: with t = min (|x|, 1) / max (|x|, 1), atan |x| is atan t, or
// pi / 2 - atan t beyond 1; atan t = t + t^3 P (t^2) on 0 <= t <= 1, P of degree 7, minimax
// for the relative error of P (1.7 ulps of atan t with the coefficients rounded to floats).
// No lower degree holds a few ulps at t = 1. Horner's rule: the fewest operations, and the
// valve's pipeline has other samples' work to fill the latency. +-inf gives +-pi / 2.
template <class D, class V>
HWY_INLINE V atanOf (D d, V x) noexcept
{
    const auto one = hn::Set (d, 1.0f);
    const auto ax = hn::Abs (x);
    const auto t = hn::Div (hn::Min (ax, one), hn::Max (ax, one));
    const auto z = hn::Mul (t, t);
    auto p = hn::Set (d, 3.923747689e-03f);
    p = hn::MulAdd (p, z, hn::Set (d, -2.022920735e-02f));
    p = hn::MulAdd (p, z, hn::Set (d, 4.919759184e-02f));
    p = hn::MulAdd (p, z, hn::Set (d, -8.029408753e-02f));
    p = hn::MulAdd (p, z, hn::Set (d, 1.087284759e-01f));
    p = hn::MulAdd (p, z, hn::Set (d, -1.425826699e-01f));
    p = hn::MulAdd (p, z, hn::Set (d, 1.999876052e-01f));
    p = hn::MulAdd (p, z, hn::Set (d, -3.333332539e-01f));
    const auto y = hn::MulAdd (hn::Mul (t, z), p, t);
    const auto folded = hn::IfThenElse (hn::Gt (ax, one), hn::Sub (hn::Set (d, 1.57079632679489661923f), y), y);
    return hn::CopySignToAbs (folded, x);
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
