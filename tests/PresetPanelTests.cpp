// The preset selector as the panel wires it, drawn under a real X server: the arrows
// from every kind of "nothing selected", re-choosing the shown item, and what a
// reopened panel shows after the state went through the host.

#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "panel/FactoryPresets.h"
#include "panel/OrvoPanel.h"
#include "panel/PresetFile.h"
#include "processor/PluginProcessor.h"

namespace
{
const juce::Identifier factoryProgram ("factoryProgram");

// A left click in the middle of the button, through its own mouse handling.
void press (juce::Component& b)
{
    const auto centre = b.getLocalBounds().getCentre().toFloat();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), centre,
                              juce::ModifierKeys::leftButtonModifier, juce::MouseInputSource::defaultPressure,
                              juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                              juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                              &b, &b, now, centre, now, 1, false);
    b.mouseDown (e);
    b.mouseUp (e);
}

void expectPresetInPlace (juce::AudioProcessorValueTreeState& apvts, int id)
{
    const auto wanted = factory::presetValues (id);
    for (int i = 0; i < orvo::Controls::size; ++i)
        EXPECT_EQ (plainValue (apvts, orvo::controlIds[i]), asStored (apvts, orvo::controlIds[i], wanted[i]))
            << "preset " << id << ", " << orvo::controlIds[i];
}

// The preset box as drawn inside the panel.
juce::Image boxPicture (OrvoPanel& panel)
{
    return panel.createComponentSnapshot (panel.getPresetBox().getBounds(), false);
}

bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
} // namespace

// Nothing selected comes about in three ways; each arrow then starts at its end of the list.
TEST (PresetPanel, ArrowsFromNothingSelected)
{
    enum class Start { fresh, unknownStoredId, afterFileLoad };
    struct Case { const char* name; Start start; bool forward; int selected; };

    const Case cases[] = {
        { "fresh, >",            Start::fresh,           true,  1 },
        { "fresh, <",            Start::fresh,           false, factory::highestId },
        { "unknown stored ID, >", Start::unknownStoredId, true,  1 },
        { "unknown stored ID, <", Start::unknownStoredId, false, factory::highestId },
        { "after a file load, >", Start::afterFileLoad,   true,  1 },
        { "after a file load, <", Start::afterFileLoad,   false, factory::highestId },
    };

    PresetTempFolder temp;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        OrvoAudioProcessor processor;
        auto& apvts = processor.apvts;

        if (c.start == Start::unknownStoredId)
            apvts.state.setProperty (factoryProgram, factory::highestId + 7, nullptr);

        OrvoPanel panel (processor);
        auto& box = panel.getPresetBox();

        if (c.start == Start::afterFileLoad)
        {
            factory::applyPreset (apvts, 10);
            box.setSelectedId (10, juce::dontSendNotification);
            ASSERT_TRUE (presetFile::save (apvts, temp / "Loaded"));
            ASSERT_TRUE (panel.loadPresetFrom (temp / "Loaded.xml"));
        }

        ASSERT_EQ (box.getSelectedId(), 0);
        moveEveryControl (apvts);

        HostGestures gestures (processor);
        press (c.forward ? panel.getNextButton() : panel.getPrevButton());

        EXPECT_EQ (box.getSelectedId(), c.selected);
        EXPECT_EQ (box.getText(), juce::String (c.selected) + "  " + factory::presetName (c.selected));
        EXPECT_EQ ((int) apvts.state.getProperty (factoryProgram), c.selected);
        EXPECT_EQ (gestures.begins(), orvo::Controls::size);
        expectPresetInPlace (apvts, c.selected);
    }
}

TEST (PresetPanel, ArrowsWrapAtBothEnds)
{
    OrvoAudioProcessor processor;
    OrvoPanel panel (processor);
    auto& box = panel.getPresetBox();

    struct Step { bool forward; int selected; };
    const Step steps[] = {
        { false, factory::highestId }, { false, factory::highestId - 1 }, { true, factory::highestId },
        { true, 1 }, { false, factory::highestId }, { true, 1 }, { true, 2 },
    };

    for (const auto& s : steps)
    {
        press (s.forward ? panel.getNextButton() : panel.getPrevButton());
        EXPECT_EQ (box.getSelectedId(), s.selected);
        expectPresetInPlace (processor.apvts, s.selected);
    }
}

// Choosing the item already shown applies nothing: a knob turned since keeps its value.
TEST (PresetPanel, RechoosingTheShownItemAppliesNothing)
{
    OrvoAudioProcessor processor;
    OrvoPanel panel (processor);
    auto& box = panel.getPresetBox();

    box.setSelectedId (14, juce::sendNotificationSync);
    setPlain (processor.apvts, "feedback", 0.12f);
    const auto before = processor.apvts.copyState().toXmlString();

    HostGestures gestures (processor);
    box.setSelectedId (14, juce::sendNotificationSync);

    EXPECT_EQ (gestures.begins(), 0);
    EXPECT_EQ (processor.apvts.copyState().toXmlString(), before);
    EXPECT_FLOAT_EQ (plainValue (processor.apvts, "feedback"), 0.12f);
}

// The state goes through the host into a new processor, whose newly opened panel
// shows the stored item (or nothing, for an ID the list does not offer) and applies nothing.
TEST (PresetPanel, ReopenedPanelAfterAStateRestore)
{
    struct Case { int chosen; juce::var stored; int shown; const char* text; };
    const Case cases[] = {
        { 5,   juce::var(),                  5,   "5  Dub return" },
        { 152, juce::var(),                  152, "152  Feedback Lab / Tide" },
        { 5,   factory::highestId + 1,       0,   "" },
        { 5,   0,                            0,   "" },
    };

    juce::Image nothingShown;
    {
        OrvoAudioProcessor fresh;
        OrvoPanel panel (fresh);
        nothingShown = boxPicture (panel);
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        OrvoAudioProcessor source;
        {
            OrvoPanel panel (source);
            panel.getPresetBox().setSelectedId (c.chosen, juce::sendNotificationSync);
        }
        setPlain (source.apvts, "width", 0.4f); // turned after the choice
        if (! c.stored.isVoid())
            source.apvts.state.setProperty (factoryProgram, c.stored, nullptr);

        juce::MemoryBlock blob;
        source.getStateInformation (blob);

        OrvoAudioProcessor restored;
        restored.setStateInformation (blob.getData(), (int) blob.getSize());
        const auto beforePanel = currentControls (restored.apvts);

        HostGestures gestures (restored);
        OrvoPanel reopened (restored);
        auto& box = reopened.getPresetBox();

        EXPECT_EQ (box.getSelectedId(), c.shown);
        EXPECT_EQ (box.getText(), c.text);
        EXPECT_EQ (box.getTextWhenNothingSelected(), "Factory presets");
        EXPECT_EQ (gestures.begins(), 0);

        // The parameters come from the state, not from the preset.
        const auto after = currentControls (restored.apvts);
        for (int i = 0; i < orvo::Controls::size; ++i)
            EXPECT_EQ (after[i], beforePanel[i]) << orvo::controlIds[i];
        EXPECT_FLOAT_EQ (after.width, 0.4f);

        // Drawn, the box shows the item, or the same picture as a fresh panel's.
        EXPECT_EQ (samePicture (boxPicture (reopened), nothingShown), c.shown == 0);
    }
}
