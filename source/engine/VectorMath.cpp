#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VectorMath.cpp"
#include <hwy/foreach_target.h>

#include "VectorMath.h"
#include "SineLanes-inl.h"
#include "TapLanes-inl.h"
#include "TanhDifference-inl.h"

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// f of one or two arrays' elements, the second argument only if there is a second array.
template <class Function>
HWY_INLINE void overArrays (const float* in, const float* in2, float* out, size_t count, Function f)
{
    const auto at = [&] (auto d, size_t i) { return f (d, hn::LoadU (d, in + i), hn::LoadU (d, (in2 != nullptr ? in2 : in) + i)); };
    const hn::ScalableTag<float> d;
    const size_t n = hn::Lanes (d);
    size_t i = 0;
    for (; i + n <= count; i += n)
        hn::StoreU (at (d, i), d, out + i);
    // The tail one lane at a time.
    const hn::CappedTag<float, 1> d1;
    for (; i < count; ++i)
        hn::StoreU (at (d1, i), d1, out + i);
}

// Not noexcept: the dispatch table takes plain function types.
static void tanhArray (const float* in, float* out, size_t count)
{
    overArrays (in, nullptr, out, count, [] (auto d, auto v, auto) { return hn::Tanh (d, v); });
}

static void expArray (const float* in, float* out, size_t count)
{
    overArrays (in, nullptr, out, count, [] (auto d, auto v, auto) { return hn::Exp (d, v); });
}

static void atanArray (const float* in, float* out, size_t count)
{
    overArrays (in, nullptr, out, count, [] (auto d, auto v, auto) { return hn::Atan (d, v); });
}

static void tanhDifferenceArray (const float* x, const float* a, float* out, size_t count)
{
    overArrays (x, a, out, count, [] (auto d, auto vx, auto va) { return tanhDifference (d, vx, va); });
}

static void sinArray (const float* in, float* out, size_t count)
{
    for (size_t i = 0; i < count; i += (size_t) sineLanes)
    {
        HWY_ALIGN float lanes[sineLanes] {};
        const size_t n = std::min (count - i, (size_t) sineLanes);
        std::copy (in + i, in + i + n, lanes);
        sinesOf (lanes);
        std::copy (lanes, lanes + n, out + i);
    }
}

static float tapBank (const BbdLine& line, const float (&delays)[6], int at)
{
    return tapBankLanesAt (line, delays, at);
}
} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvo
{
HWY_EXPORT (tanhArray);
HWY_EXPORT (atanArray);
HWY_EXPORT (expArray);
HWY_EXPORT (sinArray);
HWY_EXPORT (tapBank);
HWY_EXPORT (tanhDifferenceArray);

void vectorTanh (const float* in, float* out, size_t count) noexcept   { HWY_DYNAMIC_DISPATCH (tanhArray) (in, out, count); }
void vectorAtan (const float* in, float* out, size_t count) noexcept   { HWY_DYNAMIC_DISPATCH (atanArray) (in, out, count); }
void vectorExp (const float* in, float* out, size_t count) noexcept    { HWY_DYNAMIC_DISPATCH (expArray) (in, out, count); }
void vectorSin (const float* in, float* out, size_t count) noexcept    { HWY_DYNAMIC_DISPATCH (sinArray) (in, out, count); }

float vectorTapBank (const BbdLine& line, const float (&delays)[6], int at) noexcept
{
    return HWY_DYNAMIC_DISPATCH (tapBank) (line, delays, at);
}

void vectorTanhDifference (const float* x, const float* a, float* out, size_t count) noexcept
{
    HWY_DYNAMIC_DISPATCH (tanhDifferenceArray) (x, a, out, count);
}
} // namespace orvo
#endif
