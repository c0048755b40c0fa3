// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// x divided by a constant, to the bit of the division: where the target fuses multiply-adds,
// from the divisor's reciprocal with one correction, which keeps the lanes off the divider.

#if defined (ORVO_ENGINE_QUOTIENT_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_QUOTIENT_LANES_INL_H_
  #undef ORVO_ENGINE_QUOTIENT_LANES_INL_H_
 #else
  #define ORVO_ENGINE_QUOTIENT_LANES_INL_H_
 #endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// The divisors quotientBy is checked for, every float mantissa (EngineVectorMath tests).
enum class Divisor { six = 6, thousand = 1000 };

// x / divisor, rounded as the division rounds it. With a fused multiply-add: q = x z (z the
// rounded reciprocal) is within an ulp of x / divisor, q divisor - x is then exact, and
// q - (q divisor - x) z rounds to the correctly rounded quotient wherever that quotient is a
// normal float; a subnormal one may differ in its last bit (none reaches the plug-in, which
// flushes them to zero).
template <Divisor divisor, class D, class V>
HWY_INLINE V quotientBy (D d, V x) noexcept
{
    constexpr float y = (float) divisor;
 #if HWY_NATIVE_FMA && HWY_TARGET != HWY_SCALAR
    const auto z = hn::Set (d, 1.0f / y);
    const auto q = hn::Mul (x, z);
    // q - (q divisor - x) z, not q + (x - q divisor) z: the same value, and -0 keeps its sign.
    return hn::NegMulAdd (hn::MulSub (q, hn::Set (d, y), x), z, q);
 #else
    return hn::Div (x, hn::Set (d, y));
 #endif
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
