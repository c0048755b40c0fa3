// Compiled once per SIMD target (included from a file that goes through
// hwy/foreach_target.h): up to four valves for one sample, their sixteen sub-steps'
// tanh and atan side by side in vector lanes.

#if defined (ORVO_ENGINE_VALVE_LANES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_VALVE_LANES_INL_H_
  #undef ORVO_ENGINE_VALVE_LANES_INL_H_
 #else
  #define ORVO_ENGINE_VALVE_LANES_INL_H_
 #endif

#include "Valve.h"

#include <hwy/highway.h>
#include <hwy/contrib/math/math-inl.h>

#include <cmath>

HWY_BEFORE_NAMESPACE();
namespace meldra
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Lane (k - 1) * 4 + j holds sub-step k of valve j.
constexpr int valveLanes = 16;

// The level followers run first, in order; once they have, every sub-step's shaping
// depends only on its own inputs and runs in parallel; then the poles and the DC
// tracker run in order again. Each value is formed exactly as the valve's description
// orders it; only tanh and atan are the vector library's.
HWY_INLINE void runValves (ValveCall* calls, int count, const orvo::Controls& c, float sampleRate) noexcept
{
    constexpr int maxCalls = 4;
    count = count < maxCalls ? count : maxCalls;

    HWY_ALIGN float u[valveLanes], level[valveLanes], bias[valveLanes], inputGain[valveLanes], shaperGain[valveLanes];
    HWY_ALIGN float z[valveLanes];

    const float r = 30.0f / sampleRate;
    for (int j = 0; j < maxCalls; ++j)
    {
        if (j >= count)
        {
            // Idle lanes shape silence.
            for (int k = 0; k < 4; ++k)
            {
                const int lane = k * 4 + j;
                u[lane] = level[lane] = bias[lane] = 0.0f;
                inputGain[lane] = shaperGain[lane] = 1.0f;
            }
            continue;
        }

        const auto& v = *calls[j].valve;
        const float drive = calls[j].drive;
        const float last = v.lastInput;
        const float delta = calls[j].x - last;
        const float b = c.bias + 0.1f * drive;
        const float g = 1.0f + 8.0f * drive;
        const float a = 1.0f + 2.0f * drive;
        float follower = v.level;
        for (int k = 1; k <= 4; ++k)
        {
            const float uk = k == 4 ? last + delta : last + delta * (float) k / 4.0f;
            follower += (std::abs (uk) - follower) * r;
            const int lane = (k - 1) * 4 + j;
            u[lane] = uk;
            level[lane] = follower;
            bias[lane] = b;
            inputGain[lane] = g;
            shaperGain[lane] = a;
        }
    }

    const hn::CappedTag<float, valveLanes> d;
    const auto sag = hn::Set (d, 0.08f);
    const auto one = hn::Set (d, 1.0f);
    const auto compression = hn::Set (d, 2.0f * c.warmth);
    const auto squeeze = hn::Set (d, 0.12f);
    for (int i = 0; i < valveLanes; i += (int) hn::Lanes (d))
    {
        const auto lvl = hn::Load (d, level + i);
        const auto a = hn::Sub (hn::Load (d, bias + i), hn::Mul (sag, lvl));
        const auto driven = hn::Div (hn::Mul (hn::Load (d, inputGain + i), hn::Load (d, u + i)),
                                     hn::Add (one, hn::Mul (compression, lvl)));
        const auto v = hn::Sub (hn::Tanh (d, hn::Add (driven, a)), hn::Tanh (d, a));
        const auto shaped = hn::Mul (hn::Atan (d, hn::Mul (hn::Load (d, shaperGain + i), v)),
                                     hn::Sub (one, hn::Mul (squeeze, v)));
        hn::Store (shaped, d, z + i);
    }

    for (int j = 0; j < count; ++j)
    {
        auto& v = *calls[j].valve;
        float s = 0.0f;
        for (int k = 0; k < 4; ++k)
        {
            v.stage1 += (z[k * 4 + j] - v.stage1) * 0.42f;
            v.stage2 += (v.stage1 - v.stage2) * 0.45f;
            s += 0.25f * v.stage2;
        }
        const float x = calls[j].x;
        v.level = level[12 + j];
        v.lastInput = x;
        v.dcLevel += (s - v.dcLevel) * 45.0f / sampleRate;
        calls[j].result = x + c.tubeMix * ((s - v.dcLevel) * c.trim - x);
    }
}

} // namespace HWY_NAMESPACE
} // namespace meldra
HWY_AFTER_NAMESPACE();

#endif
