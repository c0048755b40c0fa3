// The engine's vector tanh, atan and sin against the double-precision library, over the
// ranges the valves and the line feed them, on every SIMD target this machine runs.
#include <gtest/gtest.h>

#include "engine/VectorMath.h"

#include <hwy/targets.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
int64_t orderedBits (float f)
{
    int32_t i;
    std::memcpy (&i, &f, sizeof (i));
    return i < 0 ? (int64_t) std::numeric_limits<int32_t>::min() - i : i;
}

// Every float between from and to, thinned to about two million of them.
std::vector<float> sweep (float from, float to)
{
    std::vector<float> xs;
    const int64_t a = orderedBits (from), b = orderedBits (to);
    const int64_t step = std::max<int64_t> (1, (b - a) / 2000000);
    for (int64_t k = a; k <= b; k += step)
    {
        const int32_t bits = k < 0 ? (int32_t) ((int64_t) std::numeric_limits<int32_t>::min() - k) : (int32_t) k;
        float x;
        std::memcpy (&x, &bits, sizeof (x));
        xs.push_back (x);
    }
    return xs;
}

TEST (EngineVectorMath, WithinTheStatedUlpsOfTheLibrary)
{
    const struct
    {
        const char* name;
        void (*vector) (const float*, float*, size_t) noexcept;
        double (*library) (double);
        float from, to;
        int64_t maxUlps;
    } cases[] = {
        // The valves' and the line's arguments stay within +-12 (beyond, tanh is 1 in single precision).
        { "tanh", orvo::vectorTanh, [] (double x) { return std::tanh (x); }, -12.0f, 12.0f, 4 },
        // The shaper gain (at most 3) times a difference of two tanh: within +-6; +-40 for margin.
        { "atan", orvo::vectorAtan, [] (double x) { return std::atan (x); }, -40.0f, 40.0f, 3 },
        // The tap bank's phases: 2 pi times a phase of up to two cycles.
        { "sin", orvo::vectorSin, [] (double x) { return std::sin (x); }, 0.0f, 12.6f, 1 },
    };

    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        for (const auto& c : cases)
        {
            const auto xs = sweep (c.from, c.to);
            std::vector<float> ys (xs.size());
            c.vector (xs.data(), ys.data(), xs.size());

            int64_t worst = 0;
            float worstAt = 0.0f;
            for (size_t i = 0; i < xs.size(); ++i)
            {
                const int64_t ulps = std::abs (orderedBits (ys[i]) - orderedBits ((float) c.library ((double) xs[i])));
                if (ulps > worst)
                {
                    worst = ulps;
                    worstAt = xs[i];
                }
            }
            EXPECT_LE (worst, c.maxUlps) << c.name << " on " << hwy::TargetName (target) << " at " << worstAt;
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace
