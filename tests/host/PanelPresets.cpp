// The factory presets as the panel applies them, for the host tests to compare with what
// a host loads: the real panel's selector steps through every preset on one processor,
// as a user would, and after each choice the processor's state is printed.
// One line per preset: "<item text>\t<state blob in the framework's base-64 text>".
#include "panel/OrvoPanel.h"
#include "processor/PluginProcessor.h"

#include <iostream>

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    OrvoAudioProcessor processor;
    OrvoPanel panel (processor);
    auto& box = panel.getPresetBox();

    for (int index = 0; index < box.getNumItems(); ++index)
    {
        box.setSelectedItemIndex (index, juce::sendNotificationSync);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        std::cout << box.getText() << "\t" << state.toBase64Encoding() << "\n";
    }
    return std::cout.good() ? 0 : 1;
}
