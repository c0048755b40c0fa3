#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/VectorMath.cpp"
#include <hwy/foreach_target.h>

#include "VectorMath.h"
#include "SineLanes-inl.h"
#include "TapLanes-inl.h"

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

template <class Function>
HWY_INLINE void overArray (const float* in, float* out, size_t count, Function f)
{
    const hn::ScalableTag<float> d;
    const size_t n = hn::Lanes (d);
    size_t i = 0;
    for (; i + n <= count; i += n)
        hn::StoreU (f (d, hn::LoadU (d, in + i)), d, out + i);
    // The tail one lane at a time.
    const hn::CappedTag<float, 1> d1;
    for (; i < count; ++i)
        hn::StoreU (f (d1, hn::LoadU (d1, in + i)), d1, out + i);
}

// Not noexcept: the dispatch table takes plain function types.
static void tanhArray (const float* in, float* out, size_t count)
{
    overArray (in, out, count, [] (auto d, auto v) { return hn::Tanh (d, v); });
}

static void atanArray (const float* in, float* out, size_t count)
{
    overArray (in, out, count, [] (auto d, auto v) { return hn::Atan (d, v); });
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
HWY_EXPORT (sinArray);
HWY_EXPORT (tapBank);

void vectorTanh (const float* in, float* out, size_t count) noexcept   { HWY_DYNAMIC_DISPATCH (tanhArray) (in, out, count); }
void vectorAtan (const float* in, float* out, size_t count) noexcept   { HWY_DYNAMIC_DISPATCH (atanArray) (in, out, count); }
void vectorSin (const float* in, float* out, size_t count) noexcept    { HWY_DYNAMIC_DISPATCH (sinArray) (in, out, count); }

float vectorTapBank (const BbdLine& line, const float (&delays)[6], int at) noexcept
{
    return HWY_DYNAMIC_DISPATCH (tapBank) (line, delays, at);
}
} // namespace orvo
#endif
