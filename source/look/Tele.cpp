#include "Tele.h"

namespace tele
{
void metal (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, float corner)
{
    g.setColour (c);
    g.fillRoundedRectangle (r, corner);
}

void screw (juce::Graphics&, float, float, float) {}
void dial (juce::Graphics&, float, float, float, float, float, float, juce::Colour) {}
}

void drawPanel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String&, const juce::String&)
{
    tele::metal (g, r.toFloat(), juce::Colour (0xff45463e), 5.0f);
}
