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
    std::vector<juce::File> inputs;                 // with --out-dir: every IN, rendered in turn
    std::optional<juce::File> outDir;
    std::optional<juce::String> format;             // with --out-dir; default: each input's own
    std::optional<int> jobs;                        // with --out-dir; default: every core
    int blockSize = 512;
    std::optional<double> tailSeconds;              // default: the processor's tail
    std::optional<int> bits;                        // default: the output format's
    std::optional<double> quality;                  // lossy outputs, 0 … 10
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

    bool quiet = false, stats = false, help = false, version = false;
    std::optional<juce::File> demoDir;

    // True when IN and OUT name a render to run.
    bool renders() const noexcept   { return input.has_value(); }

    // True when many inputs are rendered into one folder.
    bool batch() const noexcept     { return outDir.has_value(); }
};

// Parses the arguments after the program name. Checks only what needs no file
// or processor: syntax, numbers, and which options go together.
Failure parseOptions (const juce::StringArray& args, RenderOptions& options);

// The --help and --version texts.
juce::String usageText();
juce::String versionText();
} // namespace orvoRender
