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
} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
