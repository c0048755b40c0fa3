#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "engine/Controls.h"
#include "FactoryTables.h"

// The 24 fixed and 128 generated factory presets (IDs 1 .. 152).
namespace factory
{
constexpr int highestId = 152;

// The 38 values of a preset, in Controls order; defaults for an ID outside 1 .. highestId.
orvo::Controls presetValues (int id);

// The preset's name, e.g. "Tape drift" or "Tape Slap / Close" (family / scene); empty when unknown.
juce::String presetName (int id);

// An ID given as a number or a name (case-insensitive); 0 when there is none.
int findPreset (const juce::String& idOrName);

// Builds the selector's items ("Originals", then one heading per family; item text
// "<id>  <name>"), selects the stored factoryProgram without notification (nothing when
// absent or not offered) and sets the text shown when nothing is selected.
void fillPresetBox (juce::ComboBox&, juce::AudioProcessorValueTreeState&);

// The tree's factoryProgram when it names an offered preset, else 0.
int storedPreset (juce::AudioProcessorValueTreeState&);

// Writes all 38 parameters in Controls order, each in its own gesture, then sets
// factoryProgram. Does nothing for an ID outside 1 .. highestId.
void applyPreset (juce::AudioProcessorValueTreeState&, int id);

// The arrows: from nothing (0) ">" gives 1 and "<" gives highest; both wrap.
int previousId (int selected, int highest = highestId) noexcept;
int nextId (int selected, int highest = highestId) noexcept;
}
