#include "FactoryPresets.h"

namespace factory
{
orvo::Controls presetValues (int)                                     { return orvo::defaultControls(); }
juce::String presetName (int)                                         { return {}; }
int findPreset (const juce::String&)                                  { return 0; }
void fillPresetBox (juce::ComboBox&, juce::AudioProcessorValueTreeState&) {}
void applyPreset (juce::AudioProcessorValueTreeState&, int)           {}
int previousId (int selected, int highest) noexcept                   { return selected == 0 ? highest : ((selected + highest - 2) % highest) + 1; }
int nextId (int selected, int highest) noexcept                       { return selected == 0 ? 1 : (selected % highest) + 1; }
}
