#include "Scope.h"

#include "Tele.h"
#include "ZevColours.h"

namespace
{
constexpr float plotLeft = 989.0f, plotWidth = 274.0f, zeroLine = 26.0f, halfHeight = 15.0f;
constexpr float envelopeWidth = 1.05f; // of the bars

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

namespace
{
// The plot's two paths. With barsAsOutlines the envelope holds each bar's outline, the
// rectangle a 1.05-wide flat-ended stroke of it covers, ready to be filled; otherwise
// each bar as a line, to be stroked.
void plotPaths (const TraceColumns& columns, bool barsAsOutlines, juce::Path& envelope, juce::Path& centre)
{
    constexpr int last = orvo::ScopeTrace::numPoints - 1;
    envelope.preallocateSpace ((barsAsOutlines ? 3 * 5 : 3 * 2) * orvo::ScopeTrace::numPoints);
    centre.preallocateSpace (3 * orvo::ScopeTrace::numPoints);

    for (int i = 0; i <= last; ++i)
    {
        const auto word = columns[(size_t) i];
        const float yLo = rowFor (orvo::ScopeTrace::minimumOf (word));
        const float yHi = rowFor (orvo::ScopeTrace::maximumOf (word));
        const float x = plotLeft + (float) i * plotWidth / (float) last;
        const float mid = (yLo + yHi) * 0.5f;

        if (! barsAsOutlines)
        {
            envelope.startNewSubPath (x, yLo);
            envelope.lineTo (x, yHi);
        }
        else if (yLo > yHi) // the minimum lies lower; a bar of no length covers nothing
        {
            envelope.addRectangle (x - 0.5f * envelopeWidth, yHi, envelopeWidth, yLo - yHi);
        }

        if (i == 0)
            centre.startNewSubPath (plotLeft, mid);
        else
            centre.lineTo (x, mid);
    }
}

void plot (juce::Graphics& g, const TraceColumns& columns, juce::Colour c, int y, bool barsAsOutlines)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (rowOrigin (y));

    juce::Path envelope, centre;
    plotPaths (columns, barsAsOutlines, envelope, centre);

    g.setColour (c.withAlpha ((juce::uint8) 0xcc));
    if (barsAsOutlines)
        g.fillPath (envelope);
    else
        g.strokePath (envelope, juce::PathStrokeType (envelopeWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (c);
    g.strokePath (centre, juce::PathStrokeType (1.25f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
}

void drawTracePlot (juce::Graphics& g, const TraceColumns& columns, juce::Colour c, int y)
{
    plot (g, columns, c, y, false);
}

void drawTracePlotFilled (juce::Graphics& g, const TraceColumns& columns, juce::Colour c, int y)
{
    plot (g, columns, c, y, true);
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
