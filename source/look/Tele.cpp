/*
 * Draws a metal plate, screws and knobs by stacking gradient fills and lines, so later shapes
 * cover earlier ones and the order of calls is part of the look. The parts of a knob are sized as
 * fractions of the dial radius, and polar() places the ticks, grip outline and pointer. A dial is
 * painted as a body and then a pointer, which lets a caller keep the body and repaint the pointer
 * alone. drawPanel() lays the plate first, then the screws and text on it.
 */
#include "Tele.h"

#include "ZevColours.h"

#include <cmath>

namespace tele
{
namespace
{
constexpr float knobScale = 0.79f; // knob radius over dial radius

// The point at radius rho and angle a (clockwise from straight up) about (cx, cy).
juce::Point<float> polar (float cx, float cy, float rho, float a) noexcept
{
    // The cosine is subtracted because y grows downwards: a = 0 gives (cx, cy - rho), and a
    // quarter turn gives (cx + rho, cy).
    return { cx + rho * std::sin (a), cy - rho * std::cos (a) };
}

// A disc of radius rad lit from the upper left.
void shadedDisc (juce::Graphics& g, float cx, float cy, float rad, juce::Colour lit, juce::Colour dark)
{
    // Both gradient ends lie about 0.86 of the radius from the centre, so the rim beyond them
    // keeps the plain end colours.
    g.setGradientFill (juce::ColourGradient (lit, cx - 0.47f * rad, cy - 0.72f * rad,
                                             dark, cx + 0.5f * rad, cy + 0.72f * rad, false));
    g.fillEllipse (cx - rad, cy - rad, 2.0f * rad, 2.0f * rad);
}
}

juce::Font font (float height, int style)
{
#if JUCE_VERSION >= 0x080000
    return juce::Font (juce::FontOptions (height, style));
#else
    return juce::Font (height, style);
#endif
}

void metal (juce::Graphics& g, juce::Rectangle<float> r, juce::Colour c, float corner)
{
    juce::ColourGradient fill (c.brighter (0.11f), r.getX(), r.getY(),
                               c.darker (0.24f), r.getRight(), r.getBottom(), false);
    fill.addColour (0.46, c);
    g.setGradientFill (fill);
    g.fillRoundedRectangle (r, corner);

    g.setColour (juce::Colour (0xd1000000));
    // Pulled in by half the line's width so the 1 pixel stroke stays inside r.
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);

    g.setColour (juce::Colour (0x66ede0bb));
    g.drawHorizontalLine ((int) (r.getY() + 1.0f), r.getX() + corner, r.getRight() - corner);
}

void screw (juce::Graphics& g, float x, float y, float angle)
{
    // The shadow is the head's own circle one pixel lower; the head then covers all but a sliver
    // at the bottom.
    g.setColour (juce::Colour (0x90000000));
    g.fillEllipse (x - 4.0f, y - 3.0f, 8.0f, 8.0f);

    g.setGradientFill (juce::ColourGradient (juce::Colour (0xfffce7b4), x - 2.0f, y - 3.0f,
                                             juce::Colour (0xff55412b), x + 2.0f, y + 3.0f, false));
    g.fillEllipse (x - 4.0f, y - 4.0f, 8.0f, 8.0f);

    const float dx = 3.0f * std::cos (angle), dy = 3.0f * std::sin (angle);
    g.setColour (juce::Colour (0xff362719));
    g.drawLine (x - dx, y - dy, x + dx, y + dy, 1.2f);
}

float pointerWidth (float r) noexcept
{
    // A radius of 20 gives about 1.74; the limits take over below a radius of about 15 and above
    // about 40.
    return juce::jlimit (1.3f, 3.5f, 0.11f * knobScale * r);
}

void dialBody (juce::Graphics& g, float cx, float cy, float r, float start, float end, juce::Colour accent)
{
    g.setColour (accent);
    for (int i = 0; i <= 20; ++i)
    {
        // Twenty equal steps include both ends: from -2.4 to 2.4 the step is 0.24, and i = 10
        // points straight up.
        const float t = start + (float) i * (end - start) / 20.0f;
        const bool major = i % 5 == 0;
        g.drawLine ({ polar (cx, cy, 0.84f * r, t), polar (cx, cy, (major ? 1.0f : 0.91f) * r, t) },
                    major ? 1.55f : 0.85f);
    }

    const float R = knobScale * r;
    g.setColour (juce::Colour (0x80000000));
    g.fillEllipse (cx - R + 1.0f, cy - R + 3.0f, 2.0f * R, 2.0f * R);

    shadedDisc (g, cx, cy, R, juce::Colour (0xffc7af84), juce::Colour (0xff16130f));
    shadedDisc (g, cx, cy, 0.93f * R, juce::Colour (0xff615b51), juce::Colour (0xff100f0e));

    // Ten scallops round the grip, traced in 80 straight steps.
    juce::Path grip;
    // This is the loop's formula at theta = 0 (0.82 + 0.045), so the loop starts at 1 and
    // closeSubPath() draws the 80th step.
    grip.startNewSubPath (cx, cy - 0.865f * R);
    for (int i = 1; i < 80; ++i)
    {
        const float theta = (float) i * juce::MathConstants<float>::twoPi / 80.0f;
        grip.lineTo (polar (cx, cy, (0.82f + 0.045f * std::cos (10.0f * theta)) * R, theta));
    }
    grip.closeSubPath();
    g.setColour (juce::Colour (0xff201d18));
    g.fillPath (grip);
    g.setColour (juce::Colour (0xff796d5d));
    g.strokePath (grip, juce::PathStrokeType (0.9f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    shadedDisc (g, cx, cy, 0.69f * R, juce::Colour (0xff554f46), juce::Colour (0xff161411));
}

void dialPointer (juce::Graphics& g, float cx, float cy, float r, float pointer)
{
    const float R = knobScale * r;
    g.setColour (juce::Colour (0xfff6e8c6));
    // Reaches past the grip's widest point (0.865 R) but stops short of the knob's edge, so it
    // must be drawn after the body.
    g.drawLine ({ polar (cx, cy, 0.23f * R, pointer), polar (cx, cy, 0.95f * R, pointer) }, pointerWidth (r));
}

void dial (juce::Graphics& g, float cx, float cy, float r, float pointer, float start, float end, juce::Colour accent)
{
    dialBody (g, cx, cy, r, start, end, accent);
    dialPointer (g, cx, cy, r, pointer);
}
}

void drawPanel (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& title, const juce::String& subtitle)
{
    tele::metal (g, r.toFloat(), ZevColours::panel, 5.0f);
    tele::screw (g, (float) r.getX() + 9.0f, (float) r.getY() + 9.0f, 0.8f);
    tele::screw (g, (float) r.getRight() - 9.0f, (float) r.getY() + 9.0f, -0.6f);

    if (title.isEmpty())
        return;

    // The 17 pixel inset clears the screws, which end 13 pixels in; the width is held at 0 for
    // plates narrower than 34.
    const juce::Rectangle<float> line ((float) r.getX() + 17.0f, (float) r.getY() + 8.0f,
                                       (float) juce::jmax (r.getWidth() - 34, 0), 16.0f);
    g.setColour (ZevColours::sodium);
    g.setFont (tele::font (13.0f, juce::Font::bold));
    g.drawText (title, line, juce::Justification::centredLeft, true);

    if (subtitle.isNotEmpty())
    {
        g.setColour (ZevColours::muted);
        g.setFont (tele::font (10.0f));
        g.drawText (subtitle, line, juce::Justification::centredRight, true);
    }
}
