#include "Scope.h"

#include "Tele.h"
#include "ZevColours.h"

namespace
{
constexpr float plotLeft = 989.0f, plotWidth = 274.0f, zeroLine = 26.0f, halfHeight = 15.0f;

float rowFor (int16_t v) noexcept
{
    return (float) v / -32767.0f * halfHeight + zeroLine;
}

// Everything in a row is drawn with the window's top-left corner at (0, 6).
juce::AffineTransform rowOrigin (int y)
{
    return juce::AffineTransform::translation (0.0f, (float) (y - 6));
}
}

TraceColumns readColumns (const orvo::ScopeTrace& trace)
{
    constexpr int mask = orvo::ScopeTrace::numPoints - 1;
    const auto start = (uint32_t) trace.writePos.load();
    TraceColumns columns;
    for (int i = 0; i <= mask; ++i)
        columns[(size_t) i] = trace.points[(start + (uint32_t) i) & (uint32_t) mask].load();
    return columns;
}

void drawTraceWindow (juce::Graphics& g, const juce::String& label, juce::Colour c, int y)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (rowOrigin (y));

    tele::metal (g, { 898.0f, 6.0f, 375.0f, 40.0f }, juce::Colour (0xff171713), 3.0f);
    g.setColour (ZevColours::line);
    g.drawRoundedRectangle ({ 898.5f, 6.5f, 374.0f, 39.0f }, 3.0f, 1.0f);

    g.setColour (c);
    g.setFont (tele::font (11.0f, juce::Font::bold));
    g.drawText (label, juce::Rectangle<float> (908.0f, 7.0f, 78.0f, 38.0f), juce::Justification::centredLeft, true);

    g.setColour (ZevColours::line.withAlpha ((juce::uint8) 0xa6));
    g.fillRect ((int) plotLeft, (int) zeroLine, (int) plotWidth, 1);
    for (int j = 0; j <= 8; ++j)
        g.fillRect ((int) (plotLeft + 34.25f * (float) j), 11, 1, 30);
}

void drawTracePlot (juce::Graphics& g, const TraceColumns& columns, juce::Colour c, int y)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (rowOrigin (y));

    constexpr int last = orvo::ScopeTrace::numPoints - 1;
    juce::Path envelope, centre;
    envelope.preallocateSpace (3 * 2 * orvo::ScopeTrace::numPoints);
    centre.preallocateSpace (3 * orvo::ScopeTrace::numPoints);

    for (int i = 0; i <= last; ++i)
    {
        const auto word = columns[(size_t) i];
        const float yLo = rowFor (orvo::ScopeTrace::minimumOf (word));
        const float yHi = rowFor (orvo::ScopeTrace::maximumOf (word));
        const float x = plotLeft + (float) i * plotWidth / (float) last;
        const float mid = (yLo + yHi) * 0.5f;

        envelope.startNewSubPath (x, yLo);
        envelope.lineTo (x, yHi);

        if (i == 0)
            centre.startNewSubPath (plotLeft, mid);
        else
            centre.lineTo (x, mid);
    }

    g.setColour (c.withAlpha ((juce::uint8) 0xcc));
    g.strokePath (envelope, juce::PathStrokeType (1.05f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (c);
    g.strokePath (centre, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}

void drawTrace (juce::Graphics& g, const orvo::ScopeTrace& trace, int, juce::String label, juce::Colour c, bool, int y)
{
    drawTraceWindow (g, label, c, y);
    drawTracePlot (g, readColumns (trace), c, y);
}

juce::Rectangle<int> tracePlotArea (int y)
{
    // Plot strokes reach a little over a pixel past the columns and the full-scale rows.
    return { (int) plotLeft - 3, y - 6 + (int) (zeroLine - halfHeight) - 3, (int) plotWidth + 6, (int) (2.0f * halfHeight) + 6 };
}
