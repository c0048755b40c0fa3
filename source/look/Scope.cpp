#include "Scope.h"

#include "DeviceRaster.h"
#include "Tele.h"
#include "ZevColours.h"

#include <array>
#include <cmath>
#include <vector>

namespace
{
constexpr float plotLeft = 989.0f, plotWidth = 274.0f, zeroLine = 26.0f, halfHeight = 15.0f;
constexpr float envelopeWidth = 1.05f; // of the bars

float rowFor (int16_t v) noexcept
{
    return (float) v / -32767.0f * halfHeight + zeroLine;
}

// Where column i of the plot lies, in row coordinates.
float columnX (int i) noexcept
{
    return plotLeft + (float) i * plotWidth / (float) (orvo::ScopeTrace::numPoints - 1);
}

// Everything in a row is drawn with the window's top-left corner at (0, 6).
constexpr int rowTop (int y) noexcept
{
    return y - 6;
}

juce::AffineTransform rowOrigin (int y)
{
    return juce::AffineTransform::translation (0.0f, (float) rowTop (y));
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
constexpr float centreWidth = 1.25f;

// The outline that a stroke of the polyline with curved joints and flat ends covers, as
// the framework's stroker shapes it: each segment's two sides offset by half the width,
// meeting where they cross on the inner side of a joint and joined round the joint's
// centre on the outer side. A joint turned by less than the arc's step gets no arc, which
// is known from the offsets without their angles (the stroker measures them at every
// joint, and walks the polyline as a general path).
template <typename Outline>
class CentreOutline
{
public:
    CentreOutline (const float* xs, const float* ys, int numPoints, Outline& out)
        : x (xs), y (ys), last (numPoints - 1), path (out)
    {
        path.preallocateSpace (3 * 6 * numPoints);
        for (int i = 0; i < last; ++i)
        {
            const float dx = x[i + 1] - x[i], dy = y[i + 1] - y[i];
            const float along = halfWidth / std::sqrt (dx * dx + dy * dy);
            ox[(size_t) i] = dy * along;
            oy[(size_t) i] = -dx * along;
        }

        // Out along the left side, back along the right, flat across both ends.
        path.startNewSubPath (x[0] - ox[0], y[0] - oy[0]);
        path.lineTo (x[0] + ox[0], y[0] + oy[0]);
        for (int i = 1; i < last; ++i)
            joint (i - 1, i, i, 1.0f);
        path.lineTo (x[last] + ox[(size_t) last - 1], y[last] + oy[(size_t) last - 1]);
        path.lineTo (x[last] - ox[(size_t) last - 1], y[last] - oy[(size_t) last - 1]);
        for (int i = last - 1; i > 0; --i)
            joint (i, i - 1, i, -1.0f);
        path.lineTo (x[0] - ox[0], y[0] - oy[0]);
        path.closeSubPath();
    }

private:
    static constexpr float halfWidth = 0.5f * centreWidth, arcStep = 0.1f;

    // The side (+1 left, -1 right) of segment a running into segment b round point p,
    // walking the outline in its direction of travel.
    void joint (int a, int b, int p, float side)
    {
        const float oax = side * ox[(size_t) a], oay = side * oy[(size_t) a];
        const float obx = side * ox[(size_t) b], oby = side * oy[(size_t) b];
        const int a0 = side > 0 ? a : a + 1, a1 = side > 0 ? a + 1 : a;
        const int b0 = side > 0 ? b : b + 1, b1 = side > 0 ? b + 1 : b;

        // The two offset sides, and where they cross.
        const float x1 = x[a0] + oax, y1 = y[a0] + oay, x2 = x[a1] + oax, y2 = y[a1] + oay;
        const float x3 = x[b0] + obx, y3 = y[b0] + oby, x4 = x[b1] + obx, y4 = y[b1] + oby;
        const float dx1 = x2 - x1, dy1 = y2 - y1, dx2 = x4 - x3, dy2 = y4 - y3;
        const float divisor = dx1 * dy2 - dx2 * dy1;
        if (std::abs (divisor) > 0.0f) // parallel sides never cross
        {
            const float t = ((y1 - y3) * dx2 - (x1 - x3) * dy2) / divisor;
            const float u = ((y1 - y3) * dx1 - (x1 - x3) * dy1) / divisor;
            if (t >= 0.0f && t <= 1.0f && u >= 0.0f && u <= 1.0f)
            {
                path.lineTo (x1 + t * dx1, y1 + t * dy1);
                return;
            }
        }

        path.lineTo (x2, y2);

        // The offsets are both halfWidth long: their cross and dot products give the
        // turn's sine and cosine, enough to see that no arc point fits in it.
        const float cross = oax * oby - oay * obx, dot = oax * obx + oay * oby;
        const float slight = halfWidth * halfWidth * std::sin (0.99f * arcStep);
        if (dot <= 0.0f || std::abs (cross) >= slight)
            arc (x[p], y[p], x2 - x[p], y2 - y[p], x3 - x[p], y3 - y[p]);

        path.lineTo (x3, y3);
    }

    // Points every arcStep round the centre from the first offset towards the second,
    // the ends left out; angles measured as the stroker measures them.
    void arc (float cx, float cy, float fx, float fy, float tx, float ty)
    {
        float from = std::atan2 (fx, fy), to = std::atan2 (tx, ty);
        if (std::abs (from - to) <= arcStep)
            return;

        constexpr float pi = juce::MathConstants<float>::pi, twoPi = juce::MathConstants<float>::twoPi;
        if (to > from + pi || (to < from && to >= from - pi))
        {
            if (to > from)
                to -= twoPi;
            for (from -= arcStep; from > to; from -= arcStep)
                path.lineTo (cx + halfWidth * std::sin (from), cy + halfWidth * std::cos (from));
        }
        else
        {
            if (from > to)
                from -= twoPi;
            for (from += arcStep; from < to; from += arcStep)
                path.lineTo (cx + halfWidth * std::sin (from), cy + halfWidth * std::cos (from));
        }
    }

    const float* x;
    const float* y;
    const int last;
    Outline& path;
    std::array<float, orvo::ScopeTrace::numPoints> ox {}, oy {};
};

// Where each column's bar and centre point lie, in row coordinates.
struct PlotGeometry
{
    std::array<float, orvo::ScopeTrace::numPoints> xs, lows, highs, mids;

    explicit PlotGeometry (const TraceColumns& columns)
    {
        constexpr int last = orvo::ScopeTrace::numPoints - 1;
        for (int i = 0; i <= last; ++i)
        {
            const auto word = columns[(size_t) i];
            lows[(size_t) i] = rowFor (orvo::ScopeTrace::minimumOf (word));
            highs[(size_t) i] = rowFor (orvo::ScopeTrace::maximumOf (word));
            xs[(size_t) i] = columnX (i);
            mids[(size_t) i] = (lows[(size_t) i] + highs[(size_t) i]) * 0.5f;
        }
    }

    // The minimum lies lower; a bar of no length covers nothing.
    bool hasBar (size_t i) const noexcept { return lows[i] > highs[i]; }
};

// The plot's two paths. With asOutlines each holds the outline its stroke covers, ready
// to be filled: each bar the rectangle a 1.05-wide flat-ended stroke of it covers, the
// centre line as CentreOutline shapes it. Otherwise each bar as a line and the centre as
// a polyline, to be stroked.
void plotPaths (const TraceColumns& columns, bool asOutlines, juce::Path& envelope, juce::Path& centre)
{
    constexpr int n = orvo::ScopeTrace::numPoints;
    envelope.preallocateSpace ((asOutlines ? 3 * 5 : 3 * 2) * n);
    const PlotGeometry at (columns);

    for (size_t i = 0; i < (size_t) n; ++i)
    {
        if (! asOutlines)
        {
            envelope.startNewSubPath (at.xs[i], at.lows[i]);
            envelope.lineTo (at.xs[i], at.highs[i]);
        }
        else if (at.hasBar (i))
        {
            envelope.addRectangle (at.xs[i] - 0.5f * envelopeWidth, at.highs[i], envelopeWidth, at.lows[i] - at.highs[i]);
        }
    }

    if (asOutlines)
    {
        CentreOutline (at.xs.data(), at.mids.data(), n, centre);
        return;
    }

    centre.preallocateSpace (3 * n);
    centre.startNewSubPath (plotLeft, at.mids[0]);
    for (size_t i = 1; i < (size_t) n; ++i)
        centre.lineTo (at.xs[i], at.mids[i]);
}

// The centre line's outline as device points, for DeviceRaster.
struct DeviceOutline
{
    juce::AffineTransform toDevice;
    std::vector<juce::Point<float>> points;

    void preallocateSpace (int) {}
    void startNewSubPath (float x, float y) { lineTo (x, y); }
    void closeSubPath() {}
    void lineTo (float x, float y)
    {
        toDevice.transformPoint (x, y);
        points.push_back ({ x, y });
    }
};

void plot (juce::Graphics& g, const TraceColumns& columns, juce::Colour c, int y, bool asOutlines)
{
    juce::Graphics::ScopedSaveState saved (g);
    g.addTransform (rowOrigin (y));

    juce::Path envelope, centre;
    plotPaths (columns, asOutlines, envelope, centre);

    g.setColour (c.withAlpha ((juce::uint8) 0xcc));
    if (asOutlines)
        g.fillPath (envelope);
    else
        g.strokePath (envelope, juce::PathStrokeType (envelopeWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    g.setColour (c);
    if (asOutlines)
        g.fillPath (centre);
    else
        g.strokePath (centre, juce::PathStrokeType (centreWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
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

void drawTracePlotOnPixels (const juce::Image::BitmapData& pixels, juce::Rectangle<int> window, const TraceColumns& columns,
                             juce::Colour c, int y, const juce::AffineTransform& toDevice)
{
    // Kept between plots so that their storage is reused; message thread only.
    static DeviceRaster raster;
    static DeviceOutline outline;

    const auto t = rowOrigin (y).followedBy (toDevice);
    const PlotGeometry at (columns);

    // The bars as the filled plot's rectangles: corners as the framework's path keeps them.
    // Upright sides stay upright only under a scale and a shift.
    const bool upright = ! (std::abs (t.mat01) > 0.0f || std::abs (t.mat10) > 0.0f) && t.mat00 > 0.0f && t.mat11 > 0.0f;
    raster.begin (window);
    for (size_t i = 0; i < at.xs.size(); ++i)
    {
        if (! at.hasBar (i))
            continue;
        const float x1 = at.xs[i] - 0.5f * envelopeWidth, x2 = x1 + envelopeWidth;
        const float y1 = at.highs[i], y2 = y1 + (at.lows[i] - at.highs[i]);
        juce::Point<float> corners[] { { x1, y2 }, { x1, y1 }, { x2, y1 }, { x2, y2 } };
        for (auto& p : corners)
            t.transformPoint (p.x, p.y);
        if (upright)
            raster.addRectangle (corners[1].x, corners[1].y, corners[3].x, corners[3].y);
        else
            raster.addPolygon (corners, 4);
    }
    raster.fill (pixels, c.withAlpha ((juce::uint8) 0xcc));

    outline.toDevice = t;
    outline.points.clear();
    CentreOutline (at.xs.data(), at.mids.data(), orvo::ScopeTrace::numPoints, outline);
    raster.begin (window);
    raster.addPolygon (outline.points.data(), (int) outline.points.size());
    raster.fill (pixels, c);
}

juce::Rectangle<int> tracePlotArea (int y)
{
    // Plot strokes reach a little over a pixel past the columns and the full-scale rows.
    return { (int) plotLeft - 3, rowTop (y) + (int) (zeroLine - halfHeight) - 3, (int) plotWidth + 6, (int) (2.0f * halfHeight) + 6 };
}

juce::Rectangle<int> tracePlotChange (const TraceColumns& shown, const TraceColumns& next, int y)
{
    constexpr int last = orvo::ScopeTrace::numPoints - 1;
    int first = 0, end = last;
    while (first <= last && shown[(size_t) first] == next[(size_t) first])
        ++first;
    if (first > last)
        return {};
    while (shown[(size_t) end] == next[(size_t) end])
        --end;

    // The centre line joins each column to its neighbours, so they change with it.
    first = juce::jmax (0, first - 1);
    end = juce::jmin (last, end + 1);

    int lowest = 32767, highest = -32768;
    for (int i = first; i <= end; ++i)
        for (auto word : { shown[(size_t) i], next[(size_t) i] })
            for (int v : { (int) orvo::ScopeTrace::minimumOf (word), (int) orvo::ScopeTrace::maximumOf (word) })
            {
                lowest = juce::jmin (lowest, v);
                highest = juce::jmax (highest, v);
            }

    // As tracePlotArea: strokes reach a little over a pixel past their points.
    constexpr int margin = 3;
    const auto x0 = (int) std::floor (columnX (first)) - margin, x1 = (int) std::ceil (columnX (end)) + margin;
    const auto y0 = rowTop (y) + (int) std::floor (rowFor ((int16_t) highest)) - margin;
    const auto y1 = rowTop (y) + (int) std::ceil (rowFor ((int16_t) lowest)) + margin;
    return juce::Rectangle<int> (x0, y0, x1 - x0, y1 - y0).getIntersection (tracePlotArea (y));
}
