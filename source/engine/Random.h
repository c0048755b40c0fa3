#pragma once

#include <cstdint>

namespace orvo
{

// The engine's one shared generator. Draw order matters: the sample-and-hold
// first, then channel 0's clock noise, then channel 1's.
struct Random
{
    static constexpr uint32_t seed = 101;
    uint32_t state = seed;

    // A value in [-1, 1).
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) state * (1.0f / 2147483648.0f) - 1.0f;
    }
};

} // namespace orvo
