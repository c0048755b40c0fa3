#pragma once

#include "AudioFiles.h"
#include "Failure.h"

#include "processor/PluginProcessor.h"

#include <atomic>
#include <optional>

namespace orvoRender
{
struct RenderSettings
{
    int blockSize = 512;
    std::optional<double> tailSeconds;   // default: the processor's tail
    OutputFormat format;
    std::optional<double> tempo;         // unset: the processor sees a play head without tempo
    bool monoOut = false;
    bool progress = false;
    std::atomic<juce::int64>* framesDone = nullptr;   // when set, the render adds the frames it has done
};

struct RenderStats
{
    double sampleRate = 0.0;
    juce::int64 samples = 0;             // input plus tail, per channel
    double wallSeconds = 0.0;            // the whole run, files included
    double processSeconds = 0.0;         // inside processBlock
};

// Drives the processor as a host does: buses to fit the files, prepareToPlay at
// the input's rate, then fixed-size blocks (the last one shorter) over the input
// and its tail of silence.
class RenderJob
{
public:
    // Opens the input and the CV file; writes nothing.
    Failure open (const juce::File& input, const std::optional<juce::File>& cv);

    // The sample frames the render will produce: the input and its tail.
    juce::int64 totalFrames (const OrvoAudioProcessor&, const RenderSettings&) const;

    // Streams the render into a staged output file in the settings' format, stopping at
    // the first write error (which the file keeps) or interruption.
    Failure run (OrvoAudioProcessor&, const RenderSettings&, orvo::StagedFile& output, RenderStats&);

private:
    AudioInput input, cv;
    bool withCv = false;
};
} // namespace orvoRender
