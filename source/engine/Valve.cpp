#include "Valve.h"

#include "Tanh.h"

#include <cmath>

namespace meldra
{

float Valve::run (float x, float drive, const orvo::Controls& c, float sampleRate) noexcept
{
    ValveCall call { this, x, drive, 0.0f };
    runAll (&call, 1, c, sampleRate);
    return call.result;
}

void runAll (ValveCall* calls, int count, const orvo::Controls& c, float sampleRate) noexcept
{
    constexpr int maxCalls = 4;
    count = count < maxCalls ? count : maxCalls;

    const float r = 30.0f / sampleRate;
    float delta[maxCalls], b[maxCalls], inputGain[maxCalls], shaperGain[maxCalls];
    float level[maxCalls], stage1[maxCalls], stage2[maxCalls], s[maxCalls];

    for (int j = 0; j < count; ++j)
    {
        const auto& v = *calls[j].valve;
        const float drive = calls[j].drive;
        delta[j] = calls[j].x - v.lastInput;
        b[j] = c.bias + 0.1f * drive;
        inputGain[j] = 1.0f + 8.0f * drive;
        shaperGain[j] = 1.0f + 2.0f * drive;
        level[j] = v.level;
        stage1[j] = v.stage1;
        stage2[j] = v.stage2;
        s[j] = 0.0f;
    }

    for (int k = 1; k <= 4; ++k)
    {
        for (int j = 0; j < count; ++j)
        {
            const float last = calls[j].valve->lastInput;
            const float u = k == 4 ? last + delta[j] : last + delta[j] * (float) k / 4.0f;
            level[j] += (std::abs (u) - level[j]) * r;
            const float a = b[j] - 0.08f * level[j];
            const float v = orvo::tanh (inputGain[j] * u / (1.0f + 2.0f * c.warmth * level[j]) + a) - orvo::tanh (a);
            const float z = std::atan (shaperGain[j] * v) * (1.0f - 0.12f * v);
            stage1[j] += (z - stage1[j]) * 0.42f;
            stage2[j] += (stage1[j] - stage2[j]) * 0.45f;
            s[j] += 0.25f * stage2[j];
        }
    }

    for (int j = 0; j < count; ++j)
    {
        auto& v = *calls[j].valve;
        const float x = calls[j].x;
        v.level = level[j];
        v.stage1 = stage1[j];
        v.stage2 = stage2[j];
        v.lastInput = x;
        v.dcLevel += (s[j] - v.dcLevel) * 45.0f / sampleRate;
        calls[j].result = x + c.tubeMix * ((s[j] - v.dcLevel) * c.trim - x);
    }
}

} // namespace meldra
