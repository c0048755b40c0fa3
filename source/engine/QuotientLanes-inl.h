// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// x divided by a constant, to the bit of the division: on AVX2, from the divisor's reciprocal
// with one fused correction, which keeps most lanes off the divider (AVX-512's division of
// sixteen lanes costs less than the correction; other targets divide).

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

// x / divisor, rounded as the division rounds it. With the fused multiply-add: q = x z (z the
// rounded reciprocal) is within an ulp of x / divisor, q divisor - x is then exact, and
// q - (q divisor - x) z rounds to the correctly rounded quotient wherever that quotient is a
// normal float, and where q divisor - x is too: with denormals flushed to zero (as the
// plug-in runs) a subnormal one would leave q uncorrected. A vector with a quotient below
// 2^-100 (a zero, or a tail fading out), where that can happen, takes the division.
template <Divisor divisor, class D, class V>
HWY_INLINE V quotientBy (D d, V x) noexcept
{
    constexpr float y = (float) divisor;
 #if HWY_ARCH_X86 && HWY_TARGET == HWY_AVX2
    const auto z = hn::Set (d, 1.0f / y);
    const auto q = hn::Mul (x, z);
    if (HWY_LIKELY (hn::AllFalse (d, hn::Lt (hn::Abs (q), hn::Set (d, 0x1.0p-100f)))))
        // q - (q divisor - x) z, not q + (x - q divisor) z: the same value, and -0 keeps its sign.
        return hn::NegMulAdd (hn::MulSub (q, hn::Set (d, y), x), z, q);
 #endif
    return hn::Div (x, hn::Set (d, y));
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
