#pragma once

#include <juce_graphics/juce_graphics.h>

// Stateless hardware drawing primitives. Each draws in the context's current
// coordinate space and leaves its colour, fill and font changed.
namespace tele
{
// The framework's default typeface at a pixel height and style (juce::Font::bold etc.).
juce::Font font (float height, int style = juce::Font::plain);

// A bevelled metal plate: diagonal gradient, dark rim, top highlight line.
// The highlight runs from x + corner to right - corner, so it vanishes when w <= 2 * corner.
void metal (juce::Graphics&, juce::Rectangle<float> r, juce::Colour c, float corner);

// A slotted screw head of radius 4 centred at (x, y); angle from +x towards +y.
void screw (juce::Graphics&, float x, float y, float angle);

// A knob with its 21-tick scale; angles in radians clockwise from straight up.
// Only the scale takes the accent colour; the pointer is not limited to the scale.
void dial (juce::Graphics&, float cx, float cy, float r, float pointer, float start, float end, juce::Colour accent);

// The two layers of a dial: everything that stays while the knob turns, and its pointer.
// dial() is dialBody() followed by dialPointer().
void dialBody (juce::Graphics&, float cx, float cy, float r, float start, float end, juce::Colour accent);
void dialPointer (juce::Graphics&, float cx, float cy, float r, float pointer);

// Width of the dial's pointer for a dial of radius r: 0.11 of the knob, held to 1.3 ... 3.5.
float pointerWidth (float r) noexcept;
}

// A screwed section plate with its title (left) and subtitle (right) on one line
// between the screws. No title means no text at all.
void drawPanel (juce::Graphics&, juce::Rectangle<int> r, const juce::String& title, const juce::String& subtitle);
