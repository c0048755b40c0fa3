// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// the "Ensemble" tap bank's six interpolated reads side by side in vector lanes.

#if defined (ORVO_ENGINE_TAP_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_TAP_LANES_INL_H_
  #undef ORVO_ENGINE_TAP_LANES_INL_H_
 #else
  #define ORVO_ENGINE_TAP_LANES_INL_H_
 #endif

#include "BbdLine.h"
#include "Routing.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR

// BbdLine::readAt for each lane's read distance: the same clamp, wrap, indices and
// interpolation, operation for operation, so each lane holds what readAt gives.
template <class D>
HWY_INLINE hn::Vec<D> readsAt (D d, const float* store, int length, hn::Vec<D> distance, int at) noexcept
{
    const hn::RebindToSigned<D> di;
    const auto one = hn::Set (d, 1.0f);
    const auto lengthF = hn::Set (d, (float) length);

    // NaN fails the comparison and reads the newest sample.
    const auto r = hn::IfThenElse (hn::Ge (distance, one), hn::Min (distance, hn::Set (d, (float) (length - 2))), one);
    auto pos = hn::Sub (hn::Set (d, (float) at), r);
    pos = hn::IfThenElse (hn::Lt (pos, hn::Zero (d)), hn::Add (pos, lengthF), pos);

    const auto lengthI = hn::Set (di, length);
    auto i = hn::ConvertTo (di, pos);   // pos >= 0: truncation is the cast's
    i = hn::IfThenElse (hn::Lt (i, lengthI), i, hn::Sub (i, lengthI));
    const auto next = hn::Add (i, hn::Set (di, 1));
    const auto j = hn::IfThenElseZero (hn::Lt (next, lengthI), next);
    const auto f = hn::Sub (pos, hn::Floor (pos));

    const auto a = hn::GatherIndex (d, store, i);
    const auto b = hn::GatherIndex (d, store, j);
    return hn::Add (a, hn::Mul (hn::Sub (b, a), f));
}

#endif

// tapBankAt in lanes: the six reads together, then each divided by 6 and added in tap
// order as tapBankAt adds them, so the result is the same to the bit.
HWY_INLINE float tapBankLanesAt (const BbdLine& line, const float (&delays)[6], int at) noexcept
{
 #if HWY_TARGET == HWY_SCALAR
    return tapBankAt (line, delays, at);
 #else
    const float* store = line.store.data();
    const int length = (int) line.store.size();

    // Taps 0 .. 3, and taps 4 and 5 with two idle lanes that read at distance 0 (clamped to 1).
    const hn::FixedTag<float, 4> d4;
    const hn::FixedTag<float, 2> d2;
    const auto low = hn::LoadU (d4, delays);
    const auto high = hn::ZeroExtendVector (d4, hn::LoadU (d2, delays + 4));

    HWY_ALIGN float parts[8];
  #if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    const hn::FixedTag<float, 8> d8;
    hn::Store (hn::Div (readsAt (d8, store, length, hn::Combine (d8, high, low), at), hn::Set (d8, 6.0f)), d8, parts);
  #else
    const auto sixth = hn::Set (d4, 6.0f);
    hn::Store (hn::Div (readsAt (d4, store, length, low, at), sixth), d4, parts);
    hn::Store (hn::Div (readsAt (d4, store, length, high, at), sixth), d4, parts + 4);
  #endif

    float sum = 0.0f;
    for (int t = 0; t < 6; ++t)
        sum += parts[t];
    return sum;
 #endif
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
