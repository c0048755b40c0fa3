/*
 * Folds each run of decimation samples into one minimum and maximum, packed into a ring of atomic
 * points. The running extremes and count are plain fields, so reset must not overlap push.
 */
#include "ScopeTrace.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

void ScopeTrace::reset (int newDecimation) noexcept
{
    for (auto& p : points)
        p.store (0);
    writePos.store (0);
    decimation = std::max (1, newDecimation);
    count = 0;
    lo = 1.0f;
    hi = -1.0f;
}

int16_t ScopeTrace::pack (float v) noexcept
{
    // Scaling by 32767 keeps both ends in range and truncates toward zero: 0.5 gives 16383.
    return (int16_t) (std::clamp (v, -1.0f, 1.0f) * 32767.0f);
}

void ScopeTrace::push (float v) noexcept
{
    if (! std::isfinite (v))
        v = 0.0f;

    lo = std::min (lo, v);
    hi = std::max (hi, v);

    if (++count >= decimation)
    {
        // Without the uint16_t casts a negative minimum would sign-extend over the maximum's half:
        // -1 must pack as 0x8001, not 0xffff8001.
        const auto packed = ((uint32_t) (uint16_t) pack (hi) << 16) | ((uint32_t) (uint16_t) pack (lo));
        const auto pos = writePos.load (std::memory_order_relaxed);
        points[pos & (numPoints - 1)].store (packed);
        writePos.store ((int32_t) ((uint32_t) pos + 1u)); // wraps after days of audio, never overflows
        count = 0;
        lo = 1.0f;
        hi = -1.0f;
    }
}

void ScopeTrace::push (const float* values, int numValues) noexcept
{
    for (int i = 0; i < numValues; ++i)
        push (values[i]);
}

} // namespace orvo
