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
}

void drawTrace (juce::Graphics& g, const orvo::ScopeTrace& trace, int, juce::String label, juce::Colour c, bool, int y)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (juce::AffineTransform::translation (0.0f, (float) (y - 6)));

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

    constexpr int mask = orvo::ScopeTrace::numPoints - 1;
    const auto start = (uint32_t) trace.writePos.load();
    juce::Path envelope, centre;
    envelope.preallocateSpace (3 * 2 * orvo::ScopeTrace::numPoints);
    centre.preallocateSpace (3 * orvo::ScopeTrace::numPoints);

    for (int i = 0; i <= mask; ++i)
    {
        const auto word = trace.points[(start + (uint32_t) i) & (uint32_t) mask].load();
        const float yLo = rowFor (orvo::ScopeTrace::minimumOf (word));
        const float yHi = rowFor (orvo::ScopeTrace::maximumOf (word));
        const float x = plotLeft + (float) i * plotWidth / (float) mask;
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
