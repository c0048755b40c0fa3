#include "StillLayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace
{
bool near (float a, float b) noexcept
{
    return std::abs (a - b) <= 1.0e-6f * juce::jmax (1.0f, std::abs (a), std::abs (b));
}

bool isWhole (float v) noexcept
{
    return std::abs (v - std::round (v)) < 1.0e-3f;
}

juce::Rectangle<int> unionOf (juce::Rectangle<int> a, juce::Rectangle<int> b)
{
    return a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b));
}

// Puts an entry first in a most-recent-first list of at most `most`.
template <typename List, typename Entry>
void putFirst (List& list, Entry&& entry, size_t most)
{
    list.insert (list.begin(), std::forward<Entry> (entry));
    if (list.size() > most)
        list.pop_back();
}

using SoftwareState = juce::RenderingHelpers::SoftwareRendererSavedState;

// The software renderer's current state: its target image, clip and transform.
struct RendererState : juce::RenderingHelpers::StackBasedLowLevelGraphicsContext<SoftwareState>
{
    static SoftwareState* of (juce::Graphics& g)
    {
        auto* renderer = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&g.getInternalContext());
        return renderer != nullptr ? (*renderer.*(&RendererState::stack)).operator->() : nullptr;
    }
};

// Copies an opaque image to the renderer's target as its untransformed image fill would,
// row by row: where the transform lands it whole pixels apart from a shift, the clip is a
// list of rectangles and the copy is opaque. The framework's fill walks the clip's edge
// table a pixel at a time; a row of an opaque image is only a copy. False when any of
// that does not hold, leaving the copy to the framework.
bool copyRows (juce::Graphics& g, const juce::Image& source, const juce::AffineTransform& transform)
{
    auto* state = RendererState::of (g);
    if (state == nullptr || source.getFormat() != juce::Image::RGB || state->fillType.colour.getAlpha() != 0xff)
        return false;

    const auto t = state->transform.getTransformWith (transform);
    if (! SoftwareState::isOnlyTranslationAllowingError (t, 0.002f))
        return false;
    // The framework's own rounding of the shift, which it takes only for these shifts.
    auto tx = (int) (t.getTranslationX() * 256.0f), ty = (int) (t.getTranslationY() * 256.0f);
    if (! (state->interpolationQuality == juce::Graphics::lowResamplingQuality || ((tx | ty) & 224) == 0))
        return false;
    tx = (tx + 128) >> 8;
    ty = (ty + 128) >> 8;

    auto* rectangles = dynamic_cast<SoftwareState::RectangleListRegionType*> (state->clip.get());
    const auto targetFormat = state->image.getFormat();
    if (rectangles == nullptr || (targetFormat != juce::Image::RGB && targetFormat != juce::Image::ARGB))
        return false;

    const auto area = juce::Rectangle<int> (tx, ty, source.getWidth(), source.getHeight()).getIntersection (state->getMaximumBounds());
    if (area.isEmpty())
        return true;

    const juce::Image::BitmapData to (state->image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData from (source, juce::Image::BitmapData::readOnly);
    for (auto r : rectangles->clip)
    {
        r = r.getIntersection (area);
        if (r.isEmpty())
            continue;
        for (int y = r.getY(); y < r.getBottom(); ++y)
        {
            const auto* in = from.getPixelPointer (r.getX() - tx, y - ty);
            auto* out = to.getPixelPointer (r.getX(), y);
            if (targetFormat == juce::Image::RGB && to.pixelStride == from.pixelStride)
            {
                std::memcpy (out, in, (size_t) (r.getWidth() * from.pixelStride));
                continue;
            }
            // An opaque pixel blended over another is the pixel itself, its alpha full.
            const int width = r.getWidth();
#if JUCE_LITTLE_ENDIAN && ! JUCE_MAC && ! JUCE_ANDROID // a pixel's bytes b, g, r (, a)
            if (targetFormat == juce::Image::ARGB && from.pixelStride == 3 && to.pixelStride == 4)
            {
                // Three bytes at a time read as four, the fourth (the next pixel's) masked
                // off; the row's last pixel is read by itself, its fourth byte perhaps
                // past the image.
                for (int x = 0; x + 1 < width; ++x)
                {
                    uint32_t rgb;
                    std::memcpy (&rgb, in + 3 * x, 4);
                    const uint32_t argb = 0xff000000u | (rgb & 0x00ffffffu);
                    std::memcpy (out + 4 * x, &argb, 4);
                }
                reinterpret_cast<juce::PixelARGB*> (out)[width - 1].set (reinterpret_cast<const juce::PixelRGB*> (in)[width - 1]);
                continue;
            }
#endif
            for (int x = 0; x < width; ++x, in += from.pixelStride, out += to.pixelStride)
            {
                if (targetFormat == juce::Image::RGB)
                    reinterpret_cast<juce::PixelRGB*> (out)->set (*reinterpret_cast<const juce::PixelRGB*> (in));
                else
                    reinterpret_cast<juce::PixelARGB*> (out)->set (*reinterpret_cast<const juce::PixelRGB*> (in));
            }
        }
    }
    return true;
}

}

void drawOpaque (juce::Graphics& g, const juce::Image& source, const juce::AffineTransform& transform)
{
    if (! copyRows (g, source, transform))
        g.drawImageTransformed (source, transform, false);
}

// As the framework paints a child: clipped to its bounds, origin at its corner.
template <typename Child, typename Draw>
void paintChild (juce::Graphics& g, Child& child, Draw&& draw)
{
    if (! child.isVisible() || ! g.clipRegionIntersects (child.getBounds()))
        return;

    juce::Graphics::ScopedSaveState saved (g);
    if (g.reduceClipRegion (child.getBounds()))
    {
        g.setOrigin (child.getPosition());
        draw (g, child);
    }
}

void paintStillPicture (juce::Graphics& g, const FaceplateValues& values, const StillLayer::Children& children)
{
    paintFaceplateStill (g, values);

    for (auto* dial : children.dials)
        paintChild (g, *dial, ZevLnF::drawDialBody);

    for (auto* caption : children.captions)
        paintChild (g, *caption, ZevLnF::drawCaption);
}

bool StillLayer::mappingFor (juce::Graphics& g, juce::Component& canvas, Mapping& m)
{
    m.chain.clear();
    for (auto* c = &canvas; c->getParentComponent() != nullptr; c = c->getParentComponent())
        m.chain.insert (m.chain.begin(), c);

    juce::AffineTransform chain;
    for (auto* c : m.chain)
        chain = juce::AffineTransform::translation ((float) c->getX(), (float) c->getY())
                    .followedBy (c->isTransformed() ? c->getTransform().followedBy (chain) : chain);

    // Only a uniform scale and a shift keep the picture's pixels on the device's.
    if (std::abs (chain.mat01) > 1.0e-6f || std::abs (chain.mat10) > 1.0e-6f || ! (chain.mat00 > 0.0f)
        || ! near (chain.mat00, chain.mat11))
        return false;

    const float physical = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (! (physical > 0.0f) || ! std::isfinite (physical))
        return false;

    // What the context adds above the top-level component (the display or picture scale).
    const float k = physical / chain.mat00;
    m.deviceScale = near (k, 1.0f) ? 1.0f : k;
    m.toImage = chain.followedBy (juce::AffineTransform::scale (m.deviceScale));
    return true;
}

void StillLayer::Mapping::applyTo (juce::Graphics& g) const
{
    // The same calls, in the same order, as the framework's painting of the chain.
    g.addTransform (juce::AffineTransform::scale (deviceScale));
    for (auto* c : chain)
    {
        if (c->isTransformed())
            g.addTransform (c->getTransform());
        g.setOrigin (c->getPosition());
    }
}

bool StillLayer::Mapping::sameAs (const Mapping& o) const
{
    const float a[] { toImage.mat00, toImage.mat01, toImage.mat02, toImage.mat10, toImage.mat11, toImage.mat12 };
    const float b[] { o.toImage.mat00, o.toImage.mat01, o.toImage.mat02, o.toImage.mat10, o.toImage.mat11, o.toImage.mat12 };
    for (int i = 0; i < 6; ++i)
        if (! near (a[i], b[i]))
            return false;
    return chain == o.chain;
}

juce::Rectangle<int> StillLayer::onImage (juce::Rectangle<int> canvasArea) const
{
    const auto r = canvasArea.toFloat().transformedBy (mapping.toImage);
    return r.getSmallestIntegerContainer().expanded (1).getIntersection (image.getBounds());
}

std::vector<PlateKey> StillLayer::keysOf (const Children& children)
{
    std::vector<PlateKey> keys;
    keys.reserve (children.dials.size() + children.captions.size());
    for (size_t i = 0; i < children.dials.size() + children.captions.size(); ++i)
        keys.push_back (keyOf (children, i));
    return keys;
}

PlateKey StillLayer::keyOf (const Children& children, size_t i)
{
    const auto dials = children.dials.size();
    return i < dials ? ZevLnF::dialKey (*children.dials[i]) : ZevLnF::captionKey (*children.captions[i - dials]);
}

juce::RectangleList<int> StillLayer::staleArea (const juce::Graphics& g, juce::Component& canvas,
                                                const FaceplateValues& values, const Children& children)
{
    juce::RectangleList<int> stale;
    const auto dials = children.dials.size(), count = dials + children.captions.size();

    if (drawnChildren.size() != count)
    {
        stale.add (canvas.getLocalBounds());
        return stale;
    }

    for (auto& r : faceplateStillChanges (drawnValues, values))
        stale.add (r);

    // A child whose looks change repaints where it was and where it is, so the paint that
    // is to show the change has both in its clip. Only the children the clip reaches are
    // asked for their keys (a caption's looks up its colour by name); the others keep the
    // key they were drawn with until a paint reaches them.
    for (size_t i = 0; i < count; ++i)
    {
        auto& drawn = drawnChildren[i];
        const juce::Component& child = i < dials ? static_cast<juce::Component&> (*children.dials[i])
                                                 : *children.captions[i - dials];
        if (! g.clipRegionIntersects (unionOf (drawn.bounds, child.getBounds())))
            continue;

        auto key = keyOf (children, i);
        if (key != drawn)
        {
            stale.add (unionOf (drawn.visible ? drawn.bounds : juce::Rectangle<int>(),
                                key.visible ? key.bounds : juce::Rectangle<int>()));
            drawn = std::move (key); // drawn now: a stale area is redrawn at once
        }
    }

    return stale;
}

void StillLayer::reset()
{
    image = {};
    drawnChildren.clear();
    looks.clear();
    seen.clear();
}

void StillLayer::copyOut (juce::Graphics& g, const juce::Image& source, juce::Rectangle<int> device) const
{
    drawOpaque (g, source, juce::AffineTransform::translation ((float) device.getX(), (float) device.getY())
                               .followedBy (mapping.toImage.inverted()));
}

void StillLayer::paint (juce::Graphics& g, juce::Component& canvas, const FaceplateValues& values,
                        const Children& children)
{
    partsOnPicture = 0;
    Mapping now;
    if (! mappingFor (g, canvas, now))
    {
        paintStillPicture (g, values, children);
        return;
    }

    const bool moved = image.isNull() || ! now.sameAs (mapping);
    // All of the picture is drawn when it moves or its children are new.
    const bool afresh = moved || drawnChildren.size() != children.dials.size() + children.captions.size();

    juce::RectangleList<int> redraw;
    if (moved)
    {
        mapping = now;
        const auto size = canvas.getLocalBounds().toFloat().transformedBy (now.toImage).getBottomRight();
        // When the canvas covers whole device pixels the picture is opaque wherever it is
        // shown, and an image without alpha is copied out instead of blended.
        const bool whole = isWhole (now.toImage.mat02) && isWhole (now.toImage.mat12) && isWhole (size.x) && isWhole (size.y);
        image = juce::Image (whole ? juce::Image::RGB : juce::Image::ARGB,
                             juce::jmax (1, (int) std::ceil (size.x)), juce::jmax (1, (int) std::ceil (size.y)), true);
        redraw.add (image.getBounds());
        cutIntoPieces();
    }
    else
    {
        for (auto& r : staleArea (g, canvas, values, children))
            redraw.add (onImage (r));
    }

    if (! redraw.isEmpty())
    {
        ++redraws;
        looks.clear(); // made over the picture as it was
        seen.clear();
        juce::Graphics ig (image);
        ig.reduceClipRegion (redraw);
        ig.setColour (juce::Colours::transparentBlack);
        ig.getInternalContext().fillRect (redraw.getBounds(), true); // a clean slate, as a new image
        mapping.applyTo (ig);
        paintStillPicture (ig, values, children);

        drawnValues = values;
        if (afresh)
            drawnChildren = keysOf (children);
    }

    // Image pixels land on device pixels: plain copies, never resampled. The picture goes
    // out in pieces, each only where the clip reaches: one image under a clip of many
    // rectangles costs the renderer far more than the copy itself.
    juce::Graphics::ScopedSaveState saved (g);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.setOpacity (1.0f);
    const auto toCanvas = mapping.toImage.inverted();
    for (auto& piece : pieces)
    {
        if (! g.clipRegionIntersects (piece.canvas))
            continue;

        if (piece.part >= 0)
        {
            copyOutWithPart (g, piece, values);
            partsOnPicture |= 1 << piece.part;
            continue;
        }

        drawOpaque (g, image.getClippedImage (piece.device),
                    juce::AffineTransform::translation ((float) piece.device.getX(), (float) piece.device.getY())
                        .followedBy (toCanvas));
    }
}

void StillLayer::copyOutWithPart (juce::Graphics& g, Piece& piece, const FaceplateValues& values)
{
    const auto look = livePartLook (values, piece.part);
    const auto area = livePartArea (piece.part);
    const auto same = [&] (const KeptLook& k) { return k.look == *look && k.area == area; };

    if (look)
    {
        if (auto kept = std::find_if (looks.begin(), looks.end(), same); kept != looks.end())
        {
            std::rotate (looks.begin(), kept, kept + 1);
            copyOut (g, looks.front().image, piece.device);
            ++looksReused;
            return;
        }
    }

    // The picture's pixels under the part, the part drawn into them, out in one copy.
    {
        const juce::Image::BitmapData from (image, piece.device.getX(), piece.device.getY(), piece.device.getWidth(),
                                            piece.device.getHeight());
        const juce::Image::BitmapData to (piece.tile, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < to.height; ++y)
            std::memcpy (to.getLinePointer (y), from.getLinePointer (y), (size_t) (to.width * to.pixelStride));
        livePixels.paint (to, piece.device, values, piece.part, mapping.toImage);
    }

    // A look seen once is only noted: when the looks do not come back (a glow that sweeps
    // through its range), keeping images would only cost.
    if (look)
    {
        if (auto noted = std::find_if (seen.begin(), seen.end(), same); noted != seen.end())
        {
            seen.erase (noted);
            putFirst (looks, KeptLook { *look, area, piece.tile.createCopy() }, maxLooks);
            ++looksMade;
        }
        else
        {
            putFirst (seen, KeptLook { *look, area, {} }, maxLooks);
        }
    }

    copyOut (g, piece.tile, piece.device);
}

void StillLayer::cutIntoPieces()
{
    // The live parts' areas, then the rest of the picture between them: disjoint device
    // rectangles, so that no pixel is copied twice. A part that draws onto device pixels
    // gets a piece of its own when no other part's pixels reach into it.
    std::vector<juce::Rectangle<int>> areas;
    for (int part = 0; part < numLiveParts; ++part)
        areas.push_back (onImage (livePartArea (part)));

    const auto toCanvas = mapping.toImage.inverted();
    const auto canvasOf = [&] (juce::Rectangle<int> r)
    {
        return r.toFloat().transformedBy (toCanvas).getSmallestIntegerContainer().expanded (1);
    };

    pieces.clear();
    juce::RectangleList<int> live;
    for (int part = 0; part < numLiveParts; ++part)
    {
        bool alone = livePartDrawsOnPixels (part) && ! areas[(size_t) part].isEmpty();
        for (int other = 0; other < numLiveParts && alone; ++other)
            alone = other == part || ! areas[(size_t) other].intersects (areas[(size_t) part]);

        if (! alone)
        {
            live.add (areas[(size_t) part]);
            continue;
        }

        const auto device = areas[(size_t) part];
        pieces.push_back ({ device, canvasOf (device), part,
                            juce::Image (image.getFormat(), device.getWidth(), device.getHeight(), false) });
    }

    juce::RectangleList<int> rest (image.getBounds());
    for (auto& piece : pieces)
        rest.subtract (piece.device);
    rest.subtract (live);

    for (const auto* list : { &live, &rest })
        for (auto& r : *list)
            pieces.push_back ({ r, canvasOf (r), -1, {} });
}
