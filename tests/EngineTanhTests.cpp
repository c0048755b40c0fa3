// The engine's tanh must match the correctly rounded result to within one unit in the last place.
#include <gtest/gtest.h>

#include "engine/Tanh.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
int32_t orderedBits (float f)
{
    int32_t i;
    std::memcpy (&i, &f, sizeof (i));
    return i < 0 ? std::numeric_limits<int32_t>::min() - i : i;
}

TEST (EngineTanh, WithinOneUlpOfTheCorrectlyRoundedValue)
{
    // Every 37th float from 0 to 12 (beyond, tanh is 1 to single precision), and
    // a sparser sweep of the negative side, which mirrors it.
    const auto bitsOf = [] (float f) { uint32_t u; std::memcpy (&u, &f, sizeof (u)); return u; };
    const auto floatOf = [] (uint32_t u) { float f; std::memcpy (&f, &u, sizeof (f)); return f; };

    int worst = 0;
    float worstAt = 0.0f;
    const auto check = [&] (float x)
    {
        const float expected = (float) std::tanh ((double) x);
        const int ulps = std::abs (orderedBits (orvo::tanh (x)) - orderedBits (expected));
        if (ulps > worst)
        {
            worst = ulps;
            worstAt = x;
        }
    };

    for (uint32_t u = 0; u <= bitsOf (12.0f); u += 37)
        check (floatOf (u));
    for (uint32_t u = 0; u <= bitsOf (12.0f); u += 997)
        check (-floatOf (u));

    EXPECT_LE (worst, 1) << "at " << worstAt;
}

TEST (EngineTanh, SpecialValues)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ (orvo::tanh (0.0f), 0.0f);
    EXPECT_TRUE (std::signbit (orvo::tanh (-0.0f)));
    EXPECT_EQ (orvo::tanh (1e-40f), 1e-40f);
    EXPECT_EQ (orvo::tanh (inf), 1.0f);
    EXPECT_EQ (orvo::tanh (-inf), -1.0f);
    EXPECT_EQ (orvo::tanh (1e30f), 1.0f);
    EXPECT_EQ (orvo::tanh (-1e30f), -1.0f);
    EXPECT_TRUE (std::isnan (orvo::tanh (std::numeric_limits<float>::quiet_NaN())));
}
} // namespace
