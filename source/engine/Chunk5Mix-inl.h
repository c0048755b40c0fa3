// Compiled once per SIMD target, from BlockLoop.cpp. Stage 5 of a chunk: width, dry/wet with the
// mix offsets, output gain and soft limit in lanes (stereoOut's formulas, each value formed in
// the same order).

#if defined (ORVO_ENGINE_CHUNK5_MIX_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_CHUNK5_MIX_INL_H_
  #undef ORVO_ENGINE_CHUNK5_MIX_INL_H_
 #else
  #define ORVO_ENGINE_CHUNK5_MIX_INL_H_
 #endif

#include "Chunk0Lanes-inl.h"
#include "Routing.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// stereoOut for the chunk's samples in vector lanes: the same formulas, each value formed in
// the same order; a vector with a sample the soft limit bends takes the scalar limit.
HWY_INLINE void mixOut (const Ahead& a, const BlockConstants& k, const float (&wet)[chunkSize][2], int count,
                        float (&out)[chunkSize][2]) noexcept
{
    const hn::ScalableTag<float> d;
    using V = hn::Vec<decltype (d)>;
    const auto zero = hn::Zero (d), one = hn::Set (d, 1.0f), half = hn::Set (d, 0.5f);
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
    {
        hn::Vec<decltype (d)> left, right;
        hn::LoadInterleaved2 (d, &wet[i][0], left, right);
        if (k.invertRight)
            right = hn::Neg (right);
        const auto mid = hn::Mul (hn::Add (left, right), half);
        const auto side = hn::Mul (hn::Mul (hn::Sub (left, right), half), hn::Load (d, a.smoothed[gWidth] + i));
        const auto dryWet = hn::Load (d, a.smoothed[gDryWet] + i), output = hn::Load (d, a.smoothed[gOutput] + i);
        const auto mix = [&] (V dry, V wetValue, V offset)
        {
            const auto v = hn::Add (dryWet, offset);
            const auto m = hn::IfThenElse (hn::Lt (v, zero), zero, hn::IfThenElse (hn::Lt (one, v), one, v));
            return hn::Mul (hn::Add (hn::Mul (hn::Sub (one, m), dry), hn::Mul (m, wetValue)), output);
        };
        const auto yL = mix (hn::Load (d, a.dryLanes[0] + i), hn::Add (mid, side), hn::Load (d, a.mixOffset[0] + i));
        const auto yR = mix (hn::Load (d, a.dryLanes[1] + i), hn::Sub (mid, side), hn::Load (d, a.mixOffset[1] + i));
        hn::StoreInterleaved2 (yL, yR, d, &out[i][0]);

        const auto bent = hn::Set (d, 0.9f);
        if (! hn::AllFalse (d, hn::Or (hn::Ge (hn::Abs (yL), bent), hn::Ge (hn::Abs (yR), bent))))
            for (size_t m = i; m < i + hn::Lanes (d) && m < (size_t) count; ++m)
                for (auto& y : out[m])
                    y = softLimit (y);
    }
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
