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

// The same for a target that may move from sample to sample, as the modulated delay does: it
// arrives only at a target that held still since the last step (lastX). A target that moves by
// less than a step resolves would otherwise be caught at once, sample after sample, and the
// glide's lag behind it lost (a slow modulation of a long delay by up to a few samples).
inline float glideStep (float s, float x, float lastX, float c) noexcept
{
    const float n = s + (x - s) * c;
    return bitsOf (n) == bitsOf (s) && bitsOf (x) == bitsOf (lastX) ? x : n;
}

} // namespace orvo
