#include "StillLayer.h"

#include <cmath>

namespace
{
bool near (float a, float b) noexcept
{
    return std::abs (a - b) <= 1.0e-6f * juce::jmax (1.0f, std::abs (a), std::abs (b));
}

juce::Rectangle<int> unionOf (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    return a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b));
}
}

void paintStillPicture (juce::Graphics& g, const FaceplateValues& values, const std::vector<juce::Slider*>& dials)
{
    paintFaceplateStill (g, values);

    // As the framework paints a child: clipped to its bounds, origin at its corner.
    for (auto* dial : dials)
    {
        if (! dial->isVisible() || ! g.clipRegionIntersects (dial->getBounds()))
            continue;

        juce::Graphics::ScopedSaveState saved (g);
        if (g.reduceClipRegion (dial->getBounds()))
        {
            g.setOrigin (dial->getPosition());
            ZevLnF::drawDialBody (g, *dial);
        }
    }
}

bool StillLayer::mappingFor (juce::Graphics& g, juce::Component& canvas, Mapping& m)
{
    // The context holds the device scale; the components above the canvas give the shift.
    // Everything above the top-level component sits on whole device pixels.
    auto* top = canvas.getTopLevelComponent();
    constexpr float unit = 1000.0f;
    const auto origin = top->getLocalPoint (&canvas, juce::Point<float>());
    const auto ux = (top->getLocalPoint (&canvas, juce::Point<float> (unit, 0.0f)) - origin) / unit;
    const auto uy = (top->getLocalPoint (&canvas, juce::Point<float> (0.0f, unit)) - origin) / unit;

    // Only a uniform scale and a shift keep the picture's pixels on the device's.
    if (! (ux.x > 0.0f) || ! near (ux.x, uy.y) || std::abs (ux.y) > 1.0e-6f || std::abs (uy.x) > 1.0e-6f)
        return false;

    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (physical > 0.0f) || ! std::isfinite (physical))
        return false;

    const auto shift = origin * (physical / ux.x);
    m.scale = physical;
    m.offset = { shift.x - std::floor (shift.x), shift.y - std::floor (shift.y) };
    return true;
}

juce::Rectangle<int> StillLayer::onImage (juce::Rectangle<int> canvasArea) const
{
    const auto r = canvasArea.toFloat() * mapping.scale + mapping.offset;
    return r.getSmallestIntegerContainer().expanded (1).getIntersection (image.getBounds());
}

juce::RectangleList<int> StillLayer::staleArea (juce::Component& canvas, const FaceplateValues& values,
                                                const std::vector<juce::Slider*>& dials) const
{
    juce::RectangleList<int> stale;

    if (drawnDials.size() != dials.size())
    {
        stale.add (canvas.getLocalBounds());
        return stale;
    }

    for (auto& r : faceplateStillChanges (drawnValues, values))
        stale.add (r);

    for (size_t i = 0; i < dials.size(); ++i)
    {
        const auto key = ZevLnF::dialKey (*dials[i]);
        if (key != drawnDials[i])
            stale.add (unionOf (drawnDials[i].visible ? drawnDials[i].bounds : juce::Rectangle<int>(),
                                key.visible ? key.bounds : juce::Rectangle<int>()));
    }

    return stale;
}

void StillLayer::reset()
{
    image = {};
    drawnDials.clear();
}

void StillLayer::paint (juce::Graphics& g, juce::Component& canvas, const FaceplateValues& values,
                        const std::vector<juce::Slider*>& dials)
{
    Mapping now;
    if (! mappingFor (g, canvas, now))
    {
        paintStillPicture (g, values, dials);
        return;
    }

    const bool moved = image.isNull() || ! near (now.scale, mapping.scale)
                    || ! near (now.offset.x, mapping.offset.x) || ! near (now.offset.y, mapping.offset.y);

    juce::RectangleList<int> redraw;
    if (moved)
    {
        mapping = now;
        const auto size = (canvas.getLocalBounds().toFloat() * now.scale + now.offset).getBottomRight();
        image = juce::Image (juce::Image::ARGB, juce::jmax (1, (int) std::ceil (size.x)), juce::jmax (1, (int) std::ceil (size.y)), true);
        redraw.add (image.getBounds());
    }
    else
    {
        for (auto& r : staleArea (canvas, values, dials))
            redraw.add (onImage (r));
    }

    if (! redraw.isEmpty())
    {
        ++redraws;
        juce::Graphics ig (image);
        ig.reduceClipRegion (redraw);
        ig.setColour (juce::Colours::transparentBlack);
        ig.getInternalContext().fillRect (redraw.getBounds(), true); // a clean slate, as a new image
        ig.addTransform (juce::AffineTransform::scale (mapping.scale).translated (mapping.offset));
        paintStillPicture (ig, values, dials);

        drawnValues = values;
        drawnDials.clear();
        for (auto* dial : dials)
            drawnDials.push_back (ZevLnF::dialKey (*dial));
    }

    // Image pixels land on device pixels: a plain copy, never resampled.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    g.drawImageTransformed (image, juce::AffineTransform::translation (-mapping.offset)
                                                         .scaled (1.0f / mapping.scale), false);
}
