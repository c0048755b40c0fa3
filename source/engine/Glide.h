#pragma once

#include "FloatMemo.h"

namespace orvo
{

// One step of the one-pole glide of a control (or of the delay) from s towards x by c.
// The plain step s + (x - s) c stops short of x once a step no longer changes s (it is below
// s's resolution), at a value that depends on where the glide came from; there the glide
// takes x itself, so a setting reached from anywhere is the same float. The test is on the
// bits, as the vector forms make it lane by lane.
inline float glideStep (float s, float x, float c) noexcept
{
    const float n = s + (x - s) * c;
    return bitsOf (n) == bitsOf (s) ? x : n;
}

} // namespace orvo
