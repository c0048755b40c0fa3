#pragma once

#include "ParameterText.h"
#include "Render.h"
#include "RenderOptions.h"

#include "processor/PluginProcessor.h"

namespace orvoRender
{
// The settings a command line gives: --state, --preset, --preset-file and each --set,
// checked once and then applied, in that order, to as many processors as need them.
class SettingsPlan
{
public:
    // Resolves the preset and every --set against tree, reads the state blob and checks
    // the preset file; a failure names the option at fault.
    Failure check (const RenderOptions&, juce::AudioProcessorValueTreeState& tree);

    // Applies them to a processor, as the panel would.
    Failure apply (OrvoAudioProcessor&) const;

private:
    const RenderOptions* options = nullptr;
    juce::MemoryBlock stateBlob;
    int presetId = 0;
};

// How the command line asks for a render in the given format (no progress bar: the caller
// decides where progress shows).
RenderSettings renderSettingsFor (const RenderOptions&, const OutputFormat&);

// The files the settings are read from (--state, --cv, --preset-file), each with its
// option's name: an output must never be one of them.
std::vector<std::pair<juce::File, const char*>> settingsInputs (const RenderOptions&);

// Runs one command line on a fresh processor, in this order: checks every
// setting and opens every input (failing before anything is written), applies
// --state, --preset, --preset-file and --set, prints the lists, renders, writes
// the outputs and only then moves them into place.
Failure runCommand (const RenderOptions&);

// The factory presets with their IDs, a line each.
juce::String presetTable();
} // namespace orvoRender
