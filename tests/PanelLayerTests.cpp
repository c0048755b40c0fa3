// The panel's layered drawing (the still picture kept as an image, live parts over it,
// ticks that repaint only what changed) against its reference drawing, which paints
// every part afresh: the real editor, painted as its window paints it, at several scales,
// through a sequence of states that each touch a different part of the picture.

#include <gtest/gtest.h>

#include "engine/Step.h"
#include "look/PluginEditor.h"
#include "look/StillLayer.h"
#include "look/ZevColours.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <functional>
#include <map>

namespace
{
// The editor painted as the window's peer paints it: into an ARGB image at a device
// scale, where the region given (device pixels) is cleared and repainted.
void paintInto (juce::Image& image, juce::Component& editor, float scale, const juce::RectangleList<int>& region)
{
    for (auto& r : region)
        image.clear (r);

    juce::LowLevelGraphicsSoftwareRenderer context (image, {}, region);
    juce::Graphics g (context);
    g.addTransform (juce::AffineTransform::scale (scale));
    editor.paintEntireComponent (g, true);
}

juce::Image render (juce::Component& editor, float scale)
{
    const auto size = (editor.getLocalBounds().toFloat() * scale).getSmallestIntegerContainer();
    juce::Image image (juce::Image::ARGB, size.getWidth(), size.getHeight(), true);
    paintInto (image, editor, scale, image.getBounds());
    return image;
}

struct Difference
{
    int largest = 0, pixels = 0;
    juce::Point<int> at;
};

// Largest channel difference over the images, leaving out a margin of device pixels
// along the edges (where the canvas edge falls inside a device pixel).
Difference compare (const juce::Image& a, const juce::Image& b, int margin = 0)
{
    Difference d;
    const juce::Image::BitmapData da (a, juce::Image::BitmapData::readOnly), db (b, juce::Image::BitmapData::readOnly);
    for (int y = margin; y < a.getHeight() - margin; ++y)
        for (int x = margin; x < a.getWidth() - margin; ++x)
        {
            const auto p = da.getPixelColour (x, y), q = db.getPixelColour (x, y);
            const int channel = juce::jmax (std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                            std::abs (p.getBlue() - q.getBlue()), std::abs (p.getAlpha() - q.getAlpha()));
            if (channel > 0)
                ++d.pixels;
            if (channel > d.largest)
            {
                d.largest = channel;
                d.at = { x, y };
            }
        }
    return d;
}

// Catches every area the editor's children invalidate, in editor coordinates.
struct RepaintRecorder : juce::CachedComponentImage
{
    juce::RectangleList<int> regions;
    bool everything = false;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                              { everything = true; return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { regions.add (area); return true; }
    void releaseResources() override {}
};

struct PanelLayers : ::testing::Test
{
    OrvoAudioProcessor processor;
    std::unique_ptr<OrvoAudioProcessorEditor> editor;

    PanelLayers()
    {
        processor.prepareToPlay (48000.0, 512);
        editor = std::make_unique<OrvoAudioProcessorEditor> (processor);
        editor->setSize (1290, 780);
        editor->setVisible (true);
    }

    OrvoPanel& panel() { return editor->getPanel(); }

    void setPlain (const char* id, float v)
    {
        auto* p = processor.apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (v));
    }

    // A quarter second of a loud, swelling two-tone signal.
    void playLoud()
    {
        play ([] (int n, int ch) { return 0.9f * std::sin (0.031f * (float) n + (float) ch) * std::sin (0.0007f * (float) n + 0.3f); });
    }

    // A few blocks of a steady quiet sine: the scopes scroll within a narrow band.
    void playQuiet()
    {
        play ([this] (int, int) { return 0.1f * std::sin (0.05f * (float) quietPhase++); }, 4);
    }

    template <typename Signal>
    void play (Signal&& signal, int blocks = 24)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        for (int block = 0, n = 0; block < blocks; ++block)
        {
            for (int i = 0; i < 512; ++i, ++n)
                for (int ch = 0; ch < 2; ++ch)
                    buffer.setSample (ch, i, signal (n, ch));
            processor.processBlock (buffer, midi);
        }
    }

    int quietPhase = 0;

    juce::Image reference (float scale)
    {
        panel().setLayeredDrawing (false);
        auto image = render (*editor, scale);
        panel().setLayeredDrawing (true);
        return image;
    }

    struct Step
    {
        const char* what;
        std::function<void()> change;
        bool changesStillPicture;
    };

    std::vector<Step> steps()
    {
        auto& published = const_cast<orvo::PublishedValues&> (processor.analysis().published);
        return {
            { "idle", [] {}, false },
            { "loud delay", [this] { setPlain ("effectMode", 0.0f); playLoud(); }, false },
            { "loud flanger", [this] { setPlain ("effectMode", 1.0f); playLoud(); }, false },
            { "loud ensemble", [this] { setPlain ("effectMode", 2.0f); playLoud(); }, false },
            { "quiet sine", [this] { playQuiet(); }, false },
            { "quiet sine again", [this] { playQuiet(); }, false },
            { "knobs moved", [this] { setPlain ("delayTime", 0.9f); setPlain ("bias", -0.4f); setPlain ("amount", 1.0f); }, false },
            { "mode change", [this] { setPlain ("effectMode", 0.0f); }, false },
            { "range button", [this] { panel().getRangeButton().onClick(); }, true },
            { "paths", [this]
              {
                  const bool returnOnly = orvo::isStep (processor.apvts.getRawParameterValue ("tubePath")->load(), 2.0f);
                  setPlain ("tubePath", returnOnly ? 0.0f : 2.0f);
                  setPlain ("filterPath", returnOnly ? 0.0f : 1.0f);
              }, true },
            { "CV input", [&published] { published.cvConnected = true; }, true },
            { "knob hidden", [this] { panel().getControl (2).slider.setVisible (false); }, true },
            { "knob shown", [this] { panel().getControl (2).slider.setVisible (true); }, true },
            { "silence", [&published, this]
              {
                  published.cvConnected = false;
                  juce::AudioBuffer<float> buffer (2, 512);
                  juce::MidiBuffer midi;
                  for (int i = 0; i < 40; ++i)
                  {
                      buffer.clear();
                      processor.processBlock (buffer, midi);
                  }
              }, true },
        };
    }
};

// The kept picture stays the reference picture through every state, at every scale.
TEST_F (PanelLayers, SamePixelsAsTheReferenceDrawing)
{
    for (float scale : { 0.5f, 1.0f, 1.5f })
    {
        processor.prepareToPlay (48000.0, 512);
        for (auto& step : steps())
        {
            SCOPED_TRACE (juce::String (step.what) + " at scale " + juce::String (scale));
            step.change();
            panel().timerCallback();

            const int redrawsBefore = panel().getStillLayer().getNumRedraws();
            const auto layered = render (*editor, scale);
            const int redraws = panel().getStillLayer().getNumRedraws() - redrawsBefore;
            const auto d = compare (layered, reference (scale));
            EXPECT_LE (d.largest, 1) << d.pixels << " pixels differ, the most at " << d.at.toString();

            if (std::strcmp (step.what, "idle") != 0)
            {
                EXPECT_EQ (redraws, step.changesStillPicture ? 1 : 0);
            }

            // A second frame in the same state draws nothing of the still picture again.
            render (*editor, scale);
            EXPECT_EQ (panel().getStillLayer().getNumRedraws(), redrawsBefore + redraws);
        }
    }
}

// A window whose aspect ratio is not the canvas's shifts the canvas by a fraction of a
// pixel: the kept picture follows the shift. Only the rows where the canvas edge falls
// inside a device pixel are left out.
TEST_F (PanelLayers, SamePixelsWhenTheCanvasSitsBetweenPixels)
{
    for (auto size : { juce::Point<int> (1126, 681), juce::Point<int> (1000, 640), juce::Point<int> (1400, 840) })
    {
        SCOPED_TRACE (size.toString());
        editor->setSize (size.x, size.y);
        playLoud();
        panel().timerCallback();
        const auto layered = render (*editor, 1.0f);
        const auto d = compare (layered, reference (1.0f), 1);
        EXPECT_LE (d.largest, 1) << d.pixels << " pixels differ, the most at " << d.at.toString();
    }
}

// What a tick repaints over the last picture gives the reference picture of the new
// state: every changed pixel lies in an invalidated area. An idle tick repaints nothing.
TEST_F (PanelLayers, TicksRepaintEveryChangedPixelAndNothingWhenIdle)
{
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder);

    for (float scale : { 1.0f, 0.5f, 1.5f })
    {
        panel().timerCallback();
        auto screen = render (*editor, scale);

        for (auto& step : steps())
        {
            SCOPED_TRACE (juce::String (step.what) + " at scale " + juce::String (scale));
            recorder->regions.clear();
            recorder->everything = false;
            step.change();
            panel().timerCallback();

            if (std::strcmp (step.what, "idle") == 0)
            {
                EXPECT_TRUE (recorder->regions.isEmpty());
                EXPECT_FALSE (recorder->everything);
            }

            juce::RectangleList<int> device;
            for (auto& r : recorder->regions)
                device.add ((r.toFloat() * scale).getSmallestIntegerContainer().getIntersection (screen.getBounds()));
            if (recorder->everything)
                device.add (screen.getBounds());

            if (! device.isEmpty())
                paintInto (screen, *editor, scale, device);

            const auto d = compare (screen, reference (scale));
            EXPECT_LE (d.largest, 1) << d.pixels << " pixels differ, the most at " << d.at.toString();

            // One more idle tick: nothing changed since, nothing to repaint.
            recorder->regions.clear();
            panel().timerCallback();
            EXPECT_TRUE (recorder->regions.isEmpty()) << recorder->regions.getBounds().toString();
        }
    }

    editor->setCachedComponentImage (nullptr);
}
}

// A knob that changes while the window paints only elsewhere is drawn changed when its
// own area is painted later, even when the still picture was redrawn in between (the
// range button's legend): the picture takes a child as drawn only where it drew it.
TEST_F (PanelLayers, KnobChangedWhilePaintingElsewhereShowsWhenReached)
{
    auto* recorder = new RepaintRecorder();
    editor->setCachedComponentImage (recorder);
    panel().timerCallback();
    auto screen = render (*editor, 1.0f);

    recorder->regions.clear();
    panel().getControl (2).slider.setVisible (false);
    const auto knobArea = recorder->regions;
    ASSERT_FALSE (knobArea.isEmpty());

    recorder->regions.clear();
    panel().getRangeButton().onClick();
    playLoud();
    panel().timerCallback();
    auto elsewhere = recorder->regions;
    elsewhere.subtract (knobArea);
    ASSERT_FALSE (elsewhere.isEmpty());

    const auto redraws = panel().getStillLayer().getNumRedraws();
    paintInto (screen, *editor, 1.0f, elsewhere);
    EXPECT_GT (panel().getStillLayer().getNumRedraws(), redraws); // the legend
    paintInto (screen, *editor, 1.0f, knobArea);

    const auto d = compare (screen, reference (1.0f));
    EXPECT_LE (d.largest, 1) << d.pixels << " pixels differ, the most at " << d.at.toString();
    editor->setCachedComponentImage (nullptr);
}

namespace
{
// Two glows whose halos are the same 8-bit colour and whose filaments are not.
std::pair<float, float> glowsWithOneHalo()
{
    const auto halo = [] (float g) { return ZevColours::sodium.withAlpha (0.15f + 0.77f * g).getARGB(); };
    const auto filament = [] (float g)
    {
        return ZevColours::sodium.interpolatedWith (juce::Colour (0xffffdf93), g).withAlpha (0.52f + 0.48f * g).getARGB();
    };
    for (float g = 0.3f; g < 0.9f; g += 0.0005f)
        if (halo (g) == halo (g + 0.0005f) && filament (g) != filament (g + 0.0005f))
            return { g, g + 0.0005f };
    return { 0.3f, 0.6f };
}
}

// The glow's looks are kept once they come back: a kept look is only ever shown for the
// glow it was made for (not for another with the same halo), and is the very picture the
// glow drew the first time (made on the picture's own pixel grid). Each frame is also the
// reference picture of its glow, and stays so after the picture is redrawn.
TEST_F (PanelLayers, KeptGlowLooksShowOnlyTheirOwnGlow)
{
    auto& published = const_cast<orvo::PublishedValues&> (processor.analysis().published);
    const auto [a, b] = glowsWithOneHalo();
    const float glows[] { a, b, 0.8f };

    for (float scale : { 1.0f, 0.5f, 1.5f })
    {
        const int reusedBefore = panel().getStillLayer().getNumLooksReused();
        for (int round = 0; round < 2; ++round)
        {
            std::map<float, juce::Image> drawnFirst;
            for (int pass = 0; pass < 3; ++pass) // seen, made, reused
                for (float glow : glows)
                {
                    SCOPED_TRACE (juce::String (glow, 4) + " at scale " + juce::String (scale) + ", round "
                                  + juce::String (round) + ", pass " + juce::String (pass));
                    published.tubeGlow = glow;
                    panel().timerCallback();
                    const auto frame = render (*editor, scale);
                    if (pass == 0)
                    {
                        drawnFirst[glow] = frame;
                        const auto d = compare (frame, reference (scale));
                        EXPECT_LE (d.largest, 1) << d.pixels << " pixels differ, the most at " << d.at.toString();
                    }
                    else
                    {
                        const auto d = compare (frame, drawnFirst[glow]);
                        EXPECT_EQ (d.largest, 0) << d.pixels << " pixels differ, the most at " << d.at.toString();
                    }
                }

            // The range button redraws the still picture: the looks kept over it go.
            panel().getRangeButton().onClick();
            panel().timerCallback();
        }
        EXPECT_GT (panel().getStillLayer().getNumLooksReused(), reusedBefore);
    }
}

// The still picture's copies into the window, as rows where they can be, give the
// framework's own image draw bit for bit: targets with and without alpha, a clip of
// several rectangles, shifts that land between pixels, an opacity, an image with alpha.
TEST (StillCopies, SamePixelsAsTheFrameworksImageDraw)
{
    juce::Random random (22);
    const auto noise = [&] (juce::Image::PixelFormat format, int w, int h)
    {
        juce::Image image (format, w, h, false);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint32) random.nextInt()).withAlpha ((juce::uint8) (format == juce::Image::RGB ? 255 : random.nextInt (256))));
        return image;
    };

    struct Case
    {
        juce::Image::PixelFormat target, source;
        juce::AffineTransform transform;
        float opacity;
    };
    const auto shift = [] (float x, float y) { return juce::AffineTransform::translation (x, y); };
    const Case cases[] {
        { juce::Image::ARGB, juce::Image::RGB, shift (7.0f, 5.0f), 1.0f },
        { juce::Image::RGB, juce::Image::RGB, shift (7.0f, 5.0f), 1.0f },
        { juce::Image::ARGB, juce::Image::RGB, shift (-3.0f, 30.0f), 1.0f }, // cut by the target's edges
        { juce::Image::ARGB, juce::Image::RGB, shift (6.4f, 4.6f), 1.0f },
        { juce::Image::RGB, juce::Image::RGB, shift (10.0f, 2.0f).scaled (1.5f).followedBy (shift (-3.0f, 1.0f)).scaled (1.0f / 1.5f), 1.0f },
        { juce::Image::ARGB, juce::Image::RGB, shift (7.0f, 5.0f).scaled (1.25f), 1.0f },
        { juce::Image::ARGB, juce::Image::RGB, shift (7.0f, 5.0f), 0.5f },
        { juce::Image::ARGB, juce::Image::ARGB, shift (7.0f, 5.0f), 1.0f },
    };

    for (const auto& c : cases)
    {
        const auto background = noise (c.target, 64, 48), source = noise (c.source, 37, 21);
        juce::Image ours = background.createCopy(), theirs = background.createCopy();
        const auto draw = [&] (juce::Image& onto, bool rows)
        {
            juce::Graphics g (onto);
            g.setOrigin ({ 2, 1 });
            juce::RectangleList<int> clip ({ 0, 0, 20, 30 });
            clip.add ({ 24, 3, 30, 9 });
            clip.add ({ 30, 20, 25, 40 });
            g.reduceClipRegion (clip);
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            g.setOpacity (c.opacity);
            if (rows)
                drawOpaque (g, source, c.transform);
            else
                g.drawImageTransformed (source, c.transform, false);
        };
        draw (ours, true);
        draw (theirs, false);

        int differing = 0;
        for (int y = 0; y < ours.getHeight(); ++y)
            for (int x = 0; x < ours.getWidth(); ++x)
                differing += ours.getPixelAt (x, y) != theirs.getPixelAt (x, y);
        EXPECT_EQ (differing, 0) << "case " << (&c - cases);
    }
}
