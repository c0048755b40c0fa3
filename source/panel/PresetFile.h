#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// Preset files: the parameter tree as indented XML text.
namespace presetFile
{
// A preset is a few kilobytes; a larger file is refused unread.
constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

// The file a chosen name is saved as: the name with ".xml" appended unless it already ends
// in it (in any case), so "Lead" gives Lead.xml and "Lead 1.2" gives "Lead 1.2.xml",
// never another file whose name happens to share the part before a dot.
juce::File withXmlExtension (const juce::File& chosen);

// The tree in the framework's default text form: declaration, indentation, CR LF, 60-column wrap.
juce::String text (juce::AudioProcessorValueTreeState&);

// Writes the tree to withXmlExtension (chosen) through a staged file; false on any failure,
// which leaves an existing file untouched. reason, when given, receives why.
bool save (juce::AudioProcessorValueTreeState&, const juce::File& chosen, juce::String* reason = nullptr);

// Replaces the tree from the file and removes factoryProgram; false (nothing changed)
// when the file is unreadable, too large, not valid UTF-8, not XML or not a parameter tree.
bool load (juce::AudioProcessorValueTreeState&, const juce::File&);
}
