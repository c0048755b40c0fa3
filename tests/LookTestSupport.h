/*
 * Paints a callback into a fresh image and compares the pixels that result. A test hands its
 * drawing code to draw, which starts from canvas, and then checks single colours with near or
 * whole areas of two pictures with differingPixels and brightnessMismatch. Nothing is shared
 * between calls, so pictures can be made in any order.
 */
#pragma once

// Pixel helpers for the drawing tests: every picture is painted into a real ARGB image.

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <functional>

namespace looktest
{
inline juce::Image canvas (int w, int h, juce::Colour fill = juce::Colours::transparentBlack)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    if (! fill.isTransparent())
        juce::Graphics (image).fillAll (fill);
    return image;
}

inline juce::Image draw (int w, int h, const std::function<void (juce::Graphics&)>& paint,
                         juce::Colour fill = juce::Colours::transparentBlack)
{
    auto image = canvas (w, h, fill);
    juce::Graphics g (image);
    paint (g);
    return image;
}

// The opaque colour a fill of `over` at alpha byte `alpha` leaves on `under`.
inline juce::Colour blend (juce::Colour under, juce::Colour over, int alpha)
{
    // The cast selects the overload that takes an alpha byte; the float overload expects 0 to 1.
    return under.overlaidWith (over.withAlpha ((juce::uint8) alpha));
}

// Compares each channel by itself, alpha included, with the limit allowed: at the default
// tolerance a red of 102 passes against 100, and 103 fails.
inline ::testing::AssertionResult near (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const int d[] { actual.getAlpha() - expected.getAlpha(), actual.getRed() - expected.getRed(),
                    actual.getGreen() - expected.getGreen(), actual.getBlue() - expected.getBlue() };
    for (int v : d)
        if (std::abs (v) > tolerance)
            return ::testing::AssertionFailure() << actual.toDisplayString (true) << " is not within "
                                                 << tolerance << " of " << expected.toDisplayString (true);
    return ::testing::AssertionSuccess();
}

// Counts exact mismatches, so a difference of one step in one channel is enough for a pixel to
// count.
inline int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

inline bool inked (juce::Colour c, float threshold)
{
    return c.getPerceivedBrightness() > threshold;
}

// Pixels of `area` whose brightness differs by more than `tolerance` between the two images.
inline int brightnessMismatch (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, float tolerance)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += std::abs (a.getPixelAt (x, y).getPerceivedBrightness() - b.getPixelAt (x, y).getPerceivedBrightness()) > tolerance ? 1 : 0;
    return n;
}
}
