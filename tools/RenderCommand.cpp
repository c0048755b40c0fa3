/*
 * Carries out one parsed command line on a single processor. SettingsPlan splits the settings work
 * in two: check validates them and keeps the state blob and the preset number, and apply replays
 * them on a processor. Command runs its checks first, then applies the plan, renders, and hands
 * its results to StagedOutputs, whose commit is the last step that can fail. The same processor
 * serves throughout, so the files written after a render describe the processor as the render left
 * it.
 */
#include "RenderCommand.h"

#include "AnalysisJson.h"
#include "FileChecks.h"
#include "Progress.h"
#include "Render.h"
#include "StagedOutputs.h"
#include "StandardOutput.h"

#include "look/PanelSnapshot.h"
#include "panel/FactoryPresets.h"
#include "panel/PresetFile.h"
#include "processor/ParameterXml.h"

namespace orvoRender
{
namespace
{
// A state blob is a few kilobytes; a larger file is refused unread.
constexpr juce::int64 maxStateBytes = 8 * 1024 * 1024;

// The blob as the processor would accept it; setStateInformation itself ignores bad
// blobs silently, which on a command line would hide a wrong file.
Failure readState (const juce::File& file, juce::MemoryBlock& blob)
{
    const auto path = "--state " + file.getFullPathName();

    if (const auto problem = inputProblem (file); problem.isNotEmpty())
        return Failure::io (path + ": " + problem);
    if (file.getSize() > maxStateBytes)
        return Failure::io (path + ": " + juce::File::descriptionOfSizeInBytes (file.getSize())
                            + " is far too large for an ORVO state blob (at most 8 MB)");
    if (! file.loadFileAsData (blob))
        return Failure::io (path + ": cannot read");

    auto* bytes = static_cast<const char*> (blob.getData());
    // Eight header bytes come before the text: a marker and a length, both little-endian. The size
    // test has to stand first, since it keeps both reads inside the blob. Taking the length as
    // signed turns away zero and values with the top bit set.
    const bool framed = blob.getSize() > 8
                        && juce::ByteOrder::littleEndianInt (bytes) == 0x21324356   // "VC2!"
                        && (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4) > 0;

    // A length beyond the end of the file is cut to what is there: 5000 declared in a file of 1008
    // bytes leaves 1000 to parse.
    const auto textBytes = framed ? juce::jmin ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 8) : 0;

    // The parse is only a trial and its result is dropped; apply hands the processor the raw blob,
    // header included.
    if (! framed || orvo::parameterXml::parse (bytes + 8, textBytes) == nullptr)
        return Failure::io (path + ": not an ORVO state blob");
    return {};
}

} // namespace

Failure SettingsPlan::check (const RenderOptions& o, juce::AudioProcessorValueTreeState& tree)
{
    // Only the address is kept, so the options must outlive every later call to apply.
    options = &o;

    if (o.preset)
    {
        // Zero stands for no preset, both as the answer to a failed search and as the member's
        // initial value, which apply tests.
        presetId = factory::findPreset (*o.preset);
        if (presetId == 0)
            return Failure::usage ("--preset '" + *o.preset + "': no such factory preset (see --list-presets)");
    }

    // The resolved setting is thrown away: this pass only shows that the ID and the value fit, so
    // that a bad --set is reported before any parameter changes.
    for (auto& [id, value] : o.settings)
    {
        ParameterSetting s;
        if (auto failure = resolveSetting (tree, id, value, s))
            return failure;
    }

    if (o.state)
        if (auto failure = readState (*o.state, stateBlob))
            return failure;

    // Only the file itself is checked at this point; whether it holds a preset comes out when
    // apply loads it.
    if (o.presetFile)
        if (const auto problem = inputProblem (*o.presetFile); problem.isNotEmpty())
            return Failure::io ("--preset-file " + o.presetFile->getFullPathName() + ": " + problem);
    return {};
}

// Later steps override earlier ones, so a --set wins over the same parameter in a preset. A
// failure part of the way leaves the settings already applied in the processor.
Failure SettingsPlan::apply (OrvoAudioProcessor& processor) const
{
    jassert (options != nullptr);

    // The cast to int can't overflow, because readState refuses anything over 8 MB.
    if (options->state)
        processor.setStateInformation (stateBlob.getData(), (int) stateBlob.getSize());

    if (presetId != 0)
        factory::applyPreset (processor.apvts, presetId);

    if (options->presetFile && ! presetFile::load (processor.apvts, *options->presetFile))
        return Failure::io ("--preset-file " + options->presetFile->getFullPathName() + ": not a readable ORVO preset file");

    // Resolved again here: each processor has parameters of its own.
    for (auto& [id, value] : options->settings)
    {
        ParameterSetting s;
        if (auto failure = resolveSetting (processor.apvts, id, value, s))
            return failure;
        // The namespace is needed: inside this class a plain apply would find the member function,
        // which takes a processor.
        orvoRender::apply (s);
    }
    return {};
}

RenderSettings renderSettingsFor (const RenderOptions& options, const OutputFormat& format)
{
    RenderSettings s;
    s.blockSize = options.blockSize;
    s.tailSeconds = options.tailSeconds;
    s.format = format;
    s.tempo = options.tempo;
    s.monoOut = options.monoOut;
    return s;
}

// The names are string literals, so the returned pointers stay valid after options is gone.
std::vector<std::pair<juce::File, const char*>> settingsInputs (const RenderOptions& options)
{
    std::vector<std::pair<juce::File, const char*>> files;
    const std::pair<const std::optional<juce::File>*, const char*> named[] = {
        { &options.state, "--state" }, { &options.cv, "--cv" }, { &options.presetFile, "--preset-file" },
    };
    for (auto& [file, option] : named)
        if (file->has_value())
            files.emplace_back (**file, option);
    return files;
}

juce::String presetTable()
{
    juce::String out;
    // IDs start at 1, which leaves 0 free to mean that no preset was chosen.
    for (int id = 1; id <= factory::highestId; ++id)
        out << juce::String (id).paddedLeft (' ', 3) << "  " << factory::presetName (id) << "\n";
    return out;
}

namespace
{
// Holds what one command line needs from start to end. The checks fill in plan, format and job,
// and the later steps read them, so the order in run matters.
class Command
{
public:
    explicit Command (const RenderOptions& o) : options (o) {}

    Failure run()
    {
        const auto started = juce::Time::getHighResolutionTicks();

        if (auto failure = checkNoOutputIsAnInput())
            return failure;
        if (auto failure = checkInputs())
            return failure;
        if (auto failure = checkOutputs())
            return failure;
        if (auto failure = plan.apply (processor))
            return failure;

        // Printed after the settings are applied, so the current values in the table include them.
        if (options.listParams)
            if (auto failure = printToStandardOutput (parameterTable (processor)))
                return failure;
        if (options.listPresets)
            if (auto failure = printToStandardOutput (presetTable()))
                return failure;

        RenderStats stats;
        if (options.renders())
        {
            // The staged file is finished before the other outputs are written, so an error kept
            // from the render ends the command here.
            auto& output = outputs.open (*options.output);
            if (auto failure = job.run (processor, renderSettings(), output, stats))
                return failure;
            if (auto failure = outputs.finish (output))
                return failure;
        }

        if (auto failure = writeAfterRender())
            return failure;
        // An earlier return skips this call, so a failed step never gets as far as committing
        // outputs.
        if (auto failure = outputs.commit())
            return failure;

        if (options.stats && options.renders())
            printStats (stats, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started));
        return {};
    }

private:
    // Writing an output over an input would destroy the input, however it is spelled.
    Failure checkNoOutputIsAnInput() const
    {
        auto inputs = settingsInputs (options);
        // Put in front so that a clash with IN is the first one reported for an output.
        if (options.input)
            inputs.emplace (inputs.begin(), *options.input, "input");

        // Each output is compared with each input by the destination StagedFile gives for it, not
        // by the path as typed.
        for (auto& [output, outputOption] : outputTargets())
            for (auto& [input, inputOption] : inputs)
                if (sameFile (input, orvo::StagedFile::destinationOf (output)))
                    return Failure::usage (juce::String (outputOption) + " " + output.getFullPathName() + ": the same file as "
                                           + inputOption + " " + input.getFullPathName() + "; it would be destroyed");
        return {};
    }

    std::vector<std::pair<juce::File, const char*>> outputTargets() const
    {
        std::vector<std::pair<juce::File, const char*>> targets;
        const std::pair<const std::optional<juce::File>*, const char*> named[] = {
            { &options.output, "output" },        { &options.json, "--json" },
            { &options.saveState, "--save-state" }, { &options.panelPng, "--panel-png" },
        };
        for (auto& [file, option] : named)
            if (file->has_value())
                targets.emplace_back (**file, option);
        // The name is completed here just as it is in writeAfterRender, so the checks look at the
        // path that will really be written.
        if (options.savePreset)
            targets.emplace_back (presetFile::withXmlExtension (*options.savePreset), "--save-preset");
        return targets;
    }

    Failure checkInputs()
    {
        // The format is settled before any input is opened, and kept for renderSettings.
        if (options.renders())
            if (auto failure = outputFormatFor (*options.output, options.bits, options.quality, "output", format))
                return failure;

        if (auto failure = plan.check (options, processor.apvts))
            return failure;

        if (options.renders())
            if (auto failure = job.open (*options.input, options.cv))
                return failure;
        return {};
    }

    Failure checkOutputs()
    {
        for (auto& [file, option] : outputTargets())
            if (auto failure = outputs.check (file, option))
                return failure;
        return {};
    }

    Failure writeAfterRender()
    {
        if (options.json)
            if (auto failure = outputs.write (*options.json, analysisJson (processor.analysis())))
                return failure;

        // Without a render this saves the state just as the settings left it.
        if (options.saveState)
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            if (auto failure = outputs.write (*options.saveState, blob.getData(), blob.getSize()))
                return failure;
        }

        if (options.savePreset)
            if (auto failure = outputs.write (presetFile::withXmlExtension (*options.savePreset), presetFile::text (processor.apvts)))
                return failure;

        if (options.panelPng)
        {
            // The picture is encoded in memory first, so a failure to make it is reported before
            // anything is written for it.
            const auto image = snapshotPanel (processor, options.scale);
            juce::MemoryOutputStream png;
            if (! image.isValid() || ! juce::PNGImageFormat().writeImageToStream (image, png))
                return Failure::io ("--panel-png " + options.panelPng->getFullPathName() + ": cannot make the picture");
            if (auto failure = outputs.write (*options.panelPng, png.getData(), png.getDataSize()))
                return failure;
        }

        return {};
    }

    RenderSettings renderSettings() const
    {
        auto s = renderSettingsFor (options, format);
        s.progress = ! options.quiet && ProgressBar::stderrIsTerminal();
        return s;
    }

    static void printStats (const RenderStats& s, double commandSeconds)
    {
        // The division relies on a completed render having set the sample rate; run calls this
        // only in that case.
        const double audioSeconds = (double) s.samples / s.sampleRate;
        // Share of the command's time not spent in processBlock: 2 s in all with 1.5 s inside
        // gives 25 %. The test avoids dividing by zero.
        const double outside = commandSeconds > 0.0 ? 100.0 * (commandSeconds - s.processSeconds) / commandSeconds : 0.0;
        printError (juce::String (audioSeconds, 2) + " s of audio in "
                    + juce::String (commandSeconds, 3) + " s (processBlock " + juce::String (s.processSeconds, 3)
                    + " s, " + juce::String (outside, 1) + " % outside it)");
    }

    // A reference, so the caller's options must live as long as the command.
    const RenderOptions& options;
    OrvoAudioProcessor processor;
    RenderJob job;
    StagedOutputs outputs;
    SettingsPlan plan;
    OutputFormat format;
};
} // namespace

Failure runCommand (const RenderOptions& options)
{
    return Command (options).run();
}
} // namespace orvoRender
