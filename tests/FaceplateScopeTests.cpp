#include "LookTestSupport.h"

#include "look/Scope.h"
#include "look/ZevColours.h"

#include <cmath>
#include <vector>

namespace
{
using namespace looktest;

constexpr float inkLevel = 0.45f;

// A row drawn at y = 6, so the window's own coordinates are the image's.
juce::Image drawRow (const orvo::ScopeTrace& trace)
{
    return draw (1290, 60, [&] (juce::Graphics& g) { drawTrace (g, trace, 0, "OUT L", ZevColours::sodium, false, 6); });
}

// Nine grid lines stand 34.25 pixels apart from x = 989 to 1263, cut down to whole pixels: the
// second, at 1023.25, is column 1023.
bool gridColumn (int x)
{
    for (int j = 0; j <= 8; ++j)
        if (x == (int) (989.0f + 34.25f * (float) j))
            return true;
    return false;
}

bool inkAt (const juce::Image& image, int x, int y)
{
    return inked (image.getPixelAt (x, y), inkLevel);
}

// Centres of the runs of ink along one row of the plot.
std::vector<float> inkRuns (const juce::Image& image, int y)
{
    std::vector<float> centres;
    int start = -1;
    // The loop goes one step past the last column read: x = 1275 counts as no ink, which closes a
    // run that reaches the edge.
    for (int x = 980; x <= 1275; ++x)
    {
        const bool ink = x < 1275 && inkAt (image, x, y);
        if (ink && start < 0)
            start = x;
        if (! ink && start >= 0)
        {
            // start is the first inked column and x the first blank one, so ink in columns 100 to
            // 102 gives 101.5, the centre of pixel 101.
            centres.push_back (0.5f * (float) (start + x));
            start = -1;
        }
    }
    return centres;
}

uint32_t word (float lo, float hi)
{
    // hi takes the upper 16 bits and lo the lower. Going through uint16_t keeps a negative lo from
    // spreading its sign bits over hi.
    return ((uint32_t) (uint16_t) orvo::ScopeTrace::pack (hi) << 16) | (uint16_t) orvo::ScopeTrace::pack (lo);
}

TEST (Scope, SilentTraceIsAFlatLineOnTheZeroLine)
{
    orvo::ScopeTrace trace;
    trace.reset (1);
    const auto image = drawRow (trace);

    for (int x = 990; x < 1262; ++x)
    {
        // The window is 40 rows high, so from y = 6 its middle is the border between rows 25 and
        // 26, and the line may show in either.
        EXPECT_TRUE (inkAt (image, x, 25) || inkAt (image, x, 26)) << x;
        // A grid line runs down this column and could pass for ink in rows that should be empty.
        if (gridColumn (x))
            continue;
        for (int y : { 12, 20, 23, 28, 33, 40 })
            EXPECT_FALSE (inkAt (image, x, y)) << x << ", " << y;
    }
}

TEST (Scope, FullScaleSquareWaveFillsTheWindow)
{
    orvo::ScopeTrace trace;
    trace.reset (8);
    // The wave has a period of four samples, two up and two down. 2048 pushes make eight for each
    // of the 256 slots, so each slot sees both extremes.
    for (int i = 0; i < 256 * 8; ++i)
        trace.push ((i / 2) % 2 == 0 ? 1.0f : -1.0f);
    const auto image = drawRow (trace);

    for (int x = 990; x < 1262; ++x)
    {
        for (int y : { 12, 15, 26, 36, 40 })
            EXPECT_TRUE (inkAt (image, x, y)) << x << ", " << y;
        // Full scale keeps a margin: these rows are inside the window, which spans rows 6 to 45,
        // yet the trace must not reach them.
        for (int y : { 8, 9, 43, 44 })
            EXPECT_FALSE (inkAt (image, x, y)) << x << ", " << y;
    }
}

// Slot writePos & 255 is the oldest: with writePos 300 the plot starts at slot 44 and wraps.
TEST (Scope, PlotStartsAtTheOldestSlot)
{
    orvo::ScopeTrace trace;
    trace.reset (1);
    // High bars and low bars are read on different rows, so the neighbours i = 211 and i = 212
    // stay apart and each row shows exactly two runs. A plot that began at slot 0 would put this
    // bar near x = 1036 instead of 989.
    trace.points[44] = word (0.6f, 1.0f);    // oldest: i = 0
    trace.points[0] = word (0.6f, 1.0f);     // i = 212
    trace.points[255] = word (-1.0f, -0.6f); // i = 211
    trace.points[43] = word (-1.0f, -0.6f);  // newest: i = 255
    trace.writePos = 300;
    const auto image = drawRow (trace);

    auto xOf = [] (int i) { return 989.0f + (float) i * 274.0f / 255.0f; };
    const struct { int row; float expected[2]; } rows[] { { 14, { xOf (0), xOf (212) } }, { 38, { xOf (211), xOf (255) } } };
    for (const auto& r : rows)
    {
        const auto runs = inkRuns (image, r.row);
        ASSERT_EQ (runs.size(), 2u) << "row " << r.row;
        // The added 0.5 matches inkRuns, which reports pixel centres.
        for (size_t k = 0; k < 2; ++k)
            EXPECT_NEAR (runs[k], r.expected[k] + 0.5f, 1.5f) << "row " << r.row;
    }

    // Everything else sits on the zero line.
    for (int x : { 1000, 1100, 1200, 1240 })
        EXPECT_TRUE (inkAt (image, x, 25) || inkAt (image, x, 26)) << x;
}

TEST (Scope, WindowAndLabelFollowTheRow)
{
    orvo::ScopeTrace trace;
    trace.reset (1);
    const auto top = draw (1290, 780, [&] (juce::Graphics& g) { drawTrace (g, trace, 0, "MOD L", ZevColours::cold, false, 664); });
    const auto moved = draw (1290, 780, [&] (juce::Graphics& g) { drawTrace (g, trace, 0, "MOD L", ZevColours::cold, false, 620); });

    // The window covers rows 664 to 703 and columns 898 to 1272; the probes sit on both sides of
    // the top and bottom edges and just outside the left and right ones.
    EXPECT_TRUE (top.getPixelAt (1100, 663).isTransparent());
    EXPECT_FALSE (top.getPixelAt (1100, 664).isTransparent());
    EXPECT_FALSE (top.getPixelAt (1100, 703).isTransparent());
    EXPECT_TRUE (top.getPixelAt (1100, 704).isTransparent());
    EXPECT_TRUE (top.getPixelAt (897, 680).isTransparent());
    EXPECT_TRUE (top.getPixelAt (1273, 680).isTransparent());
    EXPECT_TRUE (inked (top.getPixelAt (1100, 683), inkLevel) || inked (top.getPixelAt (1100, 684), inkLevel));

    // The whole window, label included, must be the same picture 44 rows higher, so nothing in it
    // may depend on its absolute height.
    for (int y = 0; y < 40; ++y)
        for (int x = 898; x < 1273; ++x)
            ASSERT_EQ (top.getPixelAt (x, 664 + y), moved.getPixelAt (x, 620 + y)) << x << ", " << y;
}
}

// The panel's plot fills each bar's outline and the centre line's outline instead of
// stroking them: the same pixels within a level, for bars of every length (none, tiny,
// full scale, crossing zero) and a centre line turning every way at every column, under
// the scales and fractional shifts the window can put the canvas at.
TEST (Scope, FilledBarsAreTheStrokedBars)
{
    juce::Random random (7);
    TraceColumns columns {};
    for (size_t i = 0; i < columns.size(); ++i)
    {
        // Both values are drawn for every column, even where a case ignores them, so editing one
        // case leaves the random values of the others as they were.
        const float a = random.nextFloat() * 2.0f - 1.0f, b = random.nextFloat() * 2.0f - 1.0f;
        switch (i % 6)
        {
            case 0:  columns[i] = word (0.0f, 0.0f); break;                       // silence
            case 1:  columns[i] = word (-1.0f, 1.0f); break;                      // full scale
            case 2:  columns[i] = word (a * 0.001f, a * 0.001f + 0.0001f); break; // tiny
            case 3:  columns[i] = word (a, a); break;                             // no length, off zero
            default: columns[i] = word (juce::jmin (a, b), juce::jmax (a, b)); break;
        }
    }

    for (float scale : { 0.5f, 1.0f, 1.5f })
        for (float shift : { 0.0f, 0.37f })
        {
            SCOPED_TRACE (juce::String (scale) + " shifted by " + juce::String (shift));
            const auto plot = [&] (bool filled)
            {
                return draw (2000, 120, [&] (juce::Graphics& g)
                {
                    // Scaling comes first and the shift is in final pixels: at scale 1.5 and shift
                    // 0.37, x = 10 lands on 15.37.
                    g.addTransform (juce::AffineTransform::scale (scale).translated (shift, shift));
                    (filled ? drawTracePlotFilled : drawTracePlot) (g, columns, ZevColours::sodium, 6);
                }, juce::Colour (0xff171713));
            };
            const auto stroked = plot (false), filled = plot (true);

            // One maximum per pair of images gives a single readable failure instead of up to
            // 240000.
            int largest = 0;
            for (int y = 0; y < stroked.getHeight(); ++y)
                for (int x = 0; x < stroked.getWidth(); ++x)
                {
                    const auto p = stroked.getPixelAt (x, y), q = filled.getPixelAt (x, y);
                    largest = juce::jmax (largest, std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                          std::abs (p.getBlue() - q.getBlue()));
                }
            EXPECT_LE (largest, 1);
        }
}

// The panel draws its plots straight onto the device pixels of the kept picture: the very
// pixels the framework's fill of the same outlines gives through the same transform, for
// many traces of every kind, at the scales and shifts the window can put the canvas at,
// onto pictures with and without alpha, in a window that starts anywhere over the plot's
// pixels. And so within a level of the stroked plot.
TEST (Scope, PlotOnDevicePixelsIsTheFilledPlot)
{
    juce::Random random (11);
    const auto trace = [&] (int kind)
    {
        TraceColumns columns {};
        float phase = random.nextFloat() * 6.0f, level = random.nextFloat();
        for (size_t i = 0; i < columns.size(); ++i)
        {
            const float a = random.nextFloat() * 2.0f - 1.0f, b = random.nextFloat() * 2.0f - 1.0f;
            const float s = level * std::sin (phase + 0.09f * (float) i * (float) (1 + kind));
            switch (kind % 5)
            {
                case 0:  columns[i] = word (a, a); break;                                       // no length, anywhere
                case 1:  columns[i] = word (juce::jmin (a, b), juce::jmax (a, b)); break;       // noise
                case 2:  columns[i] = word (s - 0.05f * level, s + 0.05f * level); break;       // a tone
                case 3:  columns[i] = word (i % 2 == 0 ? -1.0f : s, 1.0f); break;               // full scale, clipped
                default: columns[i] = word (s * 0.01f, s * 0.01f + 0.0003f * (float) (i % 3)); break; // near silence
            }
        }
        return columns;
    };

    int largestAgainstStroked = 0;
    for (int n = 0; n < 60; ++n)
    {
        const auto columns = trace (n);
        constexpr float scales[] { 0.5f, 1.0f, 1.5f };
        const float scale = scales[n % 3];
        const float shift = (n / 3) % 2 == 0 ? 0.0f : 0.37f + 0.01f * (float) n;
        const auto toDevice = juce::AffineTransform::scale (scale).translated (shift, shift);
        const auto colour = n % 2 == 0 ? ZevColours::sodium : ZevColours::cold;
        SCOPED_TRACE ("trace " + juce::String (n) + " at scale " + juce::String (scale) + " shifted by " + juce::String (shift));

        const int w = (int) std::ceil (1290.0f * scale), h = (int) std::ceil (60.0f * scale);
        const auto under = [&] (juce::Image::PixelFormat format)
        {
            juce::Image image (format, w, h, true);
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff171713));
            g.addTransform (toDevice);
            drawTraceWindow (g, "OUT L", colour, 6);
            return image;
        };
        const auto plotted = [&] (bool filled)
        {
            auto image = under (juce::Image::ARGB);
            juce::Graphics g (image);
            g.addTransform (toDevice);
            (filled ? drawTracePlotFilled : drawTracePlot) (g, columns, colour, 6);
            return image;
        };
        const auto filled = plotted (true), stroked = plotted (false);

        const auto area = tracePlotArea (6).toFloat().transformedBy (toDevice).getSmallestIntegerContainer().expanded (1);
        for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            auto image = under (format);
            const auto window = area.withTrimmedLeft (n % 3).withTrimmedTop ((n / 3) % 3);
            {
                const juce::Image::BitmapData pixels (image, window.getX(), window.getY(), window.getWidth(), window.getHeight(),
                                                      juce::Image::BitmapData::readWrite);
                drawTracePlotOnPixels (pixels, window, columns, colour, 6, toDevice);
            }

            int differing = 0;
            for (int y = window.getY(); y < window.getBottom(); ++y)
                for (int x = window.getX(); x < window.getRight(); ++x)
                {
                    const auto p = image.getPixelAt (x, y), q = filled.getPixelAt (x, y), r = stroked.getPixelAt (x, y);
                    differing += (p.getARGB() | 0xff000000) != (q.getARGB() | 0xff000000) ? 1 : 0;
                    largestAgainstStroked = juce::jmax (largestAgainstStroked, std::abs (p.getRed() - r.getRed()),
                                                        std::abs (p.getGreen() - r.getGreen()), std::abs (p.getBlue() - r.getBlue()));
                }
            EXPECT_EQ (differing, 0) << (format == juce::Image::RGB ? "RGB" : "ARGB");
        }
    }
    EXPECT_LE (largestAgainstStroked, 1);
}
