// Whether the target being compiled (hwy/foreach_target.h's current one) has sizeless
// vectors: Arm SVE and SVE2 at any width. Such vectors can't be array elements or class
// members, and a full one can hold up to 64 floats, so the engine's code for them keeps
// vectors in float buffers and caps its lane counts to what its buffers hold. Evaluated
// where it is used, so one definition serves every target.

#ifndef ORVO_ENGINE_SIZELESS_VECTORS_H_
#define ORVO_ENGINE_SIZELESS_VECTORS_H_

#include <hwy/highway.h>

#define ORVO_SIZELESS_VECTORS \
    (HWY_TARGET == HWY_SVE || HWY_TARGET == HWY_SVE2 || HWY_TARGET == HWY_SVE_256 || HWY_TARGET == HWY_SVE2_128)

#endif
