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

// Every float between from and to, thinned to about count of them.
std::vector<float> sweep (float from, float to, int64_t count = 2000000)
{
    std::vector<float> xs;
    const int64_t a = orderedBits (from), b = orderedBits (to);
    const int64_t step = std::max<int64_t> (1, (b - a) / count);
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

namespace
{
// The valves' tanh (x + a) - tanh (a) against the double-precision library. The difference
// is at most 2 in size, so its error is measured in ulps of 1 (2^-23), over a grid of
// drive-scaled inputs x and operating points a; where the difference is not tiny, its
// relative error in ulps of the result is bounded too.
TEST (EngineVectorMath, TanhDifferenceWithinTheStatedBound)
{
    const struct
    {
        const char* name;
        float xFrom, xTo, aFrom, aTo;
        double maxUlpsOfOne, maxRelativeUlps;
    } cases[] = {
        // The shaping's own range: input gain up to 9 on |u| <= 1; bias +-0.5, plus 0.1
        // drive, less 0.08 times a level of up to 1.
        { "operating range", -12.0f, 12.0f, -0.7f, 0.7f, 3.0, 3.0 },
        // Small signals, where the difference is nearly linear in x.
        { "small signals", -1.0e-3f, 1.0e-3f, -0.7f, 0.7f, 1.0, 3.0 },
        // Hostile values far outside: still finite and close, though not in relative terms
        // where both tanh are saturated and their difference is tiny.
        { "far outside", -1.0e6f, 1.0e6f, -200.0f, 200.0f, 3.0, std::numeric_limits<double>::infinity() },
    };

    for (const auto target : hwy::SupportedAndGeneratedTargets())
    {
        hwy::SetSupportedTargetsForTest (target);
        for (const auto& c : cases)
        {
            auto xs = sweep (c.xFrom, c.xTo, 20000);
            xs.push_back (0.0f);

            double worst = 0.0, worstRelative = 0.0;
            float worstX = 0.0f, worstA = 0.0f;
            constexpr int points = 97;
            for (int i = 0; i < points; ++i)
            {
                const float a = c.aFrom + (c.aTo - c.aFrom) * (float) i / (float) (points - 1);
                const std::vector<float> as (xs.size(), a);
                std::vector<float> ys (xs.size());
                orvo::vectorTanhDifference (xs.data(), as.data(), ys.data(), xs.size());
                for (size_t j = 0; j < xs.size(); ++j)
                {
                    // For small x the sum x + a would lose x's low bits even in double.
                    const double x = xs[j], t = std::tanh (x), ca = std::cosh ((double) a);
                    const double expected = std::abs (x) < 1.0 ? t / (ca * ca * (1.0 + t * std::tanh ((double) a)))
                                                               : std::tanh (x + a) - std::tanh ((double) a);
                    ASSERT_TRUE (std::isfinite (ys[j])) << c.name << " at x " << xs[j] << ", a " << a;
                    const double error = std::abs ((double) ys[j] - expected);
                    if (error / std::numeric_limits<float>::epsilon() > worst)
                    {
                        worst = error / std::numeric_limits<float>::epsilon();
                        worstX = xs[j];
                        worstA = a;
                    }
                    if (std::abs (expected) > 1.0e-30)
                        worstRelative = std::max (worstRelative, error / (std::abs (expected) * std::numeric_limits<float>::epsilon()));
                }
                EXPECT_EQ (std::fpclassify (ys.back()), FP_ZERO) << "x = 0 at a " << a;
            }
            EXPECT_LE (worst, c.maxUlpsOfOne) << c.name << " on " << hwy::TargetName (target) << " at x " << worstX << ", a " << worstA;
            EXPECT_LE (worstRelative, c.maxRelativeUlps) << c.name << " on " << hwy::TargetName (target);
        }
    }
    hwy::SetSupportedTargetsForTest (0);
}
} // namespace
