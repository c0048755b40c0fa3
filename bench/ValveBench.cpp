// Cost of the valves: four of them for one sample (both channels, both paths), and the
// block loop's groups of sixteen samples.

#include <benchmark/benchmark.h>

#include "engine/Valve.h"

#include <cmath>
#include <vector>

namespace
{
void fourValves (benchmark::State& state)
{
    meldra::Valve valves[4];
    const auto controls = orvo::defaultControls();
    float phase = 0.0f;
    for (auto _ : state)
    {
        phase += 0.01f;
        if (phase > 6.0f)
            phase -= 6.0f;
        const float x = 0.5f * std::sin (phase);
        meldra::ValveCall calls[4] = { { &valves[0], x, 0.34f, 0.0f }, { &valves[1], x, 0.34f, 0.0f },
                                       { &valves[2], -x, 0.34f, 0.0f }, { &valves[3], -x, 0.34f, 0.0f } };
        meldra::runAll (calls, 4, controls, 48000.0f);
        benchmark::DoNotOptimize (calls[3].result);
    }
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK (fourValves);
} // namespace

namespace
{
// The block loop's group path: four valves (two per channel, each pair on its channel's
// line output) over sixteen consecutive samples per call, the controls gliding slightly.
void valveGroups (benchmark::State& state)
{
    constexpr int groupSize = meldra::ValveRun::maxSamples, groups = 300;
    const auto controls = orvo::defaultControls();
    std::vector<meldra::ValveRun> input (groups);
    for (int g = 0; g < groups; ++g)
        for (int m = 0; m < groupSize; ++m)
        {
            const int i = g * groupSize + m;
            auto& group = input[(size_t) g];
            const float line[2] = { 0.6f * std::sin (0.013f * (float) i) + 0.2f * std::sin (0.31f * (float) i),
                                    0.5f * std::sin (0.011f * (float) i + 1.0f) };
            for (int j = 0; j < 4; ++j)
            {
                group.x[m][j] = line[j / 2];
                group.drive[m][j] = 0.34f + 0.05f * line[j / 2] * line[j / 2];
            }
            group.bias[m] = controls.bias + 1.0e-4f * (float) m;
            group.warmth[m] = controls.warmth;
            group.tubeMix[m] = controls.tubeMix;
            group.trim[m] = controls.trim;
        }

    meldra::Valve valves[4];
    meldra::Valve* const pointers[4] = { &valves[0], &valves[1], &valves[2], &valves[3] };
    int g = 0;
    for (auto _ : state)
    {
        meldra::runGroup (pointers, 4, input[(size_t) g], groupSize, 48000.0f);
        benchmark::DoNotOptimize (input[(size_t) g].result[groupSize - 1][3]);
        g = g + 1 < groups ? g + 1 : 0;
    }
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * groupSize / 48000.0,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK (valveGroups);
} // namespace
