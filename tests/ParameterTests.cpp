/*
 * Pins the plugin's parameter tree to a written-out table, so that a changed id, order, range,
 * step, default or text makes a test fail. The first test walks the host's parameter list and the
 * table in step, which makes the row order part of what is checked. The others look at parameter
 * types, at how normalised values turn into plain ones, and at the engine's control list. Each
 * test builds its own processor, so no test depends on changes made by another.
 */
#include <gtest/gtest.h>

#include "engine/Controls.h"
#include "processor/PluginProcessor.h"

namespace
{
// One expected parameter. def may lie between two steps of interval, while defaultText is the text
// shown after snapping.
struct Row { const char* id; const char* name; float start, end, interval, def; const char* defaultText; };

// Host order. Choice and bool rows give the item count as end and the default index.
const Row table[] = {
    { "delayTime", "Delay Time", 0, 1, 0.01f, 0.42f, "0.42" },
    { "effectMode", "Effect Mode", 0, 2, 1, 0, "BBD Delay" },
    { "feedback", "Feedback", 0, 1, 0.01f, 0.32f, "0.32" },
    { "overdrive", "Tube Drive", 0, 1, 0.01f, 0.34f, "0.34" },
    { "colour", "Colour", 0, 1, 0.01f, 0.58f, "0.58" },
    { "inLevel", "Input Level", 0, 1, 0.01f, 0.68f, "0.68" },
    { "modFreq", "LFO Rate", 0, 1, 0.01f, 0.28f, "0.28" },
    { "cvLevel", "Mod Depth", 0, 1, 0.01f, 0.62f, "0.62" },
    { "dryWet", "Mix", 0, 1, 0.01f, 0.52f, "0.52" },
    { "output", "Output", 0, 1, 0.01f, 0.78f, "0.78" },
    { "range", "BBD Stage", 0, 1, 1, 0, "1024 (20 ms)" },
    { "cvSource", "CV Source", 0, 3, 1, 0, "Ensemble Dual-LFO" },
    { "phaseInvert", "Out-of-Phase Chorus", 0, 1, 1, 1, "On" },
    { "syncTime", "Delay sync", 0, 6, 1, 0, "0" },
    { "imperfection", "Clock noise", 0, 1, 0.001f, 0.06f, "0.060" },
    { "negative", "Negative FB", 0, 1, 1, 0, "0" },
    { "resonance", "Resonance", 0, 1, 0.001f, 0.15f, "0.150" },
    { "width", "Width", 0, 2, 0.001f, 1, "1.000" },
    { "fast", "Fast Hz", 0.1f, 15, 0.001f, 5.2f, "5.200" },
    { "offset1", "Tap 1", 0, 1, 0.001f, 0.14285715f, "0.143" },
    { "offset2", "Tap 2", 0, 1, 0.001f, 0.28571430f, "0.286" },
    { "offset3", "Tap 3", 0, 1, 0.001f, 0.42857143f, "0.429" },
    { "offset4", "Tap 4", 0, 1, 0.001f, 0.57142860f, "0.571" },
    { "offset5", "Tap 5", 0, 1, 0.001f, 0.71428573f, "0.714" },
    { "offset6", "Tap 6", 0, 1, 0.001f, 0.85714287f, "0.857" },
    { "bias", "Bias", -0.5f, 0.5f, 0.001f, 0.12f, "0.120" },
    { "warmth", "Warmth", 0, 1, 0.001f, 0.35f, "0.350" },
    { "tubeMix", "Tube mix", 0, 1, 0.001f, 0.68f, "0.680" },
    { "trim", "Tube level", 0, 1.5f, 0.001f, 0.78f, "0.780" },
    { "shape", "Waveform", 0, 5, 1, 0, "0" },
    { "sync", "LFO sync", 0, 7, 1, 0, "0" },
    { "phase", "Phase", 0, 1, 0.001f, 0, "0.000" },
    { "stereo", "Stereo phase", 0, 1, 0.001f, 0.25f, "0.250" },
    { "target", "Mod target", 0, 5, 1, 0, "0" },
    { "amount", "Amount", -1, 1, 0.001f, 0.25f, "0.250" },
    { "tubePath", "Tube path", 0, 2, 1, 0, "0" },
    { "filterPath", "Filter path", 0, 2, 1, 0, "0" },
    { "cross", "Cross return", 0, 1, 1, 0, "0" },
};

TEST (Parameters, MatchTheTableInHostOrder)
{
    OrvoAudioProcessor p;
    const auto& params = p.getParameters();
    // A wrong count has to stop the test here, since the loop indexes both lists up to 37.
    ASSERT_EQ (params.size(), 38);

    for (int i = 0; i < 38; ++i)
    {
        const auto& row = table[i];
        // The range is reached through RangedAudioParameter, so a parameter of another class ends
        // the test before anything is read from it.
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (param, nullptr);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (param->paramID, row.id);
        EXPECT_EQ (param->getVersionHint(), 1);
        // 100 is the length limit for the name, far above the longest one in the table, so nothing
        // is cut.
        EXPECT_EQ (param->getName (100), row.name);
        EXPECT_EQ (param->getLabel(), "");
        EXPECT_TRUE (param->isAutomatable());
        EXPECT_FALSE (param->isMetaParameter());
        const auto& range = param->getNormalisableRange();
        EXPECT_EQ (range.start, row.start);
        EXPECT_EQ (range.end, row.end);
        EXPECT_EQ (range.interval, row.interval);
        EXPECT_EQ (range.skew, 1.0f);
        // The tree snaps a default to the parameter's step (the taps' k/7 become 0.143 ... 0.857).
        const auto snapped = range.snapToLegalValue (row.def);
        // getDefaultValue is normalised to 0..1 and has to be converted before the comparison. For
        // "fast", which runs from 0.1 to 15, a default of 5.2 is held as about 0.342.
        EXPECT_EQ (param->convertFrom0to1 (param->getDefaultValue()), snapped);
        EXPECT_EQ (p.apvts.getRawParameterValue (row.id)->load(), snapped);
        // Checks the table as well: snapping may move a default by half a step at most. offset1
        // goes from 0.14285715 to 0.143, about 0.00014 against the allowed 0.0005.
        EXPECT_NEAR (snapped, row.def, row.interval * 0.5f);
        EXPECT_EQ (param->getCurrentValueAsText(), row.defaultText);
    }
}

TEST (Parameters, KindsAndItems)
{
    OrvoAudioProcessor p;
    const std::pair<const char*, juce::StringArray> choices[] = {
        { "effectMode", { "BBD Delay", "Flanger", "Vintage Ensemble" } },
        { "range", { "1024 (20 ms)", "4096 (200 ms)" } },
        { "cvSource", { "Ensemble Dual-LFO", "Internal LFO", "Analog Drift", "Sample & Hold" } },
    };
    for (auto& [id, items] : choices)
    {
        // Null covers both an unknown id and a parameter of another kind, and must stop the test
        // before choices is read.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.apvts.getParameter (id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, items) << id;
    }
    EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (p.apvts.getParameter ("phaseInvert")), nullptr);

    int floats = 0;
    for (auto* param : p.getParameters())
        floats += dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr ? 1 : 0;
    // 38 parameters less three choices and one bool. Stepped ones such as "shape" and "syncTime"
    // count as floats too, although their step is 1.
    EXPECT_EQ (floats, 34);
}

TEST (Parameters, SteppedFloatsSnapToWholeSteps)
{
    OrvoAudioProcessor p;
    auto* shape = p.apvts.getParameter ("shape");
    shape->setValueNotifyingHost (0.47f); // 2.35 -> 2
    EXPECT_EQ (p.apvts.getRawParameterValue ("shape")->load(), 2.0f);
    EXPECT_EQ (shape->getCurrentValueAsText(), "2");

    auto* bias = p.apvts.getParameter ("bias");
    // The middle of a range that is symmetric about zero must give exactly zero: -0.5 + 0.5 * 1
    // here, -1 + 0.5 * 2 for "amount". The exact comparison lets no rounding residue through.
    bias->setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("bias")->load(), 0.0f);
    auto* amount = p.apvts.getParameter ("amount");
    amount->setValueNotifyingHost (0.5f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("amount")->load(), 0.0f);

    // The range of "trim" ends at 1.5, so a normalised 1 must not come out as a plain 1.
    p.apvts.getParameter ("trim")->setValueNotifyingHost (1.0f);
    EXPECT_EQ (p.apvts.getRawParameterValue ("trim")->load(), 1.5f);
}

// The engine's order and defaults agree with the parameter tree.
TEST (Parameters, EngineOrderAndDefaults)
{
    OrvoAudioProcessor p;
    const auto defaults = orvo::defaultControls();
    for (int i = 0; i < orvo::Controls::size; ++i)
    {
        auto* raw = p.apvts.getRawParameterValue (orvo::controlIds[i]);
        ASSERT_NE (raw, nullptr) << orvo::controlIds[i];
        // Half of the 0.001 step is allowed, so an engine default that is not snapped still
        // agrees: 0.28571430 against 0.286 differs by about 0.0003.
        EXPECT_NEAR (raw->load(), defaults[i], 0.0005f) << orvo::controlIds[i];
    }
}
} // namespace
