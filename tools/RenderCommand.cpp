#include "RenderCommand.h"

#include "AnalysisJson.h"
#include "ParameterText.h"
#include "Progress.h"
#include "Render.h"
#include "StagedOutputs.h"

#include "look/PanelSnapshot.h"
#include "panel/FactoryPresets.h"
#include "panel/PresetFile.h"
#include "processor/ParameterXml.h"

#include <iostream>

namespace orvoRender
{
namespace
{
// The blob as the processor would accept it; setStateInformation itself ignores bad
// blobs silently, which on a command line would hide a wrong file.
Failure readState (const juce::File& file, juce::MemoryBlock& blob)
{
    const auto path = "--state " + file.getFullPathName();

    if (! file.existsAsFile())
        return Failure::io (path + ": no such file");
    if (! file.loadFileAsData (blob))
        return Failure::io (path + ": cannot read");

    auto* bytes = static_cast<const char*> (blob.getData());
    const bool framed = blob.getSize() > 8
                        && juce::ByteOrder::littleEndianInt (bytes) == 0x21324356   // "VC2!"
                        && (juce::int32) juce::ByteOrder::littleEndianInt (bytes + 4) > 0;

    const auto textBytes = framed ? juce::jmin ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), blob.getSize() - 8) : 0;

    if (! framed || orvo::parameterXml::parse (bytes + 8, textBytes) == nullptr)
        return Failure::io (path + ": not an ORVO state blob");
    return {};
}

juce::String presetTable()
{
    juce::String out;
    for (int id = 1; id <= factory::highestId; ++id)
        out << juce::String (id).paddedLeft (' ', 3) << "  " << factory::presetName (id) << "\n";
    return out;
}

Failure writeText (const juce::File& file, const juce::String& text)
{
    return file.replaceWithText (text) ? Failure {} : Failure::io ("cannot write " + file.getFullPathName());
}

Failure writeData (const juce::File& file, const juce::MemoryBlock& data)
{
    return file.replaceWithData (data.getData(), data.getSize()) ? Failure {} : Failure::io ("cannot write " + file.getFullPathName());
}

class Command
{
public:
    explicit Command (const RenderOptions& o) : options (o) {}

    Failure run()
    {
        const auto started = juce::Time::getHighResolutionTicks();

        if (auto failure = checkInputs())
            return failure;
        if (auto failure = checkOutputs())
            return failure;
        if (auto failure = applySettings())
            return failure;

        if (options.listParams)
            std::cout << parameterTable (processor) << std::flush;
        if (options.listPresets)
            std::cout << presetTable() << std::flush;

        RenderStats stats;
        if (options.renders())
            if (auto failure = job.run (processor, renderSettings(), outputs.stage (*options.output), stats))
                return failure;

        if (auto failure = writeAfterRender())
            return failure;
        if (auto failure = outputs.commit())
            return failure;

        if (options.stats && options.renders())
            printStats (stats, juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - started));
        return {};
    }

private:
    Failure checkInputs()
    {
        if (options.preset)
        {
            presetId = factory::findPreset (*options.preset);
            if (presetId == 0)
                return Failure::usage ("--preset '" + *options.preset + "': no such factory preset (see --list-presets)");
        }

        for (auto& [id, value] : options.settings)
        {
            ParameterSetting s;
            if (auto failure = resolveSetting (processor.apvts, id, value, s))
                return failure;
            settings.add (s);
        }

        if (options.renders())
            if (auto failure = job.open (*options.input, options.cv))
                return failure;

        if (options.state)
            if (auto failure = readState (*options.state, stateBlob))
                return failure;

        if (options.presetFile && ! options.presetFile->existsAsFile())
            return Failure::io ("--preset-file " + options.presetFile->getFullPathName() + ": no such file");

        return {};
    }

    Failure checkOutputs()
    {
        const std::pair<const std::optional<juce::File>*, const char*> targets[] = {
            { &options.output, "output" },        { &options.json, "--json" },
            { &options.saveState, "--save-state" }, { &options.panelPng, "--panel-png" },
        };

        for (auto& [file, option] : targets)
            if (file->has_value())
                if (auto failure = outputs.check (**file, option))
                    return failure;

        if (options.savePreset)
            return outputs.check (presetFile::withXmlExtension (*options.savePreset), "--save-preset");
        return {};
    }

    Failure applySettings()
    {
        if (options.state)
            processor.setStateInformation (stateBlob.getData(), (int) stateBlob.getSize());

        if (presetId != 0)
            factory::applyPreset (processor.apvts, presetId);

        if (options.presetFile && ! presetFile::load (processor.apvts, *options.presetFile))
            return Failure::io ("--preset-file " + options.presetFile->getFullPathName() + ": not a readable ORVO preset file");

        for (auto& s : settings)
            apply (s);
        return {};
    }

    Failure writeAfterRender()
    {
        if (options.json)
            if (auto failure = writeText (outputs.stage (*options.json), analysisJson (processor.analysis())))
                return failure;

        if (options.saveState)
        {
            juce::MemoryBlock blob;
            processor.getStateInformation (blob);
            if (auto failure = writeData (outputs.stage (*options.saveState), blob))
                return failure;
        }

        if (options.savePreset)
        {
            const auto target = presetFile::withXmlExtension (*options.savePreset);
            if (! presetFile::save (processor.apvts, outputs.stage (target)))
                return Failure::io ("--save-preset: cannot write " + target.getFullPathName());
        }

        if (options.panelPng && ! writePanelPng (processor, outputs.stage (*options.panelPng), options.scale))
            return Failure::io ("--panel-png: cannot write " + options.panelPng->getFullPathName());

        return {};
    }

    RenderSettings renderSettings() const
    {
        RenderSettings s;
        s.blockSize = options.blockSize;
        s.tailSeconds = options.tailSeconds;
        s.bits = options.bits;
        s.tempo = options.tempo;
        s.monoOut = options.monoOut;
        s.progress = ! options.quiet && ProgressBar::stderrIsTerminal();
        return s;
    }

    static void printStats (const RenderStats& s, double commandSeconds)
    {
        const double audioSeconds = (double) s.samples / s.sampleRate;
        const double outside = commandSeconds > 0.0 ? 100.0 * (commandSeconds - s.processSeconds) / commandSeconds : 0.0;
        std::cerr << "orvo-render: " << juce::String (audioSeconds, 2) << " s of audio in "
                  << juce::String (commandSeconds, 3) << " s (processBlock " << juce::String (s.processSeconds, 3)
                  << " s, " << juce::String (outside, 1) << " % outside it)" << std::endl;
    }

    const RenderOptions& options;
    OrvoAudioProcessor processor;
    RenderJob job;
    StagedOutputs outputs;
    juce::MemoryBlock stateBlob;
    juce::Array<ParameterSetting> settings;
    int presetId = 0;
};
} // namespace

Failure runCommand (const RenderOptions& options)
{
    return Command (options).run();
}
} // namespace orvoRender
