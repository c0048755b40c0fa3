// Compiled once per SIMD target (included from files that go through hwy/foreach_target.h):
// a line's interpolated reads for a run of samples, one sample per lane. The positions are
// formed as BbdLine::readFrom forms them, operation for operation, ahead of the reads; the
// reads load the two slots of each lane, so every value is readFrom's to the bit.

#if defined (ORVO_ENGINE_READ_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_READ_LANES_INL_H_
  #undef ORVO_ENGINE_READ_LANES_INL_H_
 #else
  #define ORVO_ENGINE_READ_LANES_INL_H_
 #endif

#include "QuotientLanes-inl.h"

#include <hwy/highway.h>

#include <cstdint>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Where a vector of reads takes its first slot, and the weight of the second (the next
// slot, or slot 0 after the store's last).
template <typename Int, typename Float>
struct Slots
{
    Int* low;
    Float* fraction;
};
using ReadSlots = Slots<const int32_t, const float>;
using SlotsOut = Slots<int32_t, float>;

// whole (1 .. L - 2 slots) as an integer; on x86 without the library's fix-up for values
// beyond the integers' range, which a distance never reaches.
template <class D>
HWY_INLINE hn::Vec<hn::RebindToSigned<D>> slotsIn (D d, hn::Vec<D> whole) noexcept
{
    const hn::RebindToSigned<D> di;
 #if HWY_ARCH_X86 && HWY_TARGET <= HWY_SSSE3
    if constexpr (sizeof (whole.raw) == 16)
        return hn::Vec<decltype (di)> { _mm_cvttps_epi32 (whole.raw) };
  #if HWY_TARGET <= HWY_AVX2
    if constexpr (sizeof (whole.raw) == 32)
        return hn::Vec<decltype (di)> { _mm256_cvttps_epi32 (whole.raw) };
  #endif
  #if HWY_TARGET <= HWY_AVX3
    if constexpr (sizeof (whole.raw) == 64)
        return hn::Vec<decltype (di)> { _mm512_cvttps_epi32 (whole.raw) };
  #endif
 #endif
    return hn::ConvertTo (di, whole);
}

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
    auto i = hn::Sub (at, slotsIn (d, whole));
    i = hn::IfThenElse (hn::Lt (i, hn::Zero (di)), hn::Add (i, hn::Set (di, length)), i);
    hn::StoreU (i, di, slots.low);
    hn::StoreU (hn::Sub (whole, r), d, slots.fraction);
    return r;
}

#if HWY_TARGET != HWY_SCALAR
// Whether this version of the vector library has the two-table lookup on every target.
 #if HWY_MAJOR > 1 || HWY_MINOR >= 1
  #define ORVO_HAVE_TWO_TABLES 1
 #else
  #define ORVO_HAVE_TWO_TABLES 0
 #endif

// The lanes of the 2N store slots in first and second (N lanes each) that offsets pick,
// each offset below 2N, by a lookup in each half and a blend: the form for targets
// without a two-table lookup, and the check of the others.
template <class D>
HWY_INLINE hn::Vec<D> windowLanesByHalves (D d, hn::Vec<D> first, hn::Vec<D> second, hn::Vec<hn::RebindToSigned<D>> offsets) noexcept
{
    const hn::RebindToSigned<D> di;
    const auto lanes = hn::Set (di, (int32_t) hn::Lanes (d));
    const auto inSecondLanes = hn::Lt (hn::Sub (lanes, hn::Set (di, 1)), offsets);
 #if HWY_HAVE_SCALABLE
    // A scalable vector's lane count need not be a power of two.
    const auto within = hn::IndicesFromVec (d, hn::Sub (offsets, hn::IfThenElseZero (inSecondLanes, lanes)));
 #else
    const auto within = hn::IndicesFromVec (d, hn::And (offsets, hn::Sub (lanes, hn::Set (di, 1))));
 #endif
    return hn::IfThenElse (hn::RebindMask (d, inSecondLanes), hn::TableLookupLanes (second, within), hn::TableLookupLanes (first, within));
}

// The same lanes of the 2N store slots from the vector at from: one two-table lookup where
// the target and the library have it, else by halves.
template <class D>
HWY_INLINE hn::Vec<D> windowLanes (D d, const float* from, hn::Vec<hn::RebindToSigned<D>> offsets) noexcept
{
    const auto first = hn::LoadU (d, from), second = hn::LoadU (d, from + hn::Lanes (d));
 #if ORVO_HAVE_TWO_TABLES
    return hn::TwoTablesLookupLanes (d, first, second, hn::IndicesFromVec (d, offsets));
 #elif HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    return hn::Vec<D> { _mm512_permutex2var_ps (first.raw, offsets.raw, second.raw) };
 #else
    return windowLanesByHalves (d, first, second, offsets);
 #endif
}

// Reads of four lanes whose first slots are none of them the store's last: each lane's two
// slots in one load of a pair, the pairs then parted into the first and second slots.
template <class D>
HWY_INLINE void pairedReads (D d, const float* store, const int32_t* low, hn::Vec<D>& a, hn::Vec<D>& b) noexcept
{
    const hn::Half<D> dh;
    const auto lower = hn::Combine (d, hn::LoadU (dh, store + low[1]), hn::LoadU (dh, store + low[0]));
    const auto upper = hn::Combine (d, hn::LoadU (dh, store + low[3]), hn::LoadU (dh, store + low[2]));
    a = hn::ConcatEven (d, upper, lower);
    b = hn::ConcatOdd (d, upper, lower);
}
#endif

// The reads at the slots a vector of positions gave. Four lanes load their slots in pairs
// unless one wraps round the store's end. Wider vectors: reads close in time take their
// slots close together, and when every first slot lies within 2N - 1 slots of the first
// lane's, and the window of them and their next ones does not reach the store's end, the
// two slots of every lane come from two windows of contiguous loads; otherwise from gathers.
template <class D>
HWY_INLINE hn::Vec<D> readsAt (D d, const float* store, int length, const ReadSlots& slots) noexcept
{
    const hn::RebindToSigned<D> di;
    const auto low = hn::LoadU (di, slots.low);
    const auto interpolated = [&] (hn::Vec<D> a, hn::Vec<D> b) { return hn::Add (a, hn::Mul (hn::Sub (b, a), hn::LoadU (d, slots.fraction))); };
 #if HWY_TARGET != HWY_SCALAR
    if constexpr (hn::MaxLanes (d) == 4)
    {
        if (hn::AllFalse (di, hn::Eq (low, hn::Set (di, length - 1))))
        {
            hn::Vec<D> a, b;
            pairedReads (d, store, slots.low, a, b);
            return interpolated (a, b);
        }
    }
    else
    {
        const hn::RebindToUnsigned<D> du;
        const int32_t base = hn::GetLane (low);
        const int32_t span = 2 * (int32_t) hn::Lanes (d);
        const auto offsets = hn::Sub (low, hn::Set (di, base));
        if (base < length - span && hn::AllTrue (du, hn::Lt (hn::BitCast (du, offsets), hn::Set (du, (uint32_t) span))))
            return interpolated (windowLanes (d, store + base, offsets), windowLanes (d, store + base + 1, offsets));
    }
 #endif
    const auto next = hn::Add (low, hn::Set (di, 1));
    return interpolated (hn::GatherIndex (d, store, low),
                         hn::GatherIndex (d, store, hn::IfThenElseZero (hn::Lt (next, hn::Set (di, length)), next)));
}

// The "Ensemble" tap bank of a vector of samples: each of the six taps' reads divided by 6
// and added in tap order, as tapBankAt adds them. taps: the six taps' slots.
template <class D>
HWY_INLINE hn::Vec<D> tapBanksAt (D d, const float* store, int length, const ReadSlots (&taps)[6]) noexcept
{
    auto sum = hn::Zero (d);
    for (const auto& slots : taps)
        sum = hn::Add (sum, quotientBy<Divisor::six> (d, readsAt (d, store, length, slots)));
    return sum;
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
