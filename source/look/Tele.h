#pragma once

#include <juce_graphics/juce_graphics.h>

// Stateless hardware drawing primitives. Each draws in the context's current
// coordinate space and leaves its colour, fill and font changed.
namespace tele
{
// A bevelled metal plate: diagonal gradient, dark rim, top highlight line.
void metal (juce::Graphics&, juce::Rectangle<float> r, juce::Colour c, float corner);

// A slotted screw head of radius 4 centred at (x, y); angle from +x towards +y.
void screw (juce::Graphics&, float x, float y, float angle);

// A knob with its 21-tick scale; angles in radians clockwise from straight up.
void dial (juce::Graphics&, float cx, float cy, float r, float pointer, float start, float end, juce::Colour accent);
}

// A screwed section plate with its title (left) and subtitle (right).
void drawPanel (juce::Graphics&, juce::Rectangle<int> r, const juce::String& title, const juce::String& subtitle);
