#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Preset files: the parameter tree as indented XML text.
namespace presetFile
{
// A preset is a few kilobytes; a larger file is refused unread.
constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

// The chosen name with its extension replaced by ".xml" (Tape.old -> Tape.xml).
juce::File withXmlExtension (const juce::File& chosen);

// Writes the tree to withXmlExtension (chosen) through a temporary file; false on any failure,
// which leaves an existing file untouched.
bool save (juce::AudioProcessorValueTreeState&, const juce::File& chosen);

// Replaces the tree from the file and removes factoryProgram; false (nothing changed)
// when the file is unreadable, too large, not valid UTF-8, not XML or not a parameter tree.
bool load (juce::AudioProcessorValueTreeState&, const juce::File&);
}
