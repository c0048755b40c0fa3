// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// sin of float arguments, taken in double lanes and rounded once, so within an ulp of the
// correctly rounded value, as the library's is.

#if defined (ORVO_ENGINE_SINE_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_SINE_LANES_INL_H_
  #undef ORVO_ENGINE_SINE_LANES_INL_H_
 #else
  #define ORVO_ENGINE_SINE_LANES_INL_H_
 #endif

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// values: an aligned array of sineLanes floats; the first count of them (rounded up to
// whole vectors) are replaced by their sines.
constexpr int sineLanes = 24;
HWY_INLINE void sinesOf (float* values, int count = sineLanes) noexcept
{
    const hn::CappedTag<double, 8> dd;
    const hn::Rebind<float, decltype (dd)> df;
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (dd))
        hn::Store (hn::DemoteTo (df, hn::Sin (dd, hn::PromoteTo (dd, hn::Load (df, values + i)))), df, values + i);
}
// The sines of three values, kept in registers: a vector loaded right after its lanes were
// stored one by one would wait for the stores. The same lanes as sinesOf, so the same results.
HWY_INLINE void sinesOfThree (float& a, float& b, float& c) noexcept
{
 #if HWY_TARGET == HWY_SCALAR
    HWY_ALIGN float values[sineLanes] { a, b, c };
    sinesOf (values, 3);
    a = values[0];
    b = values[1];
    c = values[2];
 #else
    const hn::FixedTag<float, 4> df;
    const auto v = hn::InterleaveLower (df, hn::InterleaveLower (df, hn::Set (df, a), hn::Set (df, c)),
                                        hn::InterleaveLower (df, hn::Set (df, b), hn::Zero (df)));
  #if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    const hn::FixedTag<double, 4> dd;
    const auto sines = hn::DemoteTo (df, hn::Sin (dd, hn::PromoteTo (dd, v)));
  #else
    const hn::FixedTag<double, 2> dd;
    const hn::FixedTag<float, 2> dh;
    const auto sines = hn::Combine (df, hn::DemoteTo (dh, hn::Sin (dd, hn::PromoteTo (dd, hn::UpperHalf (dh, v)))),
                                    hn::DemoteTo (dh, hn::Sin (dd, hn::PromoteTo (dd, hn::LowerHalf (dh, v)))));
  #endif
    a = hn::ExtractLane (sines, 0);
    b = hn::ExtractLane (sines, 1);
    c = hn::ExtractLane (sines, 2);
 #endif
}
} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
