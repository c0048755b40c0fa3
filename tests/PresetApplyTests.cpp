/*
 * Tests how a factory preset gets into the parameters, how the choice is remembered and how the
 * preset box shows it. applyPreset sends each control to the host and stores the preset's id as a
 * property on the root of the state tree. That property is the link between the parts: the state
 * blob carries it, and fillPresetBox reads it to select an item. The parameters themselves are
 * never derived from it again, which several tests check by comparing all controls before and
 * after.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "panel/FactoryPresets.h"
#include "processor/PluginProcessor.h"

namespace
{
// Turns an id into the position in the host's parameter list, which is what the recorded events
// carry. The id must name an existing parameter.
int hostIndex (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    return apvts.getParameter (id)->getParameterIndex();
}

const juce::Identifier factoryProgram ("factoryProgram");
} // namespace

TEST (PresetApply, DarkBbdAfterMovingEveryControl)
{
    OrvoAudioProcessor processor;
    auto& apvts = processor.apvts;
    // On a fresh processor a parameter that the preset skipped would already hold its default and
    // go unnoticed.
    moveEveryControl (apvts);

    // Created after the controls were moved, so that the log holds the preset's events alone and
    // the exact count below can hold.
    HostGestures log (processor);
    factory::applyPreset (apvts, 3);

    // Each parameter in Controls order: begin, value, end; all 38, also those already in place.
    ASSERT_EQ (log.events.size(), (size_t) 3 * orvo::Controls::size);
    for (int i = 0; i < orvo::Controls::size; ++i)
    {
        const auto index = hostIndex (apvts, orvo::controlIds[i]);
        const HostGestures::Kind kinds[] = { HostGestures::begin, HostGestures::value, HostGestures::end };

        for (int k = 0; k < 3; ++k)
        {
            // Three consecutive events belong to one control: for i = 2 they are events 6, 7 and
            // 8.
            EXPECT_EQ (log.events[(size_t) (3 * i + k)].index, index) << orvo::controlIds[i];
            EXPECT_EQ (log.events[(size_t) (3 * i + k)].kind, kinds[k]) << orvo::controlIds[i];
        }
    }

    const std::pair<const char*, float> dark[] = {
        { "delayTime", 0.9f }, { "range", 1 }, { "feedback", 0.57f }, { "overdrive", 0.39f },
        { "colour", 0.39f }, { "modFreq", 0.3f }, { "cvLevel", 0.04f }, { "output", 0.76f },
    };

    for (int i = 0; i < orvo::Controls::size; ++i)
    {
        const auto* id = orvo::controlIds[i];
        auto* p = apvts.getParameter (id);

        // Every other parameter, the taps included, returns to its default as the
        // parameter holds it (the taps' k/7 snaps to the 0.001 grid).
        auto expected = p->convertFrom0to1 (p->getDefaultValue());
        // The ids are compared as text, since the pointers in the two lists need not be equal. A
        // control not listed in dark keeps the default set above.
        for (const auto& [darkId, v] : dark)
            if (juce::String (darkId) == id)
                expected = v;

        EXPECT_NEAR (plainValue (apvts, id), expected, 1.0e-6f) << id;
    }

    EXPECT_EQ (apvts.getParameter ("range")->getCurrentValueAsText(), "4096 (200 ms)");
    EXPECT_EQ ((int) apvts.state.getProperty (factoryProgram), 3);
}

TEST (PresetApply, EveryPresetReachesTheParameters)
{
    // One processor serves all presets, so each is applied on top of the one before and a value
    // left behind by that one fails the comparison.
    OrvoAudioProcessor processor;
    auto& apvts = processor.apvts;

    for (int id = 1; id <= factory::highestId; ++id)
    {
        factory::applyPreset (apvts, id);
        const auto wanted = factory::presetValues (id);

        for (int i = 0; i < orvo::Controls::size; ++i)
            ASSERT_EQ (plainValue (apvts, orvo::controlIds[i]), asStored (apvts, orvo::controlIds[i], wanted[i]))
                << "preset " << id << ", " << orvo::controlIds[i];

        ASSERT_EQ ((int) apvts.state.getProperty (factoryProgram), id);
    }
}

TEST (PresetApply, UnknownIdChangesNothing)
{
    OrvoAudioProcessor processor;
    auto& apvts = processor.apvts;
    // Applying a valid preset first puts a factoryProgram into the state, so the text comparison
    // also shows whether an unknown id alters or removes it.
    factory::applyPreset (apvts, 7);
    const auto before = apvts.copyState().toXmlString();

    HostGestures log (processor);
    // Valid ids run from 1 to highestId; these values lie just outside both ends, with one
    // negative.
    for (int id : { 0, -1, factory::highestId + 1 })
        factory::applyPreset (apvts, id);

    EXPECT_TRUE (log.events.empty());
    EXPECT_EQ (apvts.copyState().toXmlString(), before);
}

TEST (PresetApply, FactoryProgramTravelsWithTheState)
{
    OrvoAudioProcessor source;
    factory::applyPreset (source.apvts, 5);
    setPlain (source.apvts, "feedback", 0.2f); // a knob turned afterwards keeps the choice

    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    OrvoAudioProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_EQ ((int) restored.apvts.state.getProperty (factoryProgram), 5);

    // The parameters come from the state, not from the preset.
    const auto expected = currentControls (source.apvts);
    const auto actual = currentControls (restored.apvts);
    for (int i = 0; i < orvo::Controls::size; ++i)
        EXPECT_EQ (actual[i], expected[i]) << orvo::controlIds[i];
    // Comparing the two processors alone would also pass if both had lost the edit, so the edited
    // value is checked by itself.
    EXPECT_FLOAT_EQ (actual.feedback, 0.2f);
}

TEST (PresetApply, FreshStateHasNoFactoryProgram)
{
    OrvoAudioProcessor source;
    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    OrvoAudioProcessor restored;
    // Gives the target a factoryProgram of 9 beforehand. Restoring a state without the property
    // has to remove it, not merge the two trees.
    factory::applyPreset (restored.apvts, 9);
    restored.setStateInformation (blob.getData(), (int) blob.getSize());

    EXPECT_FALSE (restored.apvts.state.hasProperty (factoryProgram));
}

TEST (PresetBox, ItemsHeadingsAndTexts)
{
    OrvoAudioProcessor processor;
    juce::ComboBox box;
    factory::fillPresetBox (box, processor.apvts);

    // The headings checked further down are not part of this count.
    ASSERT_EQ (box.getNumItems(), factory::highestId);
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        // Item ids start at 1 because a ComboBox uses 0 for "nothing selected".
        const auto id = i + 1;
        EXPECT_EQ (box.getItemId (i), id);
        EXPECT_EQ (box.getItemText (i), juce::String (id) + "  " + factory::presetName (id));
    }

    // The loop above takes its names from presetName itself, so these written-out texts are what
    // notices a changed name or a shifted table.
    EXPECT_EQ (box.getItemText (0), "1  Tape drift");
    EXPECT_EQ (box.getItemText (23), "24  Fog / Wide");
    EXPECT_EQ (box.getItemText (24), "25  Tape Slap / Close");
    EXPECT_EQ (box.getItemText (151), "152  Feedback Lab / Tide");

    // Headings: "Originals" first, then one per family in table order.
    juce::StringArray headings;
    // Headings have no item id and cannot be read through the box's item calls, so the menu behind
    // it is walked.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (it.getItem().isSectionHeader)
            headings.add (it.getItem().text);

    ASSERT_EQ (headings.size(), 1 + factory::numFamilies);
    EXPECT_EQ (headings[0], "Originals");
    for (int f = 0; f < factory::numFamilies; ++f)
        EXPECT_EQ (headings[f + 1], factory::families[f].name);

    EXPECT_EQ (box.getTextWhenNothingSelected(), "Factory presets");
}

TEST (PresetBox, ShowsTheStoredChoiceWithoutApplyingIt)
{
    // A selected id of 0 with empty text means that nothing is selected.
    struct Case { juce::var stored; int selected; const char* text; };

    const Case cases[] = {
        { juce::var(),  0,   ""                       },  // absent
        { 5,            5,   "5  Dub return"          },
        { 152,          152, "152  Feedback Lab / Tide" },
        { 153,          0,   ""                       },  // not offered
        { -2,           0,   ""                       },
        { "x",          0,   ""                       },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stored.toString());

        OrvoAudioProcessor processor;
        // The void case leaves the property out altogether, so it stands for a state in which no
        // preset was ever chosen.
        if (! c.stored.isVoid())
            processor.apvts.state.setProperty (factoryProgram, c.stored, nullptr);

        const auto before = currentControls (processor.apvts);

        juce::ComboBox box;
        int changes = 0;
        // Attached before the box is filled, so that a change reported during the fill is counted.
        box.onChange = [&] { ++changes; };
        factory::fillPresetBox (box, processor.apvts);

        EXPECT_EQ (box.getSelectedId(), c.selected);
        EXPECT_EQ (box.getText(), c.text);
        EXPECT_EQ (changes, 0);

        const auto after = currentControls (processor.apvts);
        for (int i = 0; i < orvo::Controls::size; ++i)
            EXPECT_EQ (after[i], before[i]) << orvo::controlIds[i];
    }
}

TEST (PresetBox, RefillingKeepsOneCopyOfEachItem)
{
    OrvoAudioProcessor processor;
    factory::applyPreset (processor.apvts, 12);

    juce::ComboBox box;
    factory::fillPresetBox (box, processor.apvts);
    // Appending instead of starting over would double the item count, and the selection has to
    // come through the second fill as well.
    factory::fillPresetBox (box, processor.apvts);

    EXPECT_EQ (box.getNumItems(), factory::highestId);
    EXPECT_EQ (box.getSelectedId(), 12);
}
