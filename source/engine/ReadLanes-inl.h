// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// a line's interpolated reads for a run of samples, one sample per lane. The positions are
// formed as BbdLine::readFrom forms them, operation for operation, ahead of the reads; the
// reads gather the two slots of each lane, so every value is readFrom's to the bit.

#if defined (ORVO_ENGINE_READ_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_READ_LANES_INL_H_
  #undef ORVO_ENGINE_READ_LANES_INL_H_
 #else
  #define ORVO_ENGINE_READ_LANES_INL_H_
 #endif

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Where a vector of reads takes its two slots, and the weight of the second.
template <typename Int, typename Float>
struct Slots
{
    Int* low;
    Int* high;
    Float* fraction;
};
using ReadSlots = Slots<const int32_t, const float>;
using SlotsOut = Slots<int32_t, float>;

// The positions of reads at distance d from write positions at, on a store of length
// samples, stored from slots; gives each read's distance as the read clamps it (1 .. L-2,
// NaN reads the newest sample).
template <class D>
HWY_INLINE hn::Vec<D> readPositions (D d, int length, hn::Vec<D> distance, hn::Vec<hn::RebindToSigned<D>> at,
                                     const SlotsOut& slots) noexcept
{
    const hn::RebindToSigned<D> di;
    const auto one = hn::Set (d, 1.0f);
    const auto r = hn::IfThenElse (hn::Ge (distance, one), hn::Min (distance, hn::Set (d, (float) (length - 2))), one);

    // Whole slots and weight from the distance apart, so the ring position never rounds them.
    const auto whole = hn::Ceil (r);
    const auto lengthI = hn::Set (di, length);
    auto i = hn::Sub (at, hn::ConvertTo (di, whole));
    i = hn::IfThenElse (hn::Lt (i, hn::Zero (di)), hn::Add (i, lengthI), i);
    const auto next = hn::Add (i, hn::Set (di, 1));
    hn::StoreU (i, di, slots.low);
    hn::StoreU (hn::IfThenElseZero (hn::Lt (next, lengthI), next), di, slots.high);
    hn::StoreU (hn::Sub (whole, r), d, slots.fraction);
    return r;
}

// The reads at the slots a vector of positions gave.
template <class D>
HWY_INLINE hn::Vec<D> readsAt (D d, const float* store, const ReadSlots& slots) noexcept
{
    const hn::RebindToSigned<D> di;
    const auto a = hn::GatherIndex (d, store, hn::LoadU (di, slots.low));
    const auto b = hn::GatherIndex (d, store, hn::LoadU (di, slots.high));
    return hn::Add (a, hn::Mul (hn::Sub (b, a), hn::LoadU (d, slots.fraction)));
}

// The "Ensemble" tap bank of a vector of samples: each of the six taps' reads divided by 6
// and added in tap order, as tapBankAt adds them. taps: the six taps' slots.
template <class D>
HWY_INLINE hn::Vec<D> tapBanksAt (D d, const float* store, const ReadSlots (&taps)[6]) noexcept
{
    auto sum = hn::Zero (d);
    for (const auto& slots : taps)
        sum = hn::Add (sum, hn::Div (readsAt (d, store, slots), hn::Set (d, 6.0f)));
    return sum;
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
