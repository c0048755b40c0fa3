#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

// The framework is set up once, before any benchmark: the paint benchmarks
// need fonts and components, and a static initialiser double-frees at exit.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
