#include "PresetFile.h"

namespace presetFile
{
juce::File withXmlExtension (const juce::File& chosen)                      { return chosen.withFileExtension ("xml"); }
bool save (juce::AudioProcessorValueTreeState&, const juce::File&)          { return false; }
bool load (juce::AudioProcessorValueTreeState&, const juce::File&)          { return false; }
}
