#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

// Reading a parameter tree from outside text (host state, preset files).
// The framework's XML parser must only ever see text that passed these checks.
namespace orvo::parameterXml
{
// Parses text of numBytes bytes (not necessarily zero-terminated) and returns its
// root element when it is a "PARAMETERS" tree (tag compared ignoring case);
// null for text that is not valid UTF-8, does not parse, or has another root.
std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes);

// Lets the element replace the whole parameter tree, holding the processor's tree lock.
// Every parameter without a "PARAM" child, or without a finite "value", takes its
// default; other children and attributes stay in the tree.
void replaceState (juce::AudioProcessorValueTreeState& apvts, const juce::XmlElement& root);
}
