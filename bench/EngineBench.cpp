// Cost of OrvoAudioProcessor::processBlock at 48 kHz in 512-sample blocks of a
// music-like stereo signal, per setting. "realtime" is seconds of audio per CPU second.

#include <benchmark/benchmark.h>

#include "MusicLike.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Feeds a loop of generated music through the processor block by block and reports the rate as
// seconds of audio per CPU second. The single-instance cases come from a table that a static
// initialiser registers before main runs, and they share one benchmark body. A separate benchmark
// runs sixteen processors in turn. Setup, settings and warm-up happen before the timed loop, but
// refilling the buffer is timed along with the processing.
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int loopSeconds = 4;

juce::AudioBuffer<float> musicLike()   { return orvo::bench::musicLike (sampleRate, loopSeconds); }

using Settings = std::vector<std::pair<const char*, float>>;

void configure (OrvoAudioProcessor& p, const Settings& settings)
{
    // Values are in the parameter's own units, so effectMode 2.0 is converted to 0..1 here. An id
    // must name an existing parameter, because the pointer is used unchecked.
    for (auto& [id, value] : settings)
    {
        auto* param = p.apvts.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
}

void processBlocks (benchmark::State& state, Settings settings, bool silenceAfterLoud)
{
    // Static, so the music is generated once and shared by all cases and by repeated calls of this
    // function.
    static const auto music = musicLike();

    OrvoAudioProcessor p;
    configure (p, settings);
    p.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    const auto nextBlock = [&]
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, music, ch, position, blockSize);
        // The loop length is 192000 - 512 = 191488 samples, exactly 374 blocks. The last start is
        // 190976, then 0 again, so a copy never runs past the end.
        position = (position + blockSize) % (music.getNumSamples() - blockSize);
    };

    // 2 * 48000 / 512 truncates to 187 untimed blocks.
    if (silenceAfterLoud)
    {
        // Two seconds of loud signal, then silence in which the tails decay towards denormals.
        for (int i = 0; i < 2 * (int) sampleRate / blockSize; ++i)
        {
            nextBlock();
            buffer.applyGain (4.0f);
            p.processBlock (buffer, midi);
        }
    }

    for (auto _ : state)
    {
        // Processing overwrites the buffer, so silence has to be written again before every block.
        if (silenceAfterLoud)
            buffer.clear();
        else
            nextBlock();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    // kIsRate divides by the elapsed time: 1000 iterations are 10.67 s of audio, and 0.1 s of CPU
    // time would give about 107.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
    state.SetItemsProcessed (state.iterations() * blockSize);
}

// Sixteen instances run one after another on each block, as a host with sixteen tracks
// runs them: their states no longer all fit the caches. "realtime" is per instance.
void sixteenInstances (benchmark::State& state)
{
    static const auto music = musicLike();
    constexpr int instances = 16;

    std::vector<std::unique_ptr<OrvoAudioProcessor>> processors;
    std::vector<juce::AudioBuffer<float>> buffers;
    for (int i = 0; i < instances; ++i)
    {
        processors.push_back (std::make_unique<OrvoAudioProcessor>());
        processors.back()->prepareToPlay (sampleRate, blockSize);
        buffers.emplace_back (2, blockSize);
    }

    juce::MidiBuffer midi;
    int position = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < instances; ++i)
        {
            // A buffer per instance keeps the audio memory separate too, not just the processor
            // states.
            auto& buffer = buffers[(size_t) i];
            // Each track plays the music from another place.
            const int from = (position + i * 7919) % (music.getNumSamples() - blockSize);
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, music, ch, from, blockSize);
            processors[(size_t) i]->processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
        benchmark::ClobberMemory();
        position = (position + blockSize) % (music.getNumSamples() - blockSize);
    }

    // One iteration counts 16 * 512 / 48000 = 0.17 s of audio, which keeps the figure comparable
    // with the single-instance cases.
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * instances * blockSize / sampleRate,
                                                     benchmark::Counter::kIsRate);
}
BENCHMARK (sixteenInstances)->Name ("ProcessBlock/Delay1024/SixteenInstances");

// Must stay above the registration below, since statics in one file initialise in order of
// definition. An empty settings list leaves the defaults.
const struct { const char* name; Settings settings; bool silenceAfterLoud; } cases[] = {
    { "Delay1024", {}, false },
    { "Delay1024/SilenceAfterLoud", {}, true },
    { "Delay4096At200ms", { { "range", 1.0f }, { "delayTime", 1.0f } }, false },
    { "Flanger", { { "effectMode", 1.0f } }, false },
    { "Ensemble", { { "effectMode", 2.0f } }, false },
    { "Ensemble/SilenceAfterLoud", { { "effectMode", 2.0f } }, true },
    { "Ensemble/Triangle", { { "effectMode", 2.0f }, { "shape", 1.0f } }, false },
    { "DelayValveOnOutput", { { "tubePath", 1.0f } }, false },
};

const bool registered = []
{
    for (auto& c : cases)
        benchmark::RegisterBenchmark ((std::string ("ProcessBlock/") + c.name).c_str(), processBlocks, c.settings, c.silenceAfterLoud);
    return true;
}();
} // namespace
