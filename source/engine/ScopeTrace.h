#pragma once

#include <atomic>
#include <cstdint>

namespace orvo
{

// One scope's picture, handed from the audio thread to the panel without locks.
// Each of the 256 points packs a column's minimum (low 16 bits) and maximum
// (high 16 bits) as signed 16-bit values, so a column is never torn.
// The writer stores a point, then raises writePos; slot writePos & 255 is the oldest.
struct ScopeTrace
{
    static constexpr int numPoints = 256;

    std::atomic<uint32_t> points[numPoints] {};
    std::atomic<int32_t> writePos { 0 };
    int decimation = 1;
    int count = 0;
    float lo = 1.0f;
    float hi = -1.0f;

    // Clears the picture and sets the samples gathered per point (at least 1).
    void reset (int newDecimation) noexcept;

    // Audio thread, once per sample, or for numValues samples at once. Non-finite values count as 0.
    void push (float v) noexcept;
    void push (const float* values, int numValues) noexcept;

    // Packs and publishes a finished point with its extremes. The caller starts the next
    // (count 0, lo 1, hi -1), as push does.
    void storePoint (float low, float high) noexcept;

    static int16_t pack (float v) noexcept;
    static int16_t minimumOf (uint32_t point) noexcept  { return (int16_t) (point & 0xffffu); }
    static int16_t maximumOf (uint32_t point) noexcept  { return (int16_t) (point >> 16); }
};

} // namespace orvo
