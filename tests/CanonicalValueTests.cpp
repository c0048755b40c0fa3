// One value per parameter setting: however a value arrives (construction, a host's
// state, a factory preset, a preset file, automation, a knob), the raw value the
// engine reads and the value the state saves are the parameter's snapped value, bit for bit. Values one ulp off a
// step are the ones that tell: the tree's adapter treats them as "no change".

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "engine/Controls.h"
#include "panel/FactoryPresets.h"
#include "panel/OrvoPanel.h"
#include "panel/PresetFile.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>

namespace
{
std::uint32_t bitsOf (float f)
{
    std::uint32_t u;
    std::memcpy (&u, &f, sizeof u);
    return u;
}

juce::RangedAudioParameter& parameter (OrvoAudioProcessor& p, int index)
{
    return *p.apvts.getParameter (orvo::controlIds[index]);
}

// The parameter's own plain value, read from the parameter object.
float ownValue (juce::RangedAudioParameter& param)
{
    if (auto* f = dynamic_cast<juce::AudioParameterFloat*> (&param))  return f->get();
    if (auto* c = dynamic_cast<juce::AudioParameterChoice*> (&param)) return (float) c->getIndex();
    if (auto* b = dynamic_cast<juce::AudioParameterBool*> (&param))   return b->get() ? 1.0f : 0.0f;
    return NAN;
}

void expectCanonical (OrvoAudioProcessor& p, const char* way)
{
    juce::MemoryBlock state;
    p.getStateInformation (state);
    const auto saved = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (saved, nullptr) << way;

    for (int i = 0; i < orvo::Controls::size; ++i)
    {
        auto& param = parameter (p, i);
        const float raw = p.apvts.getRawParameterValue (orvo::controlIds[i])->load();
        const float snapped = param.convertFrom0to1 (param.getValue());

        EXPECT_EQ (bitsOf (raw), bitsOf (snapped))
            << way << ": " << orvo::controlIds[i] << " reads " << raw << ", snapped " << snapped;
        EXPECT_EQ (bitsOf (ownValue (param)), bitsOf (snapped)) << way << ": " << orvo::controlIds[i] << " holds another value";

        const auto* child = saved->getChildByAttribute ("id", orvo::controlIds[i]);
        ASSERT_NE (child, nullptr) << way << ": " << orvo::controlIds[i];
        EXPECT_EQ (bitsOf ((float) child->getDoubleAttribute ("value")), bitsOf (snapped))
            << way << ": " << orvo::controlIds[i] << " saves " << child->getStringAttribute ("value");
    }
}

// Plain values one ulp below a step (where a step lands on an exact float, the step
// itself): the default's step, or a step near the top of the range.
float awkwardValue (juce::RangedAudioParameter& param, bool nearTop)
{
    const auto& range = param.getNormalisableRange();
    const float step = nearTop ? range.snapToLegalValue (range.start + 0.87f * (range.end - range.start))
                               : param.convertFrom0to1 (param.getDefaultValue());
    const float below = std::nextafter (step, range.start);
    return below >= range.start ? below : step;
}

using Setter = std::function<void (OrvoAudioProcessor&, bool nearTop)>;

void setEveryParameter (OrvoAudioProcessor& p, bool nearTop)
{
    for (int i = 0; i < orvo::Controls::size; ++i)
    {
        auto& param = parameter (p, i);
        param.setValueNotifyingHost (param.convertTo0to1 (awkwardValue (param, nearTop)));
    }
}

// State text written by hand, with short decimals as a person or another tool writes them.
juce::MemoryBlock stateWithShortDecimals (OrvoAudioProcessor& p, bool nearTop)
{
    juce::XmlElement root ("PARAMETERS");
    for (int i = 0; i < orvo::Controls::size; ++i)
    {
        auto& param = parameter (p, i);
        auto* child = root.createNewChildElement ("PARAM");
        child->setAttribute ("id", orvo::controlIds[i]);
        child->setAttribute ("value", juce::String (awkwardValue (param, nearTop), 4));
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (root, block);
    return block;
}

struct Way
{
    const char* name;
    Setter set;
};

const Way ways[] = {
    { "construction", [] (OrvoAudioProcessor&, bool) {} },
    { "automation with notification", setEveryParameter },
    { "automation from the audio thread",
      [] (OrvoAudioProcessor& p, bool nearTop)
      {
          for (int i = 0; i < orvo::Controls::size; ++i)
          {
              auto& param = parameter (p, i);
              const float normalised = param.convertTo0to1 (awkwardValue (param, nearTop));
              static_cast<juce::AudioProcessorParameter&> (param).setValue (normalised);
              param.sendValueChangedMessageToListeners (normalised);
          }
      } },
    { "state restore",
      [] (OrvoAudioProcessor& p, bool nearTop)
      {
          OrvoAudioProcessor source;
          setEveryParameter (source, nearTop);
          juce::MemoryBlock state;
          source.getStateInformation (state);
          p.setStateInformation (state.getData(), (int) state.getSize());
      } },
    { "state text with short decimals",
      [] (OrvoAudioProcessor& p, bool nearTop)
      {
          const auto state = stateWithShortDecimals (p, nearTop);
          p.setStateInformation (state.getData(), (int) state.getSize());
      } },
    { "factory preset",
      [] (OrvoAudioProcessor& p, bool nearTop) { factory::applyPreset (p.apvts, nearTop ? 3 : 97); } },
    { "preset file",
      [] (OrvoAudioProcessor& p, bool nearTop)
      {
          PresetTempFolder temp;
          OrvoAudioProcessor source;
          setEveryParameter (source, nearTop);
          const auto file = temp / "awkward.xml";
          ASSERT_TRUE (presetFile::save (source.apvts, file));
          ASSERT_TRUE (presetFile::load (p.apvts, file));
      } },
    { "panel knobs",
      [] (OrvoAudioProcessor& p, bool nearTop)
      {
          OrvoPanel panel (p);
          for (int i = 0; i < panel.getNumControls(); ++i)
          {
              auto& control = panel.getControl (i);
              control.slider.setValue (awkwardValue (parameter (p, i), nearTop), juce::sendNotificationSync);
          }
      } },
};
} // namespace

TEST (CanonicalValues, EveryWayOfSettingAValueGivesTheSnappedValue)
{
    for (const auto& way : ways)
    {
        for (const bool nearTop : { false, true })
        {
            SCOPED_TRACE (std::string (way.name) + (nearTop ? ", near the top" : ", at the default"));
            OrvoAudioProcessor p;
            way.set (p, nearTop);
            expectCanonical (p, way.name);

            // Back to the defaults' steps from there: again nothing may stay a few ulps off.
            setEveryParameter (p, false);
            expectCanonical (p, way.name);
        }
    }
}
