#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The panel's look-and-feel: standard widgets drawn as dark metal hardware.
// No state of its own beyond the base class's colour table.
class ZevLnF : public juce::LookAndFeel_V4
{
public:
    ZevLnF();
};
