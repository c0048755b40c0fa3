// The built VST3 bundle loaded through the framework's hosting, as a DAW loads it: the time
// of its processBlock alone, over 20 s of a music-like stereo signal at 48 kHz in 512-sample
// blocks, per setting. "realtime" is seconds of audio per second spent in processBlock, as a
// host's load meter sees it; "realtimeCpu" per second of CPU time over the whole pass, the
// host's copying of each block included (under 1 %), which a busy machine disturbs less.
// The same settings as orvo_bench's ProcessBlock/..., which times the processor linked in.

#include <benchmark/benchmark.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "MusicLike.h"
#include "TargetOption.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int seconds = 20;

// The bundle to load: the one this build made, or another named by --bundle=PATH.
juce::String bundlePath = ORVO_VST3_BUNDLE;

struct Host
{
    juce::AudioPluginFormatManager manager;
    juce::PluginDescription description;

    Host()
    {
       #if JUCE_VERSION >= 0x08000b   // the owning overload, which deprecates the raw pointer
        manager.addFormat (std::make_unique<juce::VST3PluginFormat>());
       #else
        manager.addFormat (new juce::VST3PluginFormat());
       #endif
        juce::OwnedArray<juce::PluginDescription> found;
        manager.getFormat (0)->findAllTypesForFile (found, bundlePath);
        if (found.size() == 1)
            description = *found[0];
    }

    bool found() const   { return description.fileOrIdentifier.isNotEmpty(); }

    std::unique_ptr<juce::AudioPluginInstance> instantiate()
    {
        juce::String error;
        auto instance = manager.createPluginInstance (description, sampleRate, blockSize, error);
        if (instance != nullptr)
        {
            instance->setPlayConfigDetails (2, 2, sampleRate, blockSize);
            instance->prepareToPlay (sampleRate, blockSize);
        }
        return instance;
    }
};

Host& host()
{
    static Host h;
    return h;
}

const juce::AudioBuffer<float>& music()
{
    static const auto m = orvo::bench::musicLike (sampleRate, seconds);
    return m;
}

// Host-visible parameter names with normalised values.
using Settings = std::vector<std::pair<const char*, float>>;

struct Track
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::AudioBuffer<float> buffer { 2, blockSize };
    juce::MidiBuffer midi;

    // The next block of the music from sample `from`, into the host's buffer.
    void fill (int from, float gain = 1.0f)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, music().getReadPointer (ch, from), blockSize, gain);
    }

    double timedBlock()
    {
        const auto start = std::chrono::steady_clock::now();
        plugin->processBlock (buffer, midi);
        const auto end = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
        return std::chrono::duration<double> (end - start).count();
    }
};

bool load (benchmark::State& state, Track& track, const Settings& settings)
{
    if (! host().found() || (track.plugin = host().instantiate()) == nullptr)
    {
        state.SkipWithError ("the VST3 bundle did not load");
        return false;
    }
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    for (auto* param : track.plugin->getParameters())
        byName[param->getName (100)] = param;
    for (auto& [name, value] : settings)
    {
        if (byName.count (name) == 0)
        {
            state.SkipWithError ((juce::String ("no parameter ") + name).toRawUTF8());
            return false;
        }
        byName[name]->setValueNotifyingHost (value);
    }
    // The host hands the changes over with the next block.
    track.buffer.clear();
    track.plugin->processBlock (track.buffer, track.midi);
    return true;
}

constexpr int blocksPerPass = seconds * (int) sampleRate / blockSize;

double cpuSeconds()   { return (double) std::clock() / CLOCKS_PER_SEC; }

void report (benchmark::State& state, double audioSeconds, double processSeconds, double cpu)
{
    state.counters["realtime"] = benchmark::Counter (audioSeconds / processSeconds);
    state.counters["realtimeCpu"] = benchmark::Counter (audioSeconds / cpu);
    state.SetItemsProcessed ((int64_t) (audioSeconds * sampleRate));
}

void processBlocks (benchmark::State& state, Settings settings, bool silenceAfterLoud)
{
    Track track;
    if (! load (state, track, settings))
        return;

    if (silenceAfterLoud)
    {
        // Two seconds of loud signal, then silence in which the tails decay towards denormals.
        for (int b = 0; b < 2 * (int) sampleRate / blockSize; ++b)
        {
            track.fill (b * blockSize, 4.0f);
            track.plugin->processBlock (track.buffer, track.midi);
        }
    }

    double audio = 0.0, processing = 0.0, cpu = 0.0;
    for (auto _ : state)
    {
        double pass = 0.0;
        const double cpuStart = cpuSeconds();
        for (int b = 0; b < blocksPerPass; ++b)
        {
            if (silenceAfterLoud)
                track.buffer.clear();
            else
                track.fill (b * blockSize);
            pass += track.timedBlock();
        }
        cpu += cpuSeconds() - cpuStart;
        state.SetIterationTime (pass);
        processing += pass;
        audio += seconds;
    }
    report (state, audio, processing, cpu);
}

// Sixteen instances one after another on each block, as a host with sixteen tracks runs
// them, each playing the music from another place. "realtime" is per instance.
void sixteenInstances (benchmark::State& state)
{
    constexpr int instances = 16;
    std::vector<Track> tracks (instances);
    for (auto& track : tracks)
        if (! load (state, track, {}))
            return;

    const int length = music().getNumSamples() - blockSize;
    double audio = 0.0, processing = 0.0, cpu = 0.0;
    for (auto _ : state)
    {
        double pass = 0.0;
        const double cpuStart = cpuSeconds();
        for (int b = 0; b < blocksPerPass; ++b)
            for (int i = 0; i < instances; ++i)
            {
                tracks[(size_t) i].fill ((b * blockSize + i * 7919) % length);
                pass += tracks[(size_t) i].timedBlock();
            }
        cpu += cpuSeconds() - cpuStart;
        state.SetIterationTime (pass);
        processing += pass;
        audio += seconds * instances;
    }
    report (state, audio, processing, cpu);
}

const struct { const char* name; Settings settings; bool silenceAfterLoud; } cases[] = {
    { "Delay1024", {}, false },
    { "Delay1024/SilenceAfterLoud", {}, true },
    { "Delay4096At200ms", { { "BBD Stage", 1.0f }, { "Delay Time", 1.0f } }, false },
    { "Flanger", { { "Effect Mode", 0.5f } }, false },
    { "Ensemble", { { "Effect Mode", 1.0f } }, false },
    { "Ensemble/SilenceAfterLoud", { { "Effect Mode", 1.0f } }, true },
    { "DelayValveOnOutput", { { "Tube path", 0.5f } }, false },
};

void registerAll()
{
    for (auto& c : cases)
        benchmark::RegisterBenchmark ((std::string ("HostProcessBlock/") + c.name).c_str(), processBlocks, c.settings, c.silenceAfterLoud)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("HostProcessBlock/Delay1024/SixteenInstances", sixteenInstances)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI gui;

    for (int i = 1; i < argc; ++i)
        if (juce::String arg (argv[i]); arg.startsWith ("--bundle="))
        {
            bundlePath = arg.fromFirstOccurrenceOf ("=", false, false);
            std::copy (argv + i + 1, argv + argc, argv + i);
            --argc;
            break;
        }

    const auto target = orvo::bench::applyTargetOption (argc, argv);
    if (target.empty())
        return 1;
    benchmark::AddCustomContext ("vector target", target);
    benchmark::AddCustomContext ("bundle", bundlePath.toStdString());

    registerAll();
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
