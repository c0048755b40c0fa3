// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// the "Ensemble" tap bank's six interpolated reads side by side in vector lanes, each
// formed as BbdLine::readAt forms it, so the bank's sum is tapBankAt's to the bit.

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

// BbdLine::readAt's clamp, position and weight for each lane's read distance, operation
// for operation. Each read interpolates between two neighbouring slots, loaded together
// from start; the last slot's neighbour is the first, so its pair starts one sooner and
// its lanes are marked in last.
template <class D>
struct TapPositions
{
    hn::Vec<D> f;
    hn::Vec<hn::RebindToSigned<D>> start;
    hn::Mask<D> last;
};

template <class D>
HWY_INLINE TapPositions<D> tapPositions (D d, int length, hn::Vec<D> distance, int at) noexcept
{
    const hn::RebindToSigned<D> di;
    const auto one = hn::Set (d, 1.0f);

    // NaN fails the comparison and reads the newest sample.
    const auto r = hn::IfThenElse (hn::Ge (distance, one), hn::Min (distance, hn::Set (d, (float) (length - 2))), one);
    auto pos = hn::Sub (hn::Set (d, (float) at), r);
    pos = hn::IfThenElse (hn::Lt (pos, hn::Zero (d)), hn::Add (pos, hn::Set (d, (float) length)), pos);

    const auto lengthI = hn::Set (di, length);
    auto i = hn::ConvertTo (di, pos);   // pos >= 0: truncation is the cast's
    i = hn::IfThenElse (hn::Lt (i, lengthI), i, hn::Sub (i, lengthI));
    return { hn::Sub (pos, hn::Floor (pos)), hn::Min (i, hn::Set (di, length - 2)),
             hn::RebindMask (d, hn::Eq (i, hn::Set (di, length - 1))) };
}

// Slots i and i + 1 of tap t, as two lanes.
HWY_INLINE hn::Vec<hn::FixedTag<float, 2>> slotPair (const float* store, const int32_t* start, int t) noexcept
{
    return hn::LoadU (hn::FixedTag<float, 2>(), store + start[t]);
}

// The interpolation, given each lane's pair split into its even (first) and odd slots,
// and the division by 6.
template <class D>
HWY_INLINE hn::Vec<D> sixthsOfReads (D d, const float* store, const TapPositions<D>& p, hn::Vec<D> even, hn::Vec<D> odd) noexcept
{
    const auto a = hn::IfThenElse (p.last, odd, even);
    const auto b = hn::IfThenElse (p.last, hn::Set (d, store[0]), odd);
    return hn::Div (hn::Add (a, hn::Mul (hn::Sub (b, a), p.f)), hn::Set (d, 6.0f));
}

#endif

// tapBankAt in lanes: the six reads together, then each divided by 6 and added in tap
// order as tapBankAt adds them. Each read's two slots come in one 64-bit load: measured
// on AVX2 and AVX-512, two eight-lane gathers per bank cost more than six pair loads.
HWY_INLINE float tapBankLanesAt (const float* store, int length, const float* delays, int at) noexcept   // delays: the six
{
 #if HWY_TARGET == HWY_SCALAR
    return tapBankIn (store, length, delays, at);
 #else
    // Taps 0 .. 3, and taps 4 and 5 with two idle lanes that read at distance 0 (clamped to 1).
    const hn::FixedTag<float, 4> d4;
    const hn::FixedTag<float, 2> d2;
    const auto low = hn::LoadU (d4, delays);
    const auto high = hn::ZeroExtendVector (d4, hn::LoadU (d2, delays + 4));

    HWY_ALIGN int32_t start[8];
    HWY_ALIGN float parts[8];
  #if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX2
    const hn::FixedTag<float, 8> d8;
    const auto p = tapPositions (d8, length, hn::Combine (d8, high, low), at);
    hn::Store (p.start, hn::RebindToSigned<decltype (d8)>(), start);
    const auto pairs0123 = hn::Combine (d8, hn::Combine (d4, slotPair (store, start, 3), slotPair (store, start, 2)),
                                        hn::Combine (d4, slotPair (store, start, 1), slotPair (store, start, 0)));
    const auto pairs45 = hn::ZeroExtendVector (d8, hn::Combine (d4, slotPair (store, start, 5), slotPair (store, start, 4)));
    hn::Store (sixthsOfReads (d8, store, p, hn::ConcatEven (d8, pairs45, pairs0123), hn::ConcatOdd (d8, pairs45, pairs0123)),
               d8, parts);
  #else
    const hn::RebindToSigned<decltype (d4)> di4;
    const auto p0 = tapPositions (d4, length, low, at), p1 = tapPositions (d4, length, high, at);
    hn::Store (p0.start, di4, start);
    hn::Store (p1.start, di4, start + 4);
    const auto pairs01 = hn::Combine (d4, slotPair (store, start, 1), slotPair (store, start, 0));
    const auto pairs23 = hn::Combine (d4, slotPair (store, start, 3), slotPair (store, start, 2));
    const auto pairs45 = hn::Combine (d4, slotPair (store, start, 5), slotPair (store, start, 4));
    hn::Store (sixthsOfReads (d4, store, p0, hn::ConcatEven (d4, pairs23, pairs01), hn::ConcatOdd (d4, pairs23, pairs01)),
               d4, parts);
    const auto none = hn::Zero (d4);
    hn::Store (sixthsOfReads (d4, store, p1, hn::ConcatEven (d4, none, pairs45), hn::ConcatOdd (d4, none, pairs45)),
               d4, parts + 4);
  #endif

    float sum = 0.0f;
    for (int t = 0; t < 6; ++t)
        sum += parts[t];
    return sum;
 #endif
}

HWY_INLINE float tapBankLanesAt (const BbdLine& line, const float* delays, int at) noexcept
{
    return tapBankLanesAt (line.store.data(), (int) line.store.size(), delays, at);
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
