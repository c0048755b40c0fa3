#pragma once

#include "Failure.h"

#include <optional>
#include <utility>
#include <vector>

namespace orvoRender
{
// Everything the command line asks for. Relative paths are resolved against the
// working folder; unset optionals mean the option was not given.
struct RenderOptions
{
    std::optional<juce::File> input, output;
    int blockSize = 512;
    std::optional<double> tailSeconds;              // default: the processor's tail
    std::optional<int> bits;                        // default: the output format's
    std::vector<std::pair<juce::String, juce::String>> settings;   // --set ID=VALUE, in order
    std::optional<double> tempo;
    std::optional<juce::File> cv;
    bool monoOut = false;

    std::optional<juce::File> state, saveState;
    std::optional<juce::String> preset;
    std::optional<juce::File> presetFile, savePreset;

    bool listParams = false, listPresets = false;
    std::optional<juce::File> json, panelPng;
    float scale = 1.0f;

    bool quiet = false, stats = false, help = false;
    std::optional<juce::File> demoDir;

    // True when IN and OUT name a render to run.
    bool renders() const noexcept   { return input.has_value(); }
};

// Parses the arguments after the program name. Checks only what needs no file
// or processor: syntax, numbers, and which options go together.
Failure parseOptions (const juce::StringArray& args, RenderOptions& options);

juce::String usageText();
} // namespace orvoRender
