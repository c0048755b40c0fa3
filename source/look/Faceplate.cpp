#include "Faceplate.h"

#include "Tele.h"

#include "engine/Step.h"
#include "ZevColours.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
const juce::String arrow ("    >    ");
const juce::Colour glassDark (0xff10110f);
constexpr int outputRow = 620, modRow = 664;

// Canvas areas of the parts that change, each covering every pixel its part can touch.
const juce::Rectangle<int> glowArea (380, 219, 116, 128), modLampArea (407, 83, 54, 17),
                           barArea (24, 538, 210, 4), legendArea (384, 134, 108, 18),
                           outputChainArea (648, 491, 604, 24), returnChainArea (648, 524, 604, 24),
                           correlationArea (903, 718, 364, 22), sourceArea (903, 742, 364, 22),
                           modLabelArea (906, modRow, 82, 40);

// Of the glow's area, what can change with one of its two colours alone. The halo's
// gradient is fully transparent from its radius of 57 out, so only the circle changes
// with it (the ellipse reaches further up and down); the heater strokes change with the
// filament colour.
const juce::Rectangle<int> haloChangeArea = juce::Rectangle<int> (381, 226, 114, 114).expanded (1),
                           filamentChangeArea (426, 243, 24, 78);

// The glow's drawing reaches further up than its changing pixels: the reflections on the
// glass above the halo are drawn with it, the same at every glow.
const juce::Rectangle<int> glowDrawingArea = glowArea.getUnion ({ 407, 190, 49, 6 });

// A number with a fixed count of decimals, as juce::String (double, decimals) prints it
// (the C library's rounding), without the output stream the framework sets up for each
// number, which costs more than all the rest of a tick's bookkeeping.
juce::String withDecimals (double v, int decimals)
{
    char text[48];
    const int n = std::snprintf (text, sizeof (text), "%.*f", decimals, v);
    return n > 0 && n < (int) sizeof (text) ? juce::String (text, (size_t) n) : juce::String (v, decimals);
}

// The tick builds each text for the shown and for the next values, and paint once more:
// the last few are kept, by the exact bits of the values they were built from (so 0 and
// -0, which print differently, stay apart). Each caller has its own; per thread, since
// pictures are also drawn away from the message thread.
template <typename Make>
juce::String keptText (float a, float b, Make&& make)
{
    juce::uint32 bits[2];
    std::memcpy (&bits[0], &a, sizeof (float));
    std::memcpy (&bits[1], &b, sizeof (float));
    const auto key = ((juce::uint64) bits[0] << 32) | bits[1];

    struct Kept { juce::uint64 key = 0; bool made = false; juce::String text; };
    thread_local Kept kept[3];
    thread_local int next = 0;
    for (auto& k : kept)
        if (k.made && k.key == key)
            return k.text;

    auto& k = kept[next];
    next = (next + 1) % 3;
    k = { key, true, make() };
    return k.text;
}

// One pixel larger on each side than the 14-pixel light in lampLight, so its smoothed edge is
// covered: lamp 2 is drawn from x = 474 and its area starts at 473.
juce::Rectangle<int> lampArea (int k)
{
    return { 299 + 87 * k, 541, 16, 16 };
}

struct LampSpec { const char* caption; juce::Colour colour; };
// The order matches FaceplateValues::peaks: input, CV, left and right output, so one index k
// serves caption, colour, position and level.
const LampSpec lampSpecs[4] { { "INPUT", ZevColours::sodium }, { "CV IN", ZevColours::cold },
                              { "L OUT", ZevColours::sodium }, { "R OUT", ZevColours::sodium } };

// A silent lamp keeps an alpha of 0.08, so it stays faintly visible; the light is full from v =
// 0.46 on, where 2 v + 0.08 reaches 1.
juce::Colour lampColour (int k, float v)
{
    return lampSpecs[k].colour.withAlpha (juce::jmin (2.0f * v + 0.08f, 1.0f));
}

// m from -1 to 1 becomes an alpha from 0.35 to 1, with 0.675 at m = 0; values beyond that range
// are held at its ends.
juce::Colour modLampColour (float m)
{
    return ZevColours::cold.withAlpha (0.35f + 0.65f * juce::jlimit (0.0f, 1.0f, 0.5f + 0.5f * m));
}

juce::Colour haloColour (float glow)
{
    return ZevColours::sodium.withAlpha (0.15f + 0.77f * glow);
}

juce::Colour filamentColour (float glow)
{
    return ZevColours::sodium.interpolatedWith (juce::Colour (0xffffdf93), juce::jlimit (0.0f, 1.0f, glow))
                             .withAlpha (0.52f + 0.48f * glow);
}

juce::String modTraceLabel (bool cv)
{
    return cv ? "CV IN" : "MOD L";
}

void textLine (juce::Graphics& g, const juce::String& s, float x, float y, float w, float h)
{
    g.drawText (s, juce::Rectangle<float> (x, y, w, h), juce::Justification::centredLeft, true);
}

void cheek (juce::Graphics& g, int x)
{
    tele::metal (g, { (float) x, 0.0f, 9.0f, 780.0f }, juce::Colour (0xff714731), 3.0f);
    g.setColour (juce::Colour (0x40ffca89));
    for (int grain : { 2, 4, 7 })
        g.fillRect (x + grain, 2, 1, 776);
}

// A dark display window with a thin outline.
void window (juce::Graphics& g, juce::Rectangle<float> r, float corner)
{
    tele::metal (g, r, juce::Colour (0xff171713), corner);
    g.setColour (ZevColours::line);
    g.drawRoundedRectangle (r.reduced (0.5f), corner, 1.0f);
}

// Background, cheeks, badge, header, preset window and the two upper-left plates.
void backdrop (juce::Graphics& g)
{
    g.fillAll (ZevColours::ground);
    cheek (g, 0);
    cheek (g, 1281);

    tele::metal (g, { 15.0f, 6.0f, 180.0f, 39.0f }, juce::Colour (0xffcca96d), 4.0f);
    g.setColour (juce::Colour (0xff28251e));
    g.setFont (tele::font (30.81f, juce::Font::bold).withHorizontalScale (0.84f));
    g.drawFittedText ("ORVO", { 29, 7, 152, 37 }, juce::Justification::centred, 1);
    tele::screw (g, 23.0f, 25.5f, -0.6f);
    tele::screw (g, 187.0f, 25.5f, 0.7f);

    g.setColour (ZevColours::muted);
    g.setFont (tele::font (11.5f, juce::Font::bold));
    g.drawFittedText (juce::CharPointer_UTF8 ("ANALOG MELDRA  \xc2\xb7  TRONVIK  /  KWORBIX AUDIO"),
                      { 206, 0, 205, 50 }, juce::Justification::centredLeft, 2);

    window (g, { 505.0f, 6.0f, 520.0f, 40.0f }, 4.0f);

    drawPanel (g, { 12, 56, 238, 522 }, "MASTER", {});
    drawPanel (g, { 260, 56, 356, 522 }, "MELDRA", "BBD");
}

// Socket, glass, rods and plates.
void valveBody (juce::Graphics& g)
{
    g.setColour (ZevColours::line);
    for (int i = 0; i < 3; ++i)
        g.drawRoundedRectangle (juce::Rectangle<float> (390.0f, 170.0f, 96.0f, 215.0f).expanded (3.0f * (float) i), 27.0f, 1.0f);
    g.setColour (glassDark);
    g.fillRoundedRectangle (393.0f, 173.0f, 90.0f, 209.0f, 26.0f);

    const juce::Rectangle<float> glass (403.0f, 184.0f, 70.0f, 181.0f);
    g.setGradientFill (juce::ColourGradient (ZevColours::raised, 402.0f, 181.0f, glassDark, 472.0f, 361.0f, false));
    g.fillRoundedRectangle (glass, 30.0f);
    g.setColour (ZevColours::line2);
    g.drawRoundedRectangle (glass, 30.0f, 1.0f);

    for (int x : { 416, 458 })
    {
        g.setColour (ZevColours::concrete);
        g.fillRect (x, 219, 2, 130);
        g.setColour (ZevColours::line2);
        g.fillRect (x + 5, 213, 1, 132);
    }

    for (int y : { 216, 233, 324, 341 })
    {
        g.setColour (ZevColours::raised);
        g.fillRoundedRectangle (409.0f, (float) y, 58.0f, 8.0f, 2.0f);
        g.setColour (ZevColours::line2);
        g.fillRect (410, y, 56, 1);
    }
}

// The glow's shapes, in drawing order: the halo, then a grid wire and a heater stroke
// for each of the 14 turns, then the two reflections on the glass over them.
const juce::Rectangle<float> haloEllipse (381.0f, 220.0f, 114.0f, 126.0f);

juce::ColourGradient haloGradient (float glow)
{
    return juce::ColourGradient (haloColour (glow), 438.0f, 283.0f, ZevColours::sodium.withAlpha (0.0f), 495.0f, 283.0f, true);
}

constexpr int glowTurns = 14;
const juce::Colour wireColour (0xcc10110f);
const juce::Colour reflectionColours[2] { ZevColours::text.withAlpha ((juce::uint8) 0x33), ZevColours::text.withAlpha ((juce::uint8) 0x7a) };
const juce::Rectangle<float> reflections[2] { { 408.0f, 206.0f, 5.0f, 121.0f }, { 421.0f, 191.0f, 34.0f, 4.0f } };
constexpr float reflectionCorner = 2.0f;

juce::Line<float> wireLine (int i)     { const float y = 245.0f + 5.4f * (float) i; return { 413.0f, y, 463.0f, y }; }
juce::Line<float> filamentLine (int i) { const float y = 245.0f + 5.4f * (float) i; return { 428.0f, y, 448.0f, y + 3.0f }; }
constexpr float wireWidth = 2.0f, filamentWidth = 1.8f;

// Halo, grid wires and heater strokes, and the reflections on the glass over them.
void valveGlow (juce::Graphics& g, float glow)
{
    g.setGradientFill (haloGradient (glow));
    g.fillEllipse (haloEllipse);

    const auto filament = filamentColour (glow);
    for (int i = 0; i < glowTurns; ++i)
    {
        g.setColour (wireColour);
        g.drawLine (wireLine (i), wireWidth);
        g.setColour (filament);
        g.drawLine (filamentLine (i), filamentWidth);
    }

    for (int k = 0; k < 2; ++k)
    {
        g.setColour (reflectionColours[k]);
        g.fillRoundedRectangle (reflections[k], reflectionCorner);
    }
}

// The glow drawn straight onto device pixels. Its shapes never change, only their colours:
// their edge tables are made once for a window and a mapping, as the renderer makes them
// when it fills the same paths, and so is the halo gradient's table entry at each pixel.
// Each glow then costs only the blending, done as the renderer's own fillers do it.
class GlowOnPixels
{
public:
    void paint (const juce::Image::BitmapData& pixels, juce::Rectangle<int> window, float glow, const juce::AffineTransform& toDevice)
    {
        prepare (window, toDevice);

        auto gradient = haloGradient (glow);
        const auto t = gradientPlace (gradient);
        juce::HeapBlock<juce::PixelARGB> table;
        gradient.createLookupTable (t, table);

        if (pixels.pixelFormat == juce::Image::RGB)
            fill<juce::PixelRGB> (pixels, table, glow);
        else
            fill<juce::PixelARGB> (pixels, table, glow);
    }

private:
    // The gradient placed on the device as the renderer places it for a fill.
    juce::AffineTransform gradientPlace (juce::ColourGradient& gradient) const
    {
        gradient.multiplyOpacity (1.0f);
        auto t = mapping.translated (-0.5f, -0.5f);
        if (t.isOnlyTranslation())
        {
            gradient.point1.applyTransform (t);
            gradient.point2.applyTransform (t);
            t = {};
        }
        return t;
    }

    void prepare (juce::Rectangle<int> window, const juce::AffineTransform& toDevice)
    {
        if (! shapes.empty() && window == area && toDevice == mapping)
            return;
        area = window;
        mapping = toDevice;
        shapes.clear();

        const auto add = [this] (const juce::Path& path)
        {
            shapes.push_back (std::make_unique<juce::EdgeTable> (area, path, mapping));
            shapes.back()->translate ((float) -area.getX(), -area.getY());
        };
        juce::Path halo;
        halo.addEllipse (haloEllipse);
        add (halo);
        for (int i = 0; i < glowTurns; ++i)
            for (auto [line, width] : { std::pair (wireLine (i), wireWidth), std::pair (filamentLine (i), filamentWidth) })
            {
                juce::Path stroke;
                stroke.addLineSegment (line, width);
                add (stroke);
            }
        for (auto& r : reflections)
        {
            juce::Path reflection;
            reflection.addRoundedRectangle (r, reflectionCorner);
            add (reflection);
        }

        // Which entry of the halo's table each pixel takes: the renderer's own gradient
        // walk over a table whose entries are their own numbers.
        auto gradient = haloGradient (0.0f);
        const auto t = gradientPlace (gradient);
        juce::HeapBlock<juce::PixelARGB> table;
        const int entries = gradient.createLookupTable (t, table);
        for (int i = 0; i < entries; ++i)
            table[i].setARGB (0, 0, (juce::uint8) (i >> 8), (juce::uint8) (i & 0xff));

        haloEntries.resize ((size_t) (area.getWidth() * area.getHeight()));
        const auto walk = [&] (auto& gradientPixels)
        {
            for (int y = 0; y < area.getHeight(); ++y)
            {
                gradientPixels.setY (area.getY() + y);
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    const auto entry = gradientPixels.getPixel (area.getX() + x);
                    haloEntries[(size_t) (y * area.getWidth() + x)] = (juce::uint16) ((entry.getGreen() << 8) | entry.getBlue());
                }
            }
        };
        namespace gradients = juce::RenderingHelpers::GradientPixelIterators;
        if (t.isIdentity())
        {
            gradients::Radial radial (gradient, t, table, entries - 1);
            walk (radial);
        }
        else
        {
            gradients::TransformedRadial radial (gradient, t, table, entries - 1);
            walk (radial);
        }
    }

    // The renderer's gradient filler, reading each pixel's table entry from the map.
    template <typename Pixel>
    struct HaloFill
    {
        const juce::Image::BitmapData& pixels;
        const juce::PixelARGB* table;
        const juce::uint16* entries;
        int width;
        juce::uint8* line = nullptr;
        const juce::uint16* rowEntries = nullptr;

        Pixel* at (int x) const noexcept { return reinterpret_cast<Pixel*> (line + x * pixels.pixelStride); }
        juce::PixelARGB colourAt (int x) const noexcept { return table[rowEntries[x]]; }

        void setEdgeTableYPos (int y) noexcept
        {
            line = pixels.getLinePointer (y);
            rowEntries = entries + y * width;
        }
        void handleEdgeTablePixel (int x, int alpha) const noexcept   { at (x)->blend (colourAt (x), (juce::uint32) alpha); }
        void handleEdgeTablePixelFull (int x) const noexcept           { at (x)->blend (colourAt (x)); }
        void handleEdgeTableLine (int x, int n, int alpha) const noexcept
        {
            if (alpha >= 0xff)
                return handleEdgeTableLineFull (x, n);
            for (int end = x + n; x < end; ++x)
                at (x)->blend (colourAt (x), (juce::uint32) alpha);
        }
        void handleEdgeTableLineFull (int x, int n) const noexcept
        {
            for (int end = x + n; x < end; ++x)
                at (x)->blend (colourAt (x));
        }
    };

    template <typename Pixel>
    void fill (const juce::Image::BitmapData& pixels, const juce::PixelARGB* table, float glow) const
    {
        HaloFill<Pixel> halo { pixels, table, haloEntries.data(), area.getWidth() };
        shapes[0]->iterate (halo);

        const auto solid = [&] (const juce::EdgeTable& shape, juce::Colour c)
        {
            juce::RenderingHelpers::EdgeTableFillers::renderSolidFill (shape, pixels, c.getPixelARGB(), false, (Pixel*) nullptr);
        };
        const auto filament = filamentColour (glow);
        size_t next = 1;
        for (int i = 0; i < glowTurns; ++i)
        {
            solid (*shapes[next++], wireColour);
            solid (*shapes[next++], filament);
        }
        for (auto& c : reflectionColours)
            solid (*shapes[next++], c);
    }

    juce::Rectangle<int> area;
    juce::AffineTransform mapping;
    std::vector<std::unique_ptr<juce::EdgeTable>> shapes;
    std::vector<juce::uint16> haloEntries;
};

void modLamp (juce::Graphics& g, float m, bool cv)
{
    g.setColour (modLampColour (m));
    g.fillEllipse (408.0f, 87.0f, 9.0f, 9.0f);
    g.setFont (tele::font (10.0f, juce::Font::bold));
    textLine (g, cv ? "CV" : "LFO", 422.0f, 84.0f, 38.0f, 15.0f);
}

// A level lamp's caption, bezel and well.
void lampFitting (juce::Graphics& g, int k)
{
    // Caption, bezel and well share the centre x = 307 + 87 k with lampLight and lampArea; the 87
    // has to be changed in all of them together.
    const float X = 87.0f * (float) k;
    g.setFont (tele::font (10.0f, juce::Font::bold));
    g.setColour (ZevColours::muted);
    g.drawText (lampSpecs[k].caption, juce::Rectangle<float> (267.0f + X, 518.0f, 80.0f, 14.0f), juce::Justification::centred, true);
    g.setColour (ZevColours::line2);
    g.fillEllipse (294.0f + X, 536.0f, 26.0f, 26.0f);
    g.setColour (glassDark);
    g.fillEllipse (297.0f + X, 539.0f, 20.0f, 20.0f);
}

// The colour can be translucent, so this needs a freshly drawn well underneath; over an earlier
// light the two would add up.
void lampLight (juce::Graphics& g, int k, float v)
{
    g.setColour (lampColour (k, v));
    g.fillEllipse (300.0f + 87.0f * (float) k, 542.0f, 14.0f, 14.0f);
}

void stageLegend (juce::Graphics& g, bool longRange)
{
    g.setFont (tele::font (10.0f, juce::Font::bold));
    g.setColour (ZevColours::muted);
    g.drawText (longRange ? "4096 STAGES" : "1024 STAGES", juce::Rectangle<float> (385.0f, 135.0f, 106.0f, 16.0f),
                juce::Justification::centred, true);
}

void lowerPlates (juce::Graphics& g)
{
    drawPanel (g, { 626, 56, 652, 259 }, "VINTAGE ENSEMBLE", "STEREO");
    drawPanel (g, { 626, 325, 652, 253 }, "PATCHER", "SIGNAL PATH");
    drawPanel (g, { 12, 588, 320, 186 }, "TUBE", {});
    drawPanel (g, { 342, 588, 541, 186 }, "MODULATION", {});
    drawPanel (g, { 893, 588, 385, 186 }, "SCOPE", "METERS");
}

void headings (juce::Graphics& g)
{
    g.setColour (ZevColours::muted);
    g.setFont (tele::font (11.0f));
    textLine (g, "FLANGER", 24.0f, 387.0f, 185.0f, 18.0f);
    textLine (g, "INPUT LEVEL", 24.0f, 512.0f, 180.0f, 16.0f);
}

// At most 210 pixels wide, the width of barArea, so a repaint of that area also clears what a
// shrinking bar leaves behind.
void levelBar (juce::Graphics& g, float outLevel)
{
    g.setColour (ZevColours::cold);
    g.fillRect (24, 538, levelBarWidth (outLevel), 4);
}

void flowLines (juce::Graphics& g, float tubePath, float filterPath)
{
    g.setColour (ZevColours::cold);
    g.setFont (tele::font (13.0f, juce::Font::bold));
    textLine (g, outputChainText (tubePath, filterPath), 650.0f, 492.0f, 600.0f, 22.0f);
    textLine (g, returnChainText (tubePath, filterPath), 650.0f, 525.0f, 600.0f, 22.0f);
}

// The left edge 905, the width 360 and this font are also built into readoutChange and layoutOf,
// which predict where these glyphs land; they have to change together.
void readoutLine (juce::Graphics& g, const juce::String& text, float y)
{
    g.setColour (ZevColours::cold);
    g.setFont (tele::font (13.0f, juce::Font::bold));
    textLine (g, text, 905.0f, y, 360.0f, 20.0f);
}

void readouts (juce::Graphics& g, const FaceplateValues& v)
{
    readoutLine (g, correlationReadout (v.correlation, v.sideAmount), 719.0f);
    readoutLine (g, sourceReadout (v.cvConnected, v.delayMs), 743.0f);
}

void addIf (juce::RectangleList<int>& list, bool changed, juce::Rectangle<int> area)
{
    if (changed)
        list.add (area);
}

void addIf (juce::RectangleList<int>& list, juce::Rectangle<int> area)
{
    addIf (list, ! area.isEmpty(), area);
}

// Where a readout text's glyphs start, and where the text ends, in the readout font.
// Empty when the text does not lay out one glyph per character.
struct TextLayout
{
    juce::String text;
    std::vector<float> lefts;
    float right = 0.0f;
};

// Returns the kept layout, or measures the text into the slot filled longest ago. The reference
// holds only until that slot is refilled, four new texts later, so callers use it at once.
const TextLayout& layoutOf (const juce::String& text)
{
    // A tick measures each line's new text, and the next tick its shown one again: the
    // last few layouts are kept. Message thread only, like all drawing.
    static TextLayout kept[4];
    static int next = 0;
    for (auto& k : kept)
        if (k.text == text)
            return k;

    auto& k = kept[next];
    next = (next + 1) % 4;
    k.text = text;
    k.lefts.clear();

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (tele::font (13.0f, juce::Font::bold), text, 0.0f, 0.0f);
    // Where the counts differ, lefts stays empty and right is not set for this text. A caller
    // detects this by comparing the size of lefts with the text's length before it reads right.
    if (glyphs.getNumGlyphs() == text.length())
    {
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            k.lefts.push_back (glyphs.getGlyph (i).getLeft());
        k.right = glyphs.getBoundingBox (0, -1, true).getRight();
    }
    return k;
}

// The part of a readout line's area whose pixels differ between two texts: from the first
// glyph that differs to the end of the longer text. The glyphs before it are the same
// glyphs at the same places. The margin takes in ink that reaches past a glyph's box.
juce::Rectangle<int> readoutChange (const juce::String& shown, const juce::String& next, juce::Rectangle<int> area)
{
    if (shown == next)
        return {};

    int same = 0;
    while (same < shown.length() && same < next.length() && shown[same] == next[same])
        ++same;

    float left = 360.0f, right = 0.0f;
    for (auto* text : { &shown, &next })
    {
        const auto& layout = layoutOf (*text);
        if ((int) layout.lefts.size() != text->length())
            return area; // not one glyph per character: no telling where the texts part

        if (same < text->length())
            left = juce::jmin (left, layout.lefts[(size_t) same]);
        right = juce::jmax (right, layout.right);
    }

    constexpr int margin = 3, textLeft = 905;
    const int from = juce::jmax (area.getX(), textLeft + (int) std::floor (left) - margin);
    const int to = juce::jmin (area.getRight(), textLeft + (int) std::ceil (right) + margin);
    return from < to ? area.withLeft (from).withRight (to) : juce::Rectangle<int>();
}

// The span of the level bar between two widths, with a pixel either side for the
// smoothed edge at scales where the bar's end falls inside a device pixel.
juce::Rectangle<int> barChange (int shownWidth, int nextWidth)
{
    if (shownWidth == nextWidth)
        return {};
    const int from = barArea.getX() + juce::jmin (shownWidth, nextWidth) - 1;
    const int to = barArea.getX() + juce::jmax (shownWidth, nextWidth) + 1;
    return barArea.withLeft (from).withRight (to).getIntersection (barArea);
}
}

FaceplateValues FaceplateValues::read (const OrvoAudioProcessor& processor, bool longRange)
{
    const auto& analysis = processor.analysis();
    const auto& p = analysis.published;

    FaceplateValues v;
    v.cvConnected = p.cvConnected.load();
    v.longRange = longRange;
    v.tubeGlow = p.tubeGlow.load();
    v.modValue = p.modValue.load();
    v.outLevel = p.outLevel.load();
    v.peaks[0] = p.inputPeak.load();
    v.peaks[1] = p.cvPeak.load();
    v.peaks[2] = p.outPeakL.load();
    v.peaks[3] = p.outPeakR.load();
    v.correlation = p.correlation.load();
    v.sideAmount = p.sideAmount.load();
    v.delayMs = p.delayMs.load();
    v.tubePath = processor.plainValue (&orvo::Controls::tubePath);
    v.filterPath = processor.plainValue (&orvo::Controls::filterPath);
    v.outputColumns = readColumns (analysis.outputTrace);
    v.modColumns = readColumns (analysis.modTrace);
    return v;
}

// k is the stage whose route is asked for: a path setting that isStep matches to k reads DIRECT,
// any other shows the processing name. The two settings are judged separately, so a label can mix
// them, such as DIRECT and COLOUR.
juce::String routeLabel (float tubePath, float filterPath, int k)
{
    const auto stage = (float) k;
    return juce::String (orvo::isStep (tubePath, stage) ? "DIRECT" : "TUBE") + arrow
         + (orvo::isStep (filterPath, stage) ? "DIRECT" : "COLOUR");
}

juce::String outputChainText (float tubePath, float filterPath)
{
    return keptText (tubePath, filterPath, [&]
    {
        return "INPUT" + arrow + "BBD" + arrow + routeLabel (tubePath, filterPath, 2) + arrow + "MIX" + arrow + "OUTPUT";
    });
}

juce::String returnChainText (float tubePath, float filterPath)
{
    return keptText (tubePath, filterPath, [&] { return "RETURN" + arrow + routeLabel (tubePath, filterPath, 1) + arrow + "BBD"; });
}

juce::String correlationReadout (float correlation, float sideAmount)
{
    return keptText (correlation, sideAmount, [&]
    {
        return "CORR  " + withDecimals ((double) correlation, 2) + "     SIDE  " + withDecimals (100.0 * (double) sideAmount, 1) + " %";
    });
}

juce::String sourceReadout (bool cvConnected, float delayMs)
{
    return keptText (delayMs, cvConnected ? 1.0f : 0.0f, [&]
    {
        return juce::String (cvConnected ? "EXTERNAL CV" : "INTERNAL MOD") + "     /     " + withDecimals ((double) delayMs, 2) + " ms";
    });
}

// Whole pixels: 0.5 gives 105, anything from 1 up gives 210. The test for outLevel > 0 also turns
// a NaN into 0, which must not reach the conversion to int.
int levelBarWidth (float outLevel) noexcept
{
    return outLevel > 0.0f ? (int) (210.0f * juce::jmin (outLevel, 1.0f)) : 0;
}

void paintFaceplate (juce::Graphics& g, const OrvoAudioProcessor& processor, bool longRange)
{
    paintFaceplate (g, FaceplateValues::read (processor, longRange));
}

void paintFaceplate (juce::Graphics& g, const FaceplateValues& v)
{
    backdrop (g);
    valveBody (g);
    valveGlow (g, v.tubeGlow);
    modLamp (g, v.modValue, v.cvConnected);

    for (int k = 0; k < 4; ++k)
    {
        lampFitting (g, k);
        lampLight (g, k, v.peaks[k]);
    }

    stageLegend (g, v.longRange);
    lowerPlates (g);

    drawTraceWindow (g, "OUT L", ZevColours::sodium, outputRow);
    drawTracePlot (g, v.outputColumns, ZevColours::sodium, outputRow);
    drawTraceWindow (g, modTraceLabel (v.cvConnected), ZevColours::cold, modRow);
    drawTracePlot (g, v.modColumns, ZevColours::cold, modRow);

    headings (g);
    levelBar (g, v.outLevel);
    flowLines (g, v.tubePath, v.filterPath);
    readouts (g, v);
}

// Uses only cvConnected, longRange and the two paths from v, the fields faceplateStillChanges
// works from. Anything further drawn here from v has to be compared there too, or the still layer
// goes stale.
void paintFaceplateStill (juce::Graphics& g, const FaceplateValues& v)
{
    backdrop (g);
    valveBody (g);
    for (int k = 0; k < 4; ++k)
        lampFitting (g, k);
    stageLegend (g, v.longRange);
    lowerPlates (g);
    drawTraceWindow (g, "OUT L", ZevColours::sodium, outputRow);
    drawTraceWindow (g, modTraceLabel (v.cvConnected), ZevColours::cold, modRow);
    headings (g);
    flowLines (g, v.tubePath, v.filterPath);
}

// The part numbers are shared with paintLivePart and livePartLook and have to stay in step; any
// number not listed means the source readout.
juce::Rectangle<int> livePartArea (int part)
{
    switch (part)
    {
        // Not glowArea: valveGlow also draws the reflections above it, and paintFaceplateLive
        // clips to what is returned here.
        case 0:  return glowDrawingArea;
        case 1:  return modLampArea;
        case 2: case 3: case 4: case 5: return lampArea (part - 2);
        case 6:  return tracePlotArea (outputRow);
        case 7:  return tracePlotArea (modRow);
        case 8:  return barArea;
        case 9:  return correlationArea;
        default: return sourceArea;
    }
}

void paintLivePart (juce::Graphics& g, const FaceplateValues& v, int part)
{
    switch (part)
    {
        case 0:  valveGlow (g, v.tubeGlow); break;
        case 1:  modLamp (g, v.modValue, v.cvConnected); break;
        case 2: case 3: case 4: case 5: lampLight (g, part - 2, v.peaks[part - 2]); break;
        case 6:  drawTracePlotFilled (g, v.outputColumns, ZevColours::sodium, outputRow); break;
        case 7:  drawTracePlotFilled (g, v.modColumns, ZevColours::cold, modRow); break;
        case 8:  levelBar (g, v.outLevel); break;
        case 9:  readoutLine (g, correlationReadout (v.correlation, v.sideAmount), 719.0f); break;
        default: readoutLine (g, sourceReadout (v.cvConnected, v.delayMs), 743.0f); break;
    }
}

bool livePartDrawsOnPixels (int part)
{
    return part == 0 || part == 6 || part == 7;
}

struct LivePixels::Kept
{
    GlowOnPixels glow;
};

LivePixels::LivePixels() : kept (std::make_unique<Kept>()) {}
LivePixels::~LivePixels() = default;

void LivePixels::paint (const juce::Image::BitmapData& pixels, juce::Rectangle<int> window, const FaceplateValues& v,
                        int part, const juce::AffineTransform& toDevice)
{
    jassert (livePartDrawsOnPixels (part));
    if (part == 0)
        kept->glow.paint (pixels, window, v.tubeGlow, toDevice);
    else if (part == 6)
        drawTracePlotOnPixels (pixels, window, v.outputColumns, ZevColours::sodium, outputRow, toDevice);
    else
        drawTracePlotOnPixels (pixels, window, v.modColumns, ZevColours::cold, modRow, toDevice);
}

// A key for a part's appearance, by which a keeper can tell whether a picture it holds still fits.
// For the glow it packs the two colours that tubeGlow decides, halo in the upper 32 bits and
// filament in the lower, so equal keys mean equal drawing. The other parts have no key and are
// painted afresh.
std::optional<juce::uint64> livePartLook (const FaceplateValues& v, int part)
{
    if (part != 0)
        return std::nullopt;
    return ((juce::uint64) haloColour (v.tubeGlow).getARGB() << 32) | filamentColour (v.tubeGlow).getARGB();
}

void paintFaceplateLive (juce::Graphics& g, const FaceplateValues& v, int leaveOut)
{
    // Each part only where the clip reaches it, and clipped to its own area: a clip made of
    // many rectangles costs the renderer more per shape than the shape itself.
    for (int part = 0; part < numLiveParts; ++part)
    {
        const auto area = livePartArea (part);
        if ((leaveOut & (1 << part)) != 0 || ! g.clipRegionIntersects (area))
            continue;

        juce::Graphics::ScopedSaveState saved (g);
        if (! g.reduceClipRegion (area))
            continue;

        paintLivePart (g, v, part);
    }
}

juce::RectangleList<int> faceplateStillChanges (const FaceplateValues& shown, const FaceplateValues& next)
{
    juce::RectangleList<int> changes;
    addIf (changes, shown.longRange != next.longRange, legendArea);
    // Compares the finished texts, so a setting that leaves the wording as it was causes no
    // repaint.
    addIf (changes, outputChainText (shown.tubePath, shown.filterPath) != outputChainText (next.tubePath, next.filterPath), outputChainArea);
    addIf (changes, returnChainText (shown.tubePath, shown.filterPath) != returnChainText (next.tubePath, next.filterPath), returnChainArea);
    addIf (changes, shown.cvConnected != next.cvConnected, modLabelArea);
    return changes;
}

juce::RectangleList<int> faceplateChanges (const FaceplateValues& shown, const FaceplateValues& next)
{
    auto changes = faceplateStillChanges (shown, next);

    const bool haloChanged = haloColour (shown.tubeGlow) != haloColour (next.tubeGlow);
    addIf (changes, haloChanged, haloChangeArea);
    addIf (changes, ! haloChanged && filamentColour (shown.tubeGlow) != filamentColour (next.tubeGlow), filamentChangeArea);
    addIf (changes, modLampColour (shown.modValue) != modLampColour (next.modValue)
                     || shown.cvConnected != next.cvConnected, modLampArea);
    for (int k = 0; k < 4; ++k)
        addIf (changes, lampColour (k, shown.peaks[k]) != lampColour (k, next.peaks[k]), lampArea (k));
    addIf (changes, tracePlotChange (shown.outputColumns, next.outputColumns, outputRow));
    addIf (changes, tracePlotChange (shown.modColumns, next.modColumns, modRow));
    addIf (changes, barChange (levelBarWidth (shown.outLevel), levelBarWidth (next.outLevel)));
    addIf (changes, readoutChange (correlationReadout (shown.correlation, shown.sideAmount),
                                   correlationReadout (next.correlation, next.sideAmount), correlationArea));
    addIf (changes, readoutChange (sourceReadout (shown.cvConnected, shown.delayMs),
                                   sourceReadout (next.cvConnected, next.delayMs), sourceArea));
    return changes;
}
