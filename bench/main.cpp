#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include "TargetOption.h"

// The framework is set up once, before any benchmark: the paint benchmarks
// need fonts and components, and a static initialiser double-frees at exit.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    const auto target = orvo::bench::applyTargetOption (argc, argv);
    if (target.empty())
        return 1;
    benchmark::AddCustomContext ("vector target", target);

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
