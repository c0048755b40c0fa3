/*
 * Builds the list of parameters the plugin shows to the host, each with its ID, display name,
 * range, step and default. Rows of plain data go through two small helpers that create the JUCE
 * parameters, and the processor's constructor gives the finished layout to its parameter tree. The
 * IDs are also the keys for saved values and for the engine's lookups, so renaming one cuts it off
 * from both.
 */
#include "PluginProcessor.h"

namespace
{
// start, end and def are in the parameter's own units, not normalised to 0 to 1; interval is the
// step values snap to, counted from start.
struct FloatSpec { const char* id; const char* name; float start, end, interval, def; };
struct ChoiceSpec { const char* id; const char* name; const char* items; };

using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

void addFloat (Layout& layout, const FloatSpec& s)
{
    // The 1 is JUCE's version hint, which Audio Unit builds use to keep parameter order stable
    // when later versions add some.
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { s.id, 1 }, s.name,
                                                             juce::NormalisableRange<float> (s.start, s.end, s.interval),
                                                             s.def));
}

void addChoice (Layout& layout, const ChoiceSpec& s)
{
    // Each piece between bars becomes one choice, numbered from 0, and the final 0 makes the first
    // the default. "BBD Delay|Flanger|Vintage Ensemble" makes Flanger 1. The tree stores the
    // number, so inserting or reordering items changes what saved states mean.
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { s.id, 1 }, s.name,
                                                              juce::StringArray::fromTokens (s.items, "|", ""), 0));
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout OrvoAudioProcessor::createParameterLayout()
{
    // Host order. The engine reads these in its own order (orvo::controlIds).
    Layout layout;
    addFloat  (layout, { "delayTime", "Delay Time", 0.0f, 1.0f, 0.01f, 0.42f });
    addChoice (layout, { "effectMode", "Effect Mode", "BBD Delay|Flanger|Vintage Ensemble" });

    // Multiples of 0.01 are mostly not exact floats, so a default written here can differ slightly
    // from its snapped value; the processor's constructor evens that out.
    const FloatSpec levels[] = {
        { "feedback",  "Feedback",    0.0f, 1.0f, 0.01f, 0.32f },
        { "overdrive", "Tube Drive",  0.0f, 1.0f, 0.01f, 0.34f },
        { "colour",    "Colour",      0.0f, 1.0f, 0.01f, 0.58f },
        { "inLevel",   "Input Level", 0.0f, 1.0f, 0.01f, 0.68f },
        { "modFreq",   "LFO Rate",    0.0f, 1.0f, 0.01f, 0.28f },
        { "cvLevel",   "Mod Depth",   0.0f, 1.0f, 0.01f, 0.62f },
        { "dryWet",    "Mix",         0.0f, 1.0f, 0.01f, 0.52f },
        { "output",    "Output",      0.0f, 1.0f, 0.01f, 0.78f },
    };
    for (auto& s : levels)
        addFloat (layout, s);

    addChoice (layout, { "range", "BBD Stage", "1024 (20 ms)|4096 (200 ms)" });
    addChoice (layout, { "cvSource", "CV Source", "Ensemble Dual-LFO|Internal LFO|Analog Drift|Sample & Hold" });
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "phaseInvert", 1 }, "Out-of-Phase Chorus", true));

    // A step of 1 leaves only whole numbers: negative can be 0 or 1, shape 0 to 5. A default may
    // lie between steps: 1/7 is about 0.142857, which the processor snaps to 0.143 at
    // construction.
    const FloatSpec rest[] = {
        { "syncTime",     "Delay sync",   0.0f, 6.0f, 1.0f,   0.0f },
        { "imperfection", "Clock noise",  0.0f, 1.0f, 0.001f, 0.06f },
        { "negative",     "Negative FB",  0.0f, 1.0f, 1.0f,   0.0f },
        { "resonance",    "Resonance",    0.0f, 1.0f, 0.001f, 0.15f },
        { "width",        "Width",        0.0f, 2.0f, 0.001f, 1.0f },
        { "fast",         "Fast Hz",      0.1f, 15.0f, 0.001f, 5.2f },
        { "offset1",      "Tap 1",        0.0f, 1.0f, 0.001f, 1.0f / 7.0f },
        { "offset2",      "Tap 2",        0.0f, 1.0f, 0.001f, 2.0f / 7.0f },
        { "offset3",      "Tap 3",        0.0f, 1.0f, 0.001f, 3.0f / 7.0f },
        { "offset4",      "Tap 4",        0.0f, 1.0f, 0.001f, 4.0f / 7.0f },
        { "offset5",      "Tap 5",        0.0f, 1.0f, 0.001f, 5.0f / 7.0f },
        { "offset6",      "Tap 6",        0.0f, 1.0f, 0.001f, 6.0f / 7.0f },
        { "bias",         "Bias",        -0.5f, 0.5f, 0.001f, 0.12f },
        { "warmth",       "Warmth",       0.0f, 1.0f, 0.001f, 0.35f },
        { "tubeMix",      "Tube mix",     0.0f, 1.0f, 0.001f, 0.68f },
        { "trim",         "Tube level",   0.0f, 1.5f, 0.001f, 0.78f },
        { "shape",        "Waveform",     0.0f, 5.0f, 1.0f,   0.0f },
        { "sync",         "LFO sync",     0.0f, 7.0f, 1.0f,   0.0f },
        { "phase",        "Phase",        0.0f, 1.0f, 0.001f, 0.0f },
        { "stereo",       "Stereo phase", 0.0f, 1.0f, 0.001f, 0.25f },
        { "target",       "Mod target",   0.0f, 5.0f, 1.0f,   0.0f },
        { "amount",       "Amount",      -1.0f, 1.0f, 0.001f, 0.25f },
        { "tubePath",     "Tube path",    0.0f, 2.0f, 1.0f,   0.0f },
        { "filterPath",   "Filter path",  0.0f, 2.0f, 1.0f,   0.0f },
        { "cross",        "Cross return", 0.0f, 1.0f, 1.0f,   0.0f },
    };
    for (auto& s : rest)
        addFloat (layout, s);

    return layout;
}
