// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// the valve's tanh (x + a) - tanh (a) in vector lanes, from one exponential of each argument
// and one division instead of two tanh with a division each.

#if defined (ORVO_ENGINE_TANH_DIFFERENCE_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_TANH_DIFFERENCE_INL_H_
  #undef ORVO_ENGINE_TANH_DIFFERENCE_INL_H_
 #else
  #define ORVO_ENGINE_TANH_DIFFERENCE_INL_H_
 #endif

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// e^y as 2^k (1 + p), for |y| <= 40: k = y / ln 2 rounded to nearest, p = e^r - 1 for the
// rest r = y - k ln 2, |r| <= ln 2 / 2. Gives 2^k, and p in p (vectors of some targets
// can't be members of a structure that would hold both).
template <class D, class V>
HWY_INLINE V expParts (D d, V y, V& p) noexcept
{
    const hn::RebindToSigned<D> di;

    // Adding 1.5 * 2^23 + 127 rounds y / ln 2 to an integer k and holds k + 127, the biased
    // exponent of 2^k, in the low mantissa bits.
    const auto shifter = hn::Set (d, 12582912.0f + 127.0f);
    const auto t = hn::MulAdd (y, hn::Set (d, 1.44269504088896341f), shifter);
    const auto k = hn::Sub (t, shifter);
    // ln 2 in two parts, the first with enough trailing zeros that k times it is exact.
    auto r = hn::NegMulAdd (k, hn::Set (d, 0.693145751953125f), y);
    r = hn::NegMulAdd (k, hn::Set (d, 1.428606765330187045e-6f), r);

    // e^r - 1 = r + r^2 c (r): c of degree 4, minimax for the relative error of c on
    // |r| <= 0.3467, within 0.4 ulp of e^r - 1 with the coefficients rounded to floats.
    auto c = hn::Set (d, 1.390129444e-3f);
    c = hn::MulAdd (c, r, hn::Set (d, 8.363162167e-3f));
    c = hn::MulAdd (c, r, hn::Set (d, 4.166685417e-2f));
    c = hn::MulAdd (c, r, hn::Set (d, 1.666657776e-1f));
    c = hn::MulAdd (c, r, hn::Set (d, 0.5f));
    p = hn::MulAdd (c, hn::Mul (r, r), r);

    // 2^k: the low 9 bits of t are k + 127 (1.5 * 2^23 has none set below bit 22), shifted
    // into the exponent field; |k| <= 58 keeps it a normal number.
    return hn::BitCast (d, hn::ShiftLeft<23> (hn::BitCast (di, t)));
}

// The operating point a clamped to +-10, where tanh (a) is +-1 in single precision.
template <class D, class V>
HWY_INLINE V clampedOperatingPoint (D d, V a) noexcept
{
    return hn::Max (hn::Min (a, hn::Set (d, 10.0f)), hn::Set (d, -10.0f));
}

// A = e^(2 aIn) for a clamped operating point aIn.
template <class D, class V>
HWY_INLINE V operatingExp (D d, V aIn) noexcept
{
    V aP;
    const auto aScale = expParts (d, hn::Add (aIn, aIn), aP);
    return hn::MulAdd (aScale, aP, aScale);
}

// The largest step 2 (aIn - aInBefore) operatingExpAfter takes: e^y - (1 + y + y^2 / 2 +
// y^3 / 6) is below y^4 / 24, under 2^-28 of e^y there.
constexpr float maxOperatingStep = 1.0f / 64.0f;

// A sub-step's A = e^(2 aIn) from the one before, A' = e^(2 aInBefore): A' e^y for the
// step y = 2 (aIn - aInBefore), |y| <= maxOperatingStep. The difference of two nearby
// floats is exact, so a run of steps adds up to the whole change; each step rounds A by
// about an ulp.
template <class D, class V>
HWY_INLINE V operatingExpAfter (D d, V before, V aInBefore, V aIn) noexcept
{
    const auto step = hn::Sub (aIn, aInBefore);
    const auto y = hn::Add (step, step);
    auto c = hn::MulAdd (y, hn::Set (d, 1.0f / 6.0f), hn::Set (d, 0.5f));
    c = hn::MulAdd (c, y, hn::Set (d, 1.0f));
    return hn::MulAdd (hn::Mul (before, c), y, before);
}

// tanh (x + a) - tanh (a) = 2 A E / ((A + 1) (A B + 1)) with A = e^(2a), B = e^(2x) and
// E = B - 1 taken as 2^k p + (2^k - 1): no cancellation between two tanh, so within a few
// ulps of the difference itself, and exactly 0 for x = 0. The denominator is a product of
// sums of positive terms, never 0.
// Beyond |a| = 10 tanh (a) is +-1 in single precision: a is clamped there (aIn) and x
// (unless 0) moved by as much, which keeps x + a; beyond |x| = 20 (after the move) both
// tanh are saturated. So no exponent exceeds 40 and nothing overflows, whatever the
// arguments. big is A = e^(2 aIn), from operatingExp or a run of operatingExpAfter.
template <class D, class V>
HWY_INLINE V tanhDifferenceAt (D d, V x, V a, V aIn, V big) noexcept
{
    // The limits' negatives as constants of their own, not negated on every call; x = 0
    // kept as it is rather than plus a zero: the same value (+-0 give the same result) in
    // one masked addition.
    const auto one = hn::Set (d, 1.0f);
    const auto moved = hn::IfThenElse (hn::Eq (x, hn::Zero (d)), x, hn::Add (x, hn::Sub (a, aIn)));
    const auto xIn = hn::Max (hn::Min (moved, hn::Set (d, 20.0f)), hn::Set (d, -20.0f));
    V xP;
    const auto xScale = expParts (d, hn::Add (xIn, xIn), xP);
    const auto e = hn::MulAdd (xScale, xP, hn::Sub (xScale, one));
    const auto b = hn::MulAdd (xScale, xP, xScale);
    // 2 A E / ((A + 1) (A B + 1)) as A E / ((A + 1) / 2 (A B + 1)): halving is exact on
    // both sides, so the quotient is the same, and the halving rides in a fused step.
    const auto half = hn::Set (d, 0.5f);
    return hn::Div (hn::Mul (big, e), hn::Mul (hn::MulAdd (big, half, half), hn::MulAdd (big, b, one)));
}

template <class D, class V>
HWY_INLINE V tanhDifference (D d, V x, V a) noexcept
{
    const auto aIn = clampedOperatingPoint (d, a);
    return tanhDifferenceAt (d, x, a, aIn, operatingExp (d, aIn));
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
