// Cost of the four valves of one sample (both channels, both paths), per sample.

#include <benchmark/benchmark.h>

#include "engine/Valve.h"

#include <cmath>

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
