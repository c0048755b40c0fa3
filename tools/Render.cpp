/*
 * Streams an input file, and a control file if one is given, through the processor block by block
 * into an audio writer. open must succeed before run, because run takes its sample rate and
 * channel counts from the opened files. run settles the bus layout, opens the writer and prepares
 * the processor, then repeats read, process and write. The first failure ends that loop, and the
 * processor is still released and detached from the play head afterwards.
 */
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
            // Quarter notes are seconds times beats per second: sample 96000 at 48000 Hz and 120
            // BPM gives 2 * 120 / 60 = 4.
            info.setPpqPosition ((double) position / sampleRate * *bpm / 60.0);
        }
        return info;
    }

    // First sample of the block about to be processed; run sets it before each processBlock call.
    juce::int64 position = 0;

private:
    std::optional<double> bpm;
    double sampleRate;
};

Failure setLayout (OrvoAudioProcessor& p, int inputChannels, bool withCv, bool monoOut)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (inputChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    // The layout needs an entry for each bus the processor has, so an unused second input is
    // listed as disabled rather than left out.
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
    if (auto failure = input.open (inputFile, "input"))
        return failure;

    withCv = cvFile.has_value();
    if (cvFile)
    {
        if (auto failure = cv.open (*cvFile, "--cv"))
            return failure;
        // Nothing here resamples, so at another rate the control signal would drift against the
        // input.
        if (cv.sampleRate() < input.sampleRate() || cv.sampleRate() > input.sampleRate())
            return Failure::io ("--cv " + cvFile->getFullPathName() + ": sample rate " + juce::String (cv.sampleRate())
                                + " differs from the input's " + juce::String (input.sampleRate()));
    }
    return {};
}

juce::int64 RenderJob::totalFrames (const OrvoAudioProcessor& p, const RenderSettings& settings) const
{
    // Only an unset tail falls back to the processor's; an explicit 0 is kept and adds nothing.
    // 2.5 s at 44100 Hz adds 110250 frames.
    const double tail = settings.tailSeconds.value_or (p.getTailLengthSeconds());
    return input.frames() + (juce::int64) std::llround (tail * input.sampleRate());
}

Failure RenderJob::run (OrvoAudioProcessor& p, const RenderSettings& settings, orvo::StagedFile& output, RenderStats& stats)
{
    const auto startTicks = juce::Time::getHighResolutionTicks();
    juce::int64 processTicks = 0;

    const double rate = input.sampleRate();
    const int inChannels = input.channels();
    const int cvChannels = withCv ? 1 : 0;
    const int outChannels = settings.monoOut ? 1 : 2;
    const int blockSize = settings.blockSize;

    if (auto failure = setLayout (p, inChannels, withCv, settings.monoOut))
        return failure;

    AudioOutput writer;
    if (auto failure = writer.open (output, settings.format, rate, outChannels))
        return failure;

    const juce::int64 total = totalFrames (p, settings);

    RenderPlayHead head (settings.tempo, rate);
    // head is a local, so the processor must let go of this pointer before run returns. That is
    // why the loop below is left with break and not with a return.
    p.setPlayHead (&head);
    p.setNonRealtime (true);
    p.setRateAndBufferSizeDetails (rate, blockSize);
    p.prepareToPlay (rate, blockSize);

    // Input channels first, then the CV channel (its own channels read beside it);
    // outputs share the first channels.
    const int numChannels = juce::jmax (inChannels + cvChannels, outChannels);
    // Wide enough for either side: mono input with CV and stereo output needs max (1 + 1, 2) = 2
    // channels, stereo input with CV needs 3.
    juce::AudioBuffer<float> io (numChannels, blockSize);
    juce::AudioBuffer<float> cvIn (withCv ? cv.channels() : 0, blockSize);
    juce::MidiBuffer midi;
    ProgressBar progress (settings.progress);
    Failure failure;

    for (juce::int64 pos = 0; pos < total && ! failure; pos += blockSize)
    {
        // The last block takes what is left: 1000 frames in blocks of 512 give 512, then 488.
        const int n = (int) juce::jmin ((juce::int64) blockSize, total - pos);
        auto* const* channels = io.getArrayOfWritePointers();
        // The buffer still holds the previous block's output. With mono input and stereo output,
        // the second channel would otherwise carry it back into the processor.
        io.clear();

        // Past their ends the inputs give zeros: that is the tail.
        failure = input.read (channels, n);
        if (! failure && withCv)
        {
            failure = cv.read (cvIn.getArrayOfWritePointers(), n);
            // The read fills as many channels as the CV file has, but only the first goes on, into
            // the channel right after the input's.
            std::copy (cvIn.getReadPointer (0), cvIn.getReadPointer (0) + n, channels[inChannels]);
        }
        if (failure)
            break;

        // Refers to the same memory with a length of n, so the processor works in place and sees
        // the true size of a short last block.
        juce::AudioBuffer<float> block (channels, numChannels, n);
        head.position = pos;

        const auto before = juce::Time::getHighResolutionTicks();
        p.processBlock (block, midi);
        processTicks += juce::Time::getHighResolutionTicks() - before;

        // An interruption is looked for only after a good write, so it can't replace a write
        // error.
        if (! writer.write (block.getArrayOfReadPointers(), n))
            failure = Failure::io ("output " + output.destination().getFullPathName() + ": " + writer.error());
        else
            failure = interruption();

        progress.update ((double) (pos + n) / (double) total);
        if (settings.framesDone != nullptr)
            settings.framesDone->fetch_add (n, std::memory_order_relaxed);
    }

    progress.finish();
    p.releaseResources();
    p.setPlayHead (nullptr);

    // Closing completes the header; the staged file keeps any error for its finish.
    if (! failure)
        failure = writer.close();

    // Filled in after a failed loop too; samples is then the planned total, not the number
    // written.
    stats.sampleRate = rate;
    stats.samples = total;
    stats.processSeconds = juce::Time::highResolutionTicksToSeconds (processTicks);
    stats.wallSeconds = juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - startTicks);
    return failure;
}
} // namespace orvoRender
