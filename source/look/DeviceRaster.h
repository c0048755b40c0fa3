#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <vector>

// Fills polygons straight into an image's pixels with the framework's own coverage
// arithmetic: edges quantised to 1/256 pixel and walked in steps as its edge tables walk
// them, levels summed with non-zero winding, each pixel's coverage counted and blended as
// its renderer counts and blends it (a lone pixel with its coverage, a run inside a span
// with the span's level). A shape filled here gives the pixels the framework's fillPath
// gives it through the same transform, without its clip regions, path flattening and
// general edge tables. Coordinates are device pixels of the whole picture; the pixels
// handed to fill are a window of it whose top-left pixel is `origin`.
class DeviceRaster
{
public:
    // Starts a shape over the window of the given size at origin; edges outside are cut.
    void begin (juce::Rectangle<int> window);

    // One edge of a closed polygon, in device pixels.
    void addEdge (float x1, float y1, float x2, float y2);

    // An axis-aligned rectangle from (x1, y1) to (x2, y2), as the closed polygon of its
    // corners would be added.
    void addRectangle (float x1, float y1, float x2, float y2);

    // A closed polygon through the points (already in device pixels).
    void addPolygon (const juce::Point<float>* points, int numPoints);

    // Fills the shape added since begin in one colour, as one fill, and forgets it.
    void fill (const juce::Image::BitmapData& window, juce::Colour colour);

private:
    struct Item
    {
        int x, level;
    };

    template <typename Pixel>
    void fillRows (const juce::Image::BitmapData&, juce::PixelARGB);

    void sortRow (std::vector<Item>&);
    int64_t clampColumn (int64_t x) const noexcept;

    juce::Rectangle<int> area;
    int64_t top = 0, bottom = 0, left = 0, right = 0; // the window on the 1/256 grid
    std::vector<std::vector<Item>> rows;
    std::vector<Item> sorted;
    std::vector<int> starts;
};
