#include "DeviceRaster.h"

#include <algorithm>
#include <cmath>

namespace
{
// How the framework's edge tables put a device coordinate on their 1/256-pixel grid:
// each version rounds its own way, and the pixels follow the version.
int64_t onRowGrid (float y) noexcept
{
#if JUCE_VERSION >= 0x080000
    return static_cast<int64_t> (y * 256.0f + (y >= 0 ? 0.5f : -0.5f));
#else
    return juce::roundToInt (y * 256.0f);
#endif
}

int64_t onColumnGrid (double x) noexcept
{
#if JUCE_VERSION >= 0x080000
    return static_cast<int64_t> (x);
#else
    return juce::roundToInt (x);
#endif
}

constexpr int64_t unit = 256;

template <typename Pixel>
Pixel* pixelAt (uint8_t* line, int x, int stride) noexcept
{
    return reinterpret_cast<Pixel*> (line + x * stride);
}
}

void DeviceRaster::begin (juce::Rectangle<int> window)
{
    area = window;
    top = unit * window.getY();
    bottom = unit * window.getHeight();
    left = unit * window.getX();
    right = unit * window.getRight();
    if (rows.size() < (size_t) window.getHeight())
        rows.resize ((size_t) window.getHeight());
    for (auto& row : rows)
        row.clear();
}

// An edge's x held within the window, as each version holds it.
int64_t DeviceRaster::clampColumn (int64_t x) const noexcept
{
#if JUCE_VERSION >= 0x080000
    return juce::jlimit (left, right, x);
#else
    return x < left ? left : (x >= right ? right - 1 : x);
#endif
}

void DeviceRaster::addEdge (float x1, float y1, float x2, float y2)
{
    auto from = onRowGrid (y1), to = onRowGrid (y2);
    if (from == to)
        return;

    from -= top;
    to -= top;

    const auto start = from;
    int direction = -1;
    if (from > to)
    {
        std::swap (from, to);
        direction = 1;
    }
    from = std::max<int64_t> (from, 0);
    to = std::min (to, bottom);
    if (from >= to)
        return;

    // Down the edge a row (or a part of one) at a time, steeper edges in finer steps.
    const double startX = 256.0f * x1;
    const double slope = (x2 - x1) / (y2 - y1);
    const int64_t stepSize = juce::jlimit (1, 256, 256 / (1 + (int) std::abs (slope)));
    do
    {
        const auto step = std::min ({ stepSize, to - from, unit - (from & (unit - 1)) });
        const auto x = clampColumn (onColumnGrid (startX + slope * (double) ((from + (step >> 1)) - start)));
        rows[(size_t) (from / unit)].push_back ({ (int) x, (int) (direction * step) });
        from += step;
    }
    while (from < to);
}

void DeviceRaster::addRectangle (float x1, float y1, float x2, float y2)
{
    // Its two upright sides: down the left one winding one way, the right one the other.
    auto from = onRowGrid (y1) - top, to = onRowGrid (y2) - top;
    from = std::max<int64_t> (from, 0);
    to = std::min (to, bottom);
    if (from >= to)
        return;

    const int xl = (int) clampColumn (onColumnGrid (256.0f * x1)), xr = (int) clampColumn (onColumnGrid (256.0f * x2));

    do
    {
        const auto step = (int) std::min (to - from, unit - (from & (unit - 1)));
        auto& row = rows[(size_t) (from / unit)];
        row.push_back ({ xl, step });
        row.push_back ({ xr, -step });
        from += step;
    }
    while (from < to);
}

void DeviceRaster::addPolygon (const juce::Point<float>* points, int numPoints)
{
    for (int i = 0; i < numPoints; ++i)
    {
        const auto a = points[i], b = points[i + 1 < numPoints ? i + 1 : 0];
        addEdge (a.x, a.y, b.x, b.y);
    }
}

void DeviceRaster::fill (const juce::Image::BitmapData& window, juce::Colour colour)
{
    jassert (window.width == area.getWidth() && window.height == area.getHeight());
    if (window.pixelFormat == juce::Image::RGB)
        fillRows<juce::PixelRGB> (window, colour.getPixelARGB());
    else if (window.pixelFormat == juce::Image::ARGB)
        fillRows<juce::PixelARGB> (window, colour.getPixelARGB());

    for (auto& row : rows)
        row.clear();
}

void DeviceRaster::sortRow (std::vector<Item>& items)
{
    const auto byX = [] (const Item& a, const Item& b) { return a.x < b.x; };
    if (std::is_sorted (items.begin(), items.end(), byX))
        return;

    // Into pixels first (a polygon's sides cross a row in two opposite directions), then
    // in order within each pixel, where few points fall. Points at one x are merged
    // later, whatever their order.
    const int width = area.getWidth(), originX = area.getX();
    const auto pixelOf = [&] (const Item& item) { return juce::jlimit (0, width, item.x / (int) unit - originX); };

    int first = width, last = 0;
    for (auto& item : items)
    {
        first = std::min (first, pixelOf (item));
        last = std::max (last, pixelOf (item));
    }
    starts.assign ((size_t) (last + 2), 0);
    for (auto& item : items)
        ++starts[(size_t) pixelOf (item) + 1];
    for (size_t i = (size_t) first + 1; i < starts.size(); ++i)
        starts[i] += starts[i - 1];

    sorted.resize (items.size());
    for (auto& item : items)
        sorted[(size_t) starts[(size_t) pixelOf (item)]++] = item;

    for (size_t i = 1; i < sorted.size(); ++i)
        for (size_t j = i; j > 0 && sorted[j].x < sorted[j - 1].x; --j)
            std::swap (sorted[j], sorted[j - 1]);

    items.swap (sorted);
}

template <typename Pixel>
void DeviceRaster::fillRows (const juce::Image::BitmapData& window, juce::PixelARGB colour)
{
    const int stride = window.pixelStride, originX = area.getX();

    for (int y = 0; y < area.getHeight(); ++y)
    {
        auto& items = rows[(size_t) y];
        if (items.empty())
            continue;

        // Points in order along the row, those at one x merged, windings turned into levels.
        sortRow (items);

        size_t n = 0;
        int winding = 0;
        for (size_t i = 0; i < items.size();)
        {
            const int x = items[i].x;
            while (i < items.size() && items[i].x == x)
                winding += items[i++].level;
            const int level = std::abs (winding);
            items[n++] = { x, level >= (int) unit ? 255 : level };
        }
        items[n - 1].level = 0;

        // Along the row: a pixel that an edge crosses takes the coverage summed over it; a
        // run of pixels inside one span takes the span's level.
        auto* line = window.getLinePointer (y);
        const auto lone = [&] (int px, int level)
        {
            if (px - originX >= window.width)
                return; // an edge held at the window's right end
            auto* p = pixelAt<Pixel> (line, px - originX, stride);
            if (level >= 255)
                p->blend (colour);
            else
                p->blend (colour, (juce::uint32) level);
        };

        int x = items[0].x, accumulated = 0;
        for (size_t i = 1; i < n; ++i)
        {
            const int level = items[i - 1].level, endX = items[i].x;
            const int endOfRun = endX / (int) unit;

            if (endOfRun == x / (int) unit)
            {
                accumulated += (endX - x) * level;
            }
            else
            {
                accumulated += ((int) unit - (x & 0xff)) * level;
                accumulated /= (int) unit;
                const int px = x / (int) unit;
                if (accumulated > 0)
                    lone (px, accumulated);

                if (level > 0 && endOfRun > px + 1)
                {
                    auto run = colour;
                    run.multiplyAlpha (level);
                    for (int q = px + 1; q < endOfRun; ++q)
                    {
                        auto* p = pixelAt<Pixel> (line, q - originX, stride);
                        if (run.getAlpha() >= 0xff)
                            p->set (run);
                        else
                            p->blend (run);
                    }
                }
                accumulated = (endX & 0xff) * level;
            }
            x = endX;
        }

        accumulated /= (int) unit;
        if (accumulated > 0)
            lone (x / (int) unit, accumulated);
    }
}
