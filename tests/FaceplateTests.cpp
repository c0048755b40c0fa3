/*
 * Checks the faceplate's drawing and its texts without opening a window. The fixture tests put
 * values into the processor, by hand or by running a block, then paint a 1290 by 780 image and
 * compare single pixels, runs of pixels or printed words with what those values should give. The
 * text tests call the readout and signal chain functions directly and need no processor. The last
 * test paints each live part twice, through the framework and straight onto device pixels, and
 * expects no difference. State has to be set before painting, since an image shows the values of
 * the moment it was drawn.
 */
#include "LookTestSupport.h"

#include "look/Faceplate.h"
#include "look/Tele.h"
#include "look/ZevColours.h"
#include "processor/PluginProcessor.h"

#include <limits>
#include <vector>

namespace
{
using namespace looktest;

// The ground that the expected lamp and glow colours are blended over.
const juce::Colour well (0xff10110f);

class Faceplate : public ::testing::Test
{
protected:
    OrvoAudioProcessor processor;

    orvo::PublishedValues& published()
    {
        // The cast lets a test plant a meter value without processing audio; the next paint shows
        // it.
        return const_cast<orvo::PublishedValues&> (processor.analysis().published);
    }

    juce::Image paint (bool longRange = false)
    {
        return draw (1290, 780, [&] (juce::Graphics& g) { paintFaceplate (g, processor, longRange); });
    }

    void setParameter (const char* id, float plain)
    {
        auto* p = processor.apvts.getParameter (id);
        // The host call takes a value from 0 to 1, so the plain value is converted by the
        // parameter's own range first.
        p->setValueNotifyingHost (p->convertTo0to1 (plain));
    }

    // One block of a loud sine through the processor, with or without the CV input bus.
    void processLoudBlock (bool withCv)
    {
        if (withCv)
        {
            // The CV bus is enabled before prepareToPlay, so that the processor is prepared with
            // it. A failed ASSERT leaves only this helper: the calling test goes on.
            ASSERT_TRUE (processor.getBus (true, 1)->enable());
        }
        processor.prepareToPlay (48000.0, 512);
        // The third channel carries the CV input and exists only with its bus.
        juce::AudioBuffer<float> buffer (withCv ? 3 : 2, 512);
        // Every channel gets the same sine, the CV one included. At 48 kHz, 0.05 radians a sample
        // is about 382 Hz, so the block holds four periods and reaches the 0.9 peak.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.9f * std::sin (0.05f * (float) i));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        // The texts depend on this flag, so the helper makes sure that the block itself set it.
        ASSERT_EQ (processor.analysis().published.cvConnected.load(), withCv);
    }
};

// Lamps sit on a dark well: alpha min(2v + 0.08, 1), so 0.46 or more saturates.
TEST_F (Faceplate, LevelLamps)
{
    const juce::Colour colours[] { ZevColours::sodium, ZevColours::cold, ZevColours::sodium, ZevColours::sodium };
    // A peak of 0.25 gives 2 * 0.25 + 0.08 = 0.58, and 0.58 * 255 rounds to 148. A silent lamp
    // keeps 0.08, which is 20, and 5.0 shows that the alpha stops at 255.
    const struct { float peaks[4]; int alphas[4]; } cases[] {
        { { 0.0f, 0.0f, 0.0f, 0.0f },   { 20, 20, 20, 20 } },
        { { 0.25f, 0.46f, 5.0f, 0.1f }, { 148, 255, 255, 71 } },
        { { 0.46f, 0.0f, 0.45f, 1.0f }, { 255, 20, 250, 255 } },
    };

    for (const auto& c : cases)
    {
        auto& v = published();
        v.inputPeak = c.peaks[0];
        v.cvPeak = c.peaks[1];
        v.outPeakL = c.peaks[2];
        v.outPeakR = c.peaks[3];
        const auto image = paint();
        for (int k = 0; k < 4; ++k)
        {
            // The lamps are 87 pixels apart, in the order input, CV, left and right output: x is
            // 307, 394, 481 and 568.
            EXPECT_TRUE (near (image.getPixelAt (307 + 87 * k, 549), blend (well, colours[k], c.alphas[k])))
                << "lamp " << k << " at " << c.peaks[k];
            // Eleven rows above the lamp's probe the bezel keeps its colour at every peak, so the
            // light must not reach it.
            EXPECT_EQ (image.getPixelAt (307 + 87 * k, 538), ZevColours::line2) << "bezel " << k;
        }
    }
}

// The halo over the dark socket beside the glass: radial, 0.15 + 0.77 g at the centre, 0 at radius 57.
TEST_F (Faceplate, ValveGlow)
{
    for (float glow : { 0.0f, 0.5f, 1.0f })
    {
        published().tubeGlow = glow;
        // The probe lies 40 pixels from the centre, where 1 - 40/57 = 0.298 of the glow is left.
        // Glow 0.5 gives 0.535 * 0.298 = 0.16, an alpha of 41 out of 255.
        const float alpha = (0.15f + 0.77f * glow) * (1.0f - 40.0f / 57.0f);
        EXPECT_TRUE (near (paint().getPixelAt (398, 283), blend (well, ZevColours::sodium, juce::roundToInt (255.0f * alpha)), 3))
            << glow;
    }
}

// The modulation lamp: alpha 0.35 + 0.65 of m mapped from -1 ... 1 to 0 ... 1.
TEST_F (Faceplate, ModulationLamp)
{
    auto lampAt = [this] (float m)
    {
        published().modValue = m;
        return paint().getPixelAt (412, 91);
    };

    // At 1 the alpha is 1 and the plate is fully covered, so the colour must be exact; 7 must be
    // limited to the same.
    EXPECT_EQ (lampAt (1.0f), ZevColours::cold);
    EXPECT_EQ (lampAt (7.0f), ZevColours::cold);

    // Recover the plate under the lamp from the idle alpha 0.675, then predict the dimmest lamp.
    const auto idle = lampAt (0.0f);
    // Solves lit = 0.675 * cold + 0.325 * plate for the plate, one channel at a time. A lit value
    // of 145 over a cold value of 200 gives (145 - 135) / 0.325, rounded to 31.
    auto plate = [&] (int lit, int cold) { return juce::roundToInt (((float) lit - 0.675f * (float) cold) / 0.325f); };
    const juce::Colour under ((juce::uint8) plate (idle.getRed(), ZevColours::cold.getRed()),
                              (juce::uint8) plate (idle.getGreen(), ZevColours::cold.getGreen()),
                              (juce::uint8) plate (idle.getBlue(), ZevColours::cold.getBlue()));
    // The dimmest alpha, 0.35, is 89 out of 255. The division by 0.325 triples the rounding error
    // of the pixel read, hence the tolerance of 4.
    EXPECT_TRUE (near (lampAt (-1.0f), blend (under, ZevColours::cold, 89), 4));
    EXPECT_TRUE (near (lampAt (-3.0f), blend (under, ZevColours::cold, 89), 4));
}

// The bar under "INPUT LEVEL" shows the output level: 210 pixels at full scale.
TEST_F (Faceplate, LevelBar)
{
    // Levels outside 0 to 1 are limited. NaN needs its own case: it compares false with any bound,
    // and converting it to int is undefined.
    const struct { float level; int width; } cases[] { { 0.0f, 0 }, { -0.5f, 0 }, { 0.5f, 105 }, { 1.0f, 210 }, { 4.0f, 210 },
                                                       { std::numeric_limits<float>::quiet_NaN(), 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ (levelBarWidth (c.level), c.width) << c.level;
        published().outLevel = c.level;
        const auto image = paint();
        // The bar fills rows 538 to 541; the two rows on either side must stay free of its colour.
        for (int row = 536; row <= 543; ++row)
        {
            int run = 0;
            // The range is wider than the bar, which starts at x = 24 and ends at 233 at most, so
            // pixels drawn past either end are counted too.
            for (int x = 20; x < 250; ++x)
                run += image.getPixelAt (x, row) == ZevColours::cold ? 1 : 0;
            EXPECT_EQ (run, row >= 538 && row < 542 ? c.width : 0) << c.level << " row " << row;
        }
        if (c.width > 0)
        {
            // The count does not say where the bar lies, so its last pixel is checked as well: x =
            // 128 for a width of 105.
            EXPECT_EQ (image.getPixelAt (24 + c.width - 1, 539), ZevColours::cold);
        }
    }
}

// A stage reads DIRECT where its path leaves it out: at 2 on the output chain, at 1 on the return
// chain. A value that is not on a step, such as 1.5 or 2.0001, counts as neither and names the
// stage on both chains.
TEST (FaceplateText, SignalFlowLines)
{
    // Steps: "Both" = 0, "Output" = 1, "Return" = 2.
    const struct { float tube, filter; const char* out; const char* ret; } cases[] {
        { 0, 0, "INPUT    >    BBD    >    TUBE    >    COLOUR    >    MIX    >    OUTPUT", "RETURN    >    TUBE    >    COLOUR    >    BBD" },
        { 1, 1, "INPUT    >    BBD    >    TUBE    >    COLOUR    >    MIX    >    OUTPUT", "RETURN    >    DIRECT    >    DIRECT    >    BBD" },
        { 2, 2, "INPUT    >    BBD    >    DIRECT    >    DIRECT    >    MIX    >    OUTPUT", "RETURN    >    TUBE    >    COLOUR    >    BBD" },
        { 2, 0, "INPUT    >    BBD    >    DIRECT    >    COLOUR    >    MIX    >    OUTPUT", "RETURN    >    TUBE    >    COLOUR    >    BBD" },
        { 0, 1, "INPUT    >    BBD    >    TUBE    >    COLOUR    >    MIX    >    OUTPUT", "RETURN    >    TUBE    >    DIRECT    >    BBD" },
        { 1, 2, "INPUT    >    BBD    >    TUBE    >    DIRECT    >    MIX    >    OUTPUT", "RETURN    >    DIRECT    >    COLOUR    >    BBD" },
        { 1.5f, 2.0001f, "INPUT    >    BBD    >    TUBE    >    COLOUR    >    MIX    >    OUTPUT", "RETURN    >    TUBE    >    COLOUR    >    BBD" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (outputChainText (c.tube, c.filter), c.out) << c.tube << " " << c.filter;
        EXPECT_EQ (returnChainText (c.tube, c.filter), c.ret) << c.tube << " " << c.filter;
    }
    // With 2 as the last argument the tube's 2 reads DIRECT and the filter's 0 keeps COLOUR, as in
    // the output chain.
    EXPECT_EQ (routeLabel (2, 0, 2), "DIRECT    >    COLOUR");
}

TEST (FaceplateText, Readouts)
{
    // The side share is printed as a percentage with one decimal: 0.1249 becomes 12.49 and prints
    // as 12.5.
    const struct { float corr, side; const char* text; } correlations[] {
        { 0, 0, "CORR  0.00     SIDE  0.0 %" },
        { 0.8712f, 0.1249f, "CORR  0.87     SIDE  12.5 %" },
        { -1, 1, "CORR  -1.00     SIDE  100.0 %" },
    };
    for (const auto& c : correlations)
        EXPECT_EQ (correlationReadout (c.corr, c.side), c.text);

    EXPECT_EQ (sourceReadout (false, 0), "INTERNAL MOD     /     0.00 ms");
    EXPECT_EQ (sourceReadout (false, 143.2f), "INTERNAL MOD     /     143.20 ms");
    EXPECT_EQ (sourceReadout (true, 5.004f), "EXTERNAL CV     /     5.00 ms");
}

// The readouts print their numbers without the framework's number formatting, and
// remember their last texts: the same texts as the framework's formatting, for values
// on and around the rounding halves, signed zeros and values that are no number, asked
// for in an order that returns to earlier values.
TEST (FaceplateText, ReadoutsPrintAsTheFramework)
{
    // The factor 100 is applied in double, after the conversion; in float the product could round
    // to the other side of a half.
    const auto framework = [] (float corr, float side)
    {
        return "CORR  " + juce::String ((double) corr, 2) + "     SIDE  " + juce::String (100.0 * (double) side, 1) + " %";
    };
    const auto source = [] (bool cv, float ms)
    {
        return juce::String (cv ? "EXTERNAL CV" : "INTERNAL MOD") + "     /     " + juce::String ((double) ms, 2) + " ms";
    };

    std::vector<float> values { 0.0f, -0.0f, 0.005f, -0.005f, 0.015f, 0.125f, 0.0005f, 0.9995f, -0.9995f, 1.0f, -1.0f,
                                199.995f, 1234.5678f, 1.0e7f, std::numeric_limits<float>::quiet_NaN(),
                                -std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min() };
    // Adds 572 values from -1 to 0.9985 in steps of 0.0035, which makes 591 with the list above.
    for (int i = -2000; i <= 2000; i += 7)
        values.push_back ((float) i * 0.0005f);

    // The second round asks again for values whose remembered texts have since been replaced.
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < values.size(); ++i)
        {
            // 7 shares no factor with the 591 values, so b takes each of them once a round, and a
            // and b change independently from call to call.
            const auto a = values[i], b = values[(i * 7 + 3) % values.size()];
            ASSERT_EQ (correlationReadout (a, b), framework (a, b)) << a << " " << b;
            ASSERT_EQ (sourceReadout (i % 2 == 0, a), source (i % 2 == 0, a)) << a;
        }
}

// Texts on the faceplate, recognised by comparing them with the same text drawn on a
// plain ground: the right text matches far better than its alternative.
TEST_F (Faceplate, PrintedTexts)
{
    struct Text { juce::Rectangle<float> area; float height; int style; juce::Justification just; juce::Colour colour; juce::String expected, wrong; };
    auto check = [] (const juce::Image& image, const Text& t, const char* when)
    {
        const auto box = t.area.getSmallestIntegerContainer();
        auto reference = [&] (const juce::String& s)
        {
            // The reference holds only the box, on a ground taken from the painted image, so that
            // what differs is the text and not the plate's shading.
            return draw (1290, 780, [&] (juce::Graphics& g)
            {
                // Each row's ground is the darker of its two end pixels: the text is bright.
                for (int y = box.getY(); y < box.getBottom(); ++y)
                {
                    const auto a = image.getPixelAt (box.getX(), y), b = image.getPixelAt (box.getRight() - 1, y);
                    g.setColour (a.getPerceivedBrightness() < b.getPerceivedBrightness() ? a : b);
                    g.fillRect (box.getX(), y, box.getWidth(), 1);
                }
                g.setColour (t.colour);
                g.setFont (tele::font (t.height, t.style));
                g.drawText (s, t.area, t.just, true);
            });
        };
        const int right = brightnessMismatch (image, reference (t.expected), box, 0.2f);
        const int wrong = brightnessMismatch (image, reference (t.wrong), box, 0.2f);
        // The comparison is strict, so two texts that match equally well fail, even at 0 against
        // 0. With 8 mismatches for the right text the wrong one needs at least 33.
        EXPECT_LT (right * 4, wrong) << when << ": \"" << t.expected << "\" " << right << " vs " << wrong;
        EXPECT_LE (right, 8) << when << ": \"" << t.expected << "\"";
    };

    const auto bold = juce::Font::bold;
    const auto left = juce::Justification::centredLeft;
    const auto cold = ZevColours::cold;
    // Lists each text with the one it would show in the opposite state, so a label stuck in one
    // state fails in the other.
    auto texts = [&] (bool cv, bool longRange, float delayMs, const char* out, const char* otherOut)
    {
        return std::vector<Text> {
            { { 422, 84, 38, 15 }, 10, bold, left, cold, cv ? "CV" : "LFO", cv ? "LFO" : "CV" },
            { { 385, 135, 106, 16 }, 10, bold, juce::Justification::centred, ZevColours::muted,
              longRange ? "4096 STAGES" : "1024 STAGES", longRange ? "1024 STAGES" : "4096 STAGES" },
            { { 908, 664 + 1, 78, 38 }, 11, bold, left, cold, cv ? "CV IN" : "MOD L", cv ? "MOD L" : "CV IN" },
            { { 908, 620 + 1, 78, 38 }, 11, bold, left, ZevColours::sodium, "OUT L", "MOD L" },
            { { 905, 743, 360, 20 }, 13, bold, left, cold, sourceReadout (cv, delayMs), sourceReadout (! cv, delayMs) },
            { { 650, 492, 600, 22 }, 13, bold, left, cold, out, otherOut },
        };
    };

    const char* bothOut = "INPUT    >    BBD    >    TUBE    >    COLOUR    >    MIX    >    OUTPUT";
    const char* returnOut = "INPUT    >    BBD    >    DIRECT    >    COLOUR    >    MIX    >    OUTPUT";

    // No block has been processed yet, so the delay reads 0.00 ms.
    for (const auto& t : texts (false, false, 0.0f, bothOut, returnOut))
        check (paint(), t, "idle");

    check (paint(), { { 905, 719, 360, 20 }, 13, bold, left, ZevColours::cold, "CORR  0.00     SIDE  0.0 %", "CORR  1.00     SIDE  0.0 %" }, "idle");

    setParameter ("tubePath", 2.0f);
    processLoudBlock (true);
    // Read after the block, because the readout prints the delay that the block published.
    const float delayMs = processor.analysis().published.delayMs.load();
    const auto image = paint (true);
    for (const auto& t : texts (true, true, delayMs, returnOut, bothOut))
        check (image, t, "CV connected, long range, tube on the return");
}

// Without the CV bus a processed block keeps the internal labels.
TEST_F (Faceplate, InternalModulationAfterAudio)
{
    processLoudBlock (false);
    const auto image = paint();
    // The same state painted with only the CV flag raised. The flag is lowered again after
    // painting, and both images can then be compared area by area.
    const auto lit = draw (1290, 780, [&] (juce::Graphics& g)
    {
        published().cvConnected = true;
        paintFaceplate (g, processor, false);
        published().cvConnected = false;
    });
    EXPECT_GT (differingPixels (image, lit, { 422, 84, 38, 15 }), 10);
    EXPECT_GT (differingPixels (image, lit, { 908, 665, 78, 38 }), 10);
    EXPECT_GT (differingPixels (image, lit, { 905, 743, 360, 20 }), 10);
    EXPECT_EQ (differingPixels (image, lit, { 0, 0, 400, 780 }), 0); // nothing else depends on it
}
}

// The parts the panel draws straight onto the kept picture's device pixels give the very
// pixels the framework's drawing of the part gives through the same transform: the glow
// at glows from dark to full and the scopes, at the scales and shifts the window can put
// the canvas at, onto pictures with and without alpha.
TEST (FaceplateLive, PartsOnDevicePixelsAreTheDrawnParts)
{
    FaceplateValues v;
    for (size_t i = 0; i < v.outputColumns.size(); ++i)
    {
        // Each column packs two signed 16-bit values into one word, the higher in the upper half.
        // The casts to uint16_t stop a negative value from spreading its sign bits: for i = 0 the
        // halves are 0 and -3000, the word 0x0000F448.
        const auto s = (int16_t) (20000.0f * std::sin (0.1f * (float) i));
        v.outputColumns[i] = ((uint32_t) (uint16_t) s << 16) | (uint16_t) (int16_t) (s - 3000);
        v.modColumns[i] = ((uint32_t) (uint16_t) (s / 4) << 16) | (uint16_t) (int16_t) (s / 4);
    }

    for (int part = 0; part < numLiveParts; ++part)
    {
        if (! livePartDrawsOnPixels (part))
            continue;
        constexpr float glows[] { 0.0f, 0.013f, 0.37f, 0.5f, 0.93f, 1.0f };
        for (int k = 0; k < (part == 0 ? 6 : 1); ++k) // the plots do not show the glow
            for (float scale : { 0.5f, 1.0f, 1.5f })
                for (float shift : { 0.0f, 0.37f })
                    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
                    {
                        SCOPED_TRACE ("part " + juce::String (part) + ", glow " + juce::String (glows[k]) + " at scale "
                                      + juce::String (scale) + " shifted by " + juce::String (shift));
                        v.tubeGlow = glows[k];
                        // The shift is added after scaling, so it is in device pixels: at scale
                        // 1.5, x = 10 lands on 15.37.
                        const auto toDevice = juce::AffineTransform::scale (scale).translated (shift, shift);
                        // Rounded outwards, with one more pixel on each side for edges that fall
                        // between pixels.
                        const auto window = livePartArea (part).toFloat().transformedBy (toDevice).getSmallestIntegerContainer().expanded (1);

                        // Called once for each image, because copies of a juce::Image share their
                        // pixels and the two drawings would land on each other.
                        const auto under = [&]
                        {
                            juce::Image image (format, (int) std::ceil (1290.0f * scale), (int) std::ceil (780.0f * scale), true);
                            juce::Graphics g (image);
                            g.addTransform (toDevice);
                            // Two canvas units are one device pixel at scale 0.5, which still
                            // covers the window's margin.
                            g.reduceClipRegion (livePartArea (part).expanded (2));
                            paintFaceplateStill (g, v);
                            return image;
                        };
                        auto drawn = under(), onPixels = under();
                        {
                            juce::Graphics g (drawn);
                            g.addTransform (toDevice);
                            paintLivePart (g, v, part);
                        }
                        {
                            // Opened for reading as well as writing, since the part goes over the
                            // still picture already there.
                            const juce::Image::BitmapData pixels (onPixels, window.getX(), window.getY(), window.getWidth(),
                                                                  window.getHeight(), juce::Image::BitmapData::readWrite);
                            // A new LivePixels each time, so nothing kept from another scale or
                            // format can affect the result.
                            LivePixels().paint (pixels, window, v, part, toDevice);
                        }
                        // The whole image is compared, so a stray pixel outside the window fails
                        // too.
                        EXPECT_EQ (differingPixels (drawn, onPixels, drawn.getBounds()), 0);
                    }
    }
}
