#pragma once

#include <cmath>

namespace orvo
{

// Hyperbolic tangent in single precision, within one unit in the last place of the
// correctly rounded result (the library's tanhf is within two). Computed in double,
// about twice as fast as the library call, which dominates the valve's cost.
inline float tanh (float xf) noexcept
{
    const double x = xf;
    const double ax = std::abs (x);

    if (ax < 0.55)
    {
        // The odd Taylor series; the first omitted term is below 1e-10 of the result.
        const double z = x * x;
        double s = 18888466084.0 / 194896477400625.0;
        s = s * z - 443861162.0 / 1856156927625.0;
        s = s * z + 6404582.0 / 10854718875.0;
        s = s * z - 929569.0 / 638512875.0;
        s = s * z + 21844.0 / 6081075.0;
        s = s * z - 1382.0 / 155925.0;
        s = s * z + 62.0 / 2835.0;
        s = s * z - 17.0 / 315.0;
        s = s * z + 2.0 / 15.0;
        s = s * z - 1.0 / 3.0;
        s = s * z + 1.0;
        return (float) (x * s);
    }

    if (ax > 9.5)
        return std::copysign (1.0f, xf);   // tanh is 1 to single precision

    return (float) std::copysign (1.0 - 2.0 / (std::exp (2.0 * ax) + 1.0), x); // a NaN stays NaN
}

} // namespace orvo
