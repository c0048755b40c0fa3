#include "Valve.h"

#include "Tanh.h"

#include <cmath>

namespace meldra
{

float Valve::run (float x, float drive, const orvo::Controls& c, float sampleRate) noexcept
{
    const float delta = x - lastInput;
    const float r = 30.0f / sampleRate;
    const float b = c.bias + 0.1f * drive;
    const float inputGain = 1.0f + 8.0f * drive;
    const float shaperGain = 1.0f + 2.0f * drive;

    float s = 0.0f;
    for (int k = 1; k <= 4; ++k)
    {
        const float u = k == 4 ? lastInput + delta : lastInput + delta * (float) k / 4.0f;
        level += (std::abs (u) - level) * r;
        const float a = b - 0.08f * level;
        const float v = orvo::tanh (inputGain * u / (1.0f + 2.0f * c.warmth * level) + a) - orvo::tanh (a);
        const float z = std::atan (shaperGain * v) * (1.0f - 0.12f * v);
        stage1 += (z - stage1) * 0.42f;
        stage2 += (stage1 - stage2) * 0.45f;
        s += 0.25f * stage2;
    }

    lastInput = x;
    dcLevel += (s - dcLevel) * 45.0f / sampleRate;
    return x + c.tubeMix * ((s - dcLevel) * c.trim - x);
}

} // namespace meldra
