#pragma once

#include <cstdint>
#include <cstring>

namespace orvo
{

// a where c holds, else b, exactly, through the bits and without a branch: for conditions
// that follow the signal (a clock edge, a rising envelope), which no branch predictor
// follows, and which a compiler would otherwise turn back into a branch.
inline float selectWithoutBranch (bool c, float a, float b) noexcept
{
    uint32_t ua, ub;
    std::memcpy (&ua, &a, sizeof (ua));
    std::memcpy (&ub, &b, sizeof (ub));
    const uint32_t mask = 0u - (uint32_t) c;
    const uint32_t bits = (ua & mask) | (ub & ~mask);
    float out;
    std::memcpy (&out, &bits, sizeof (out));
    return out;
}

} // namespace orvo
