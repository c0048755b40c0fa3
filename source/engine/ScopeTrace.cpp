#include "ScopeTrace.h"

#include <algorithm>
#include <cmath>
#include <limits>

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
    push (&v, 1);
}

void ScopeTrace::push (const float* values, int numValues) noexcept
{
    // A column at a time: its samples' extremes in a tight loop, then one point.
    const float finiteLimit = std::numeric_limits<float>::infinity();
    float low = lo, high = hi;
    int gathered = count;
    for (int i = 0; i < numValues;)
    {
        const int end = i + std::min (decimation - gathered, numValues - i);
        gathered += end - i;
        for (; i < end; ++i)
        {
            const float v = std::abs (values[i]) < finiteLimit ? values[i] : 0.0f;   // NaN too
            low = std::min (low, v);
            high = std::max (high, v);
        }
        if (gathered >= decimation)
        {
            storePoint (low, high);
            gathered = 0;
            low = 1.0f;
            high = -1.0f;
        }
    }
    lo = low;
    hi = high;
    count = gathered;
}

void ScopeTrace::storePoint (float low, float high) noexcept
{
    // Only the store that raises writePos needs to order: it publishes the point stored before it.
    const auto packed = ((uint32_t) (uint16_t) pack (high) << 16) | ((uint32_t) (uint16_t) pack (low));
    const auto pos = writePos.load (std::memory_order_relaxed);
    points[pos & (numPoints - 1)].store (packed, std::memory_order_relaxed);
    writePos.store ((int32_t) ((uint32_t) pos + 1u), std::memory_order_release); // wraps after days of audio, never overflows
}

} // namespace orvo
