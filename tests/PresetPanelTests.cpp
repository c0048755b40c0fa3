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

// The state can change under an open panel: a host restores a project, or a preset file is
// loaded. On its next tick the box shows what the tree names, and sends no gesture doing so.
TEST (PresetPanel, BoxFollowsTheStateAfterARestore)
{
    PresetTempFolder temp;
    OrvoAudioProcessor processor;
    OrvoPanel panel (processor);
    auto& box = panel.getPresetBox();

    const auto blobWith = [] (juce::var stored)
    {
        OrvoAudioProcessor source;
        setPlain (source.apvts, "width", 0.4f);
        if (! stored.isVoid())
            source.apvts.state.setProperty (factoryProgram, stored, nullptr);
        juce::MemoryBlock blob;
        source.getStateInformation (blob);
        return blob;
    };

    {
        OrvoAudioProcessor source;
        factory::applyPreset (source.apvts, 12);
        ASSERT_TRUE (presetFile::save (source.apvts, temp / "Night"));
    }

    // before: what the panel did first (0 = nothing, -1 = load the file); then the restored state.
    struct Case { int before; juce::var stored; int shown; const char* text; };
    const Case cases[] = {
        { 3,  7,                       7, "7  Sub echo" },
        { 3,  juce::var(),             0, "Factory presets" },
        { 3,  factory::highestId + 1,  0, "Factory presets" },
        { -1, 9,                       9, nullptr },
        { -1, juce::var(),             0, "Factory presets" },
        { 0,  152,                     152, "152  Feedback Lab / Tide" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.before) + " then " + c.stored.toString());
        if (c.before > 0)
        {
            box.setSelectedId (c.before, juce::sendNotificationSync);
        }
        else if (c.before < 0)
        {
            ASSERT_TRUE (panel.loadPresetFrom (temp / "Night.xml"));
        }
        panel.timerCallback();
        if (c.before < 0)
        {
            EXPECT_EQ (box.getTextWhenNothingSelected(), "Night") << "a tick after a load keeps the file's name";
        }

        const auto blob = blobWith (c.stored);
        HostGestures gestures (processor);
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        const auto restored = currentControls (processor.apvts);
        panel.timerCallback();

        EXPECT_EQ (box.getSelectedId(), c.shown);
        const auto shownText = c.shown == 0 ? box.getTextWhenNothingSelected() : box.getText();
        EXPECT_EQ (shownText, c.text != nullptr ? juce::String (c.text) : box.getItemText (box.indexOfItemId (c.shown)));
        EXPECT_EQ (gestures.begins(), 0);

        // Showing the preset applied nothing: the parameters are the state's.
        const auto after = currentControls (processor.apvts);
        for (int i = 0; i < orvo::Controls::size; ++i)
            EXPECT_EQ (after[i], restored[i]) << orvo::controlIds[i];
        EXPECT_FLOAT_EQ (after.width, 0.4f);

        // The arrows step on from the shown preset.
        press (panel.getNextButton());
        EXPECT_EQ (box.getSelectedId(), factory::nextId (c.shown));
    }
}

// Saving asks about the file that will be written, and only then: "Lead" asks about Lead.xml;
// "Lead 1.2" writes "Lead 1.2.xml" without a question and leaves "Lead 1.xml" alone.
TEST (PresetPanel, OverwriteQuestionNamesTheFileWritten)
{
    PresetTempFolder temp;
    const juce::String old ("<PARAMETERS/>");
    ASSERT_TRUE ((temp / "Lead.xml").replaceWithText (old));
    ASSERT_TRUE ((temp / "Lead 1.xml").replaceWithText (old));

    OrvoAudioProcessor processor;
    OrvoPanel panel (processor);
    juce::Array<juce::File> asked;
    bool answer = false;
    panel.askToReplace = [&] (const juce::File& target, std::function<void (bool)> reply)
    {
        asked.add (target);
        reply (answer);
    };

    struct Case { const char* typed; bool replace; const char* written; const char* question; bool replaced; };
    const Case cases[] = {
        { "Lead",      false, "Lead.xml",     "Lead.xml", false },
        { "Lead",      true,  "Lead.xml",     "Lead.xml", true },
        { "Lead 1.2",  false, "Lead 1.2.xml", nullptr,    true },
        { "New.xml",   false, "New.xml",      nullptr,    true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        asked.clear();
        answer = c.replace;
        panel.saveAskingFirst (temp / c.typed);

        if (c.question != nullptr)
        {
            ASSERT_EQ (asked.size(), 1);
            EXPECT_EQ (asked[0], temp / c.question);
        }
        else
        {
            EXPECT_TRUE (asked.isEmpty());
        }
        EXPECT_EQ ((temp / c.written).loadFileAsString() != old, c.replaced);
        EXPECT_EQ ((temp / "Lead 1.xml").loadFileAsString(), old);
    }
}
