#include "Render.h"

#include "Interruption.h"
#include "Progress.h"

#include <cmath>

namespace orvoRender
{
namespace
{
// The transport of an offline host: playing from the start, at a fixed tempo if one was given.
class RenderPlayHead : public juce::AudioPlayHead
{
public:
    RenderPlayHead (std::optional<double> bpmToReport, double rate) : bpm (bpmToReport), sampleRate (rate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / sampleRate);
        if (bpm)
        {
            info.setBpm (*bpm);
            info.setPpqPosition ((double) position / sampleRate * *bpm / 60.0);
        }
        return info;
    }

    juce::int64 position = 0;

private:
    std::optional<double> bpm;
    double sampleRate;
};

Failure setLayout (OrvoAudioProcessor& p, int inputChannels, bool withCv, bool monoOut)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    if (p.getBusCount (true) >= 2)
        layout.inputBuses.add (withCv ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::disabled());
    else if (withCv)
        return Failure::io ("--cv: this build of the processor has no \"CV In\" bus");
    layout.outputBuses.add (monoOut ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());

    if (! p.setBusesLayout (layout))
        return Failure::io ("the processor refused the bus layout");
    return {};
}
} // namespace

Failure RenderJob::open (const juce::File& inputFile, const std::optional<juce::File>& cvFile)
{
    inputPath = inputFile.getFullPathName();
    if (auto failure = openAudio (inputFile, "input", input))
        return failure;

    if (cvFile)
    {
        if (auto failure = openAudio (*cvFile, "--cv", cv))
            return failure;
        if (cv->sampleRate < input->sampleRate || cv->sampleRate > input->sampleRate)
            return Failure::io ("--cv " + cvFile->getFullPathName() + ": sample rate " + juce::String (cv->sampleRate)
                                + " differs from the input's " + juce::String (input->sampleRate));
    }
    return {};
}

Failure RenderJob::run (OrvoAudioProcessor& p, const RenderSettings& settings, orvo::StagedFile& output, RenderStats& stats)
{
    jassert (input != nullptr);
    const auto startTicks = juce::Time::getHighResolutionTicks();
    juce::int64 processTicks = 0;

    const double rate = input->sampleRate;
    const int inChannels = (int) input->numChannels;
    const int cvChannels = cv != nullptr ? 1 : 0;
    const int outChannels = settings.monoOut ? 1 : 2;
    const int blockSize = settings.blockSize;

    if (auto failure = setLayout (p, inChannels, cv != nullptr, settings.monoOut))
        return failure;

    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (auto failure = createWriter (output, settings.format, rate, outChannels, writer))
        return failure;

    const double tail = settings.tailSeconds.value_or (p.getTailLengthSeconds());
    const juce::int64 total = input->lengthInSamples + (juce::int64) std::llround (tail * rate);

    RenderPlayHead head (settings.tempo, rate);
    p.setPlayHead (&head);
    p.setNonRealtime (true);
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);

    // Input channels first, then the CV channel; outputs share the first channels.
    const int numChannels = juce::jmax (inChannels + cvChannels, outChannels);
    juce::AudioBuffer<float> io (numChannels, blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress (settings.progress);
    Failure failure;

    for (juce::int64 pos = 0; pos < total && ! failure; pos += blockSize)
    {
        const int n = (int) juce::jmin ((juce::int64) blockSize, total - pos);
        auto* const* channels = io.getArrayOfWritePointers();
        io.clear();

        // Past their ends the readers fill with zeros: that is the tail.
        if (! input->read (channels, inChannels, pos, n))
            failure = Failure::io ("input " + inputPath + ": read error");
        else if (cv != nullptr && ! cv->read (channels + inChannels, 1, pos, n))
            failure = Failure::io ("--cv: read error");
        if (failure)
            break;

        juce::AudioBuffer<float> block (channels, numChannels, n);
        head.position = pos;

        const auto before = juce::Time::getHighResolutionTicks();
        p.processBlock (block, midi);
        processTicks += juce::Time::getHighResolutionTicks() - before;

        if (! writer->writeFromFloatArrays (block.getArrayOfReadPointers(), outChannels, n))
            failure = Failure::io ("output " + output.destination().getFullPathName() + ": "
                                   + (output.error().isNotEmpty() ? output.error() : "the " + settings.format.name() + " writer failed"));
        else
            failure = interruption();

        progress.update ((double) (pos + n) / (double) total);
    }

    progress.finish();
    p.releaseResources();
    p.setPlayHead (nullptr);

    // The writer completes its header as it goes; the staged file keeps any error for its finish.
    writer.reset();
    if (! failure)
        completeHeader (output, settings.format);

    stats.sampleRate = rate;
    stats.samples = total;
    stats.processSeconds = juce::Time::highResolutionTicksToSeconds (processTicks);
    stats.wallSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    return failure;
}
} // namespace orvoRender
