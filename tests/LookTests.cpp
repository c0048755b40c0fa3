/*
 * Checks the look-and-feel and the tele drawing functions by what they return and what they paint.
 * Some tests ask ZevLnF for colours, fonts and bounds and compare them with tables. The drawing
 * tests paint through draw, then either match the picture pixel for pixel against direct tele
 * calls or probe a few chosen pixels. The probes rest on fixed sizes and positions, so a change of
 * geometry in the drawing code means working out their coordinates again.
 */
#include "LookTestSupport.h"

#include "look/Tele.h"
#include "look/ZevColours.h"
#include "look/ZevLnF.h"

#include <memory>

namespace
{
using namespace looktest;

TEST (LookAndFeel, ColourTable)
{
    using namespace ZevColours;
    const struct { int id; juce::Colour colour; } table[] {
        { juce::ResizableWindow::backgroundColourId, ground },
        { juce::TextEditor::backgroundColourId, raised },
        { juce::TextEditor::textColourId, text },
        { juce::TextEditor::outlineColourId, line2 },
        { juce::TextEditor::focusedOutlineColourId, sodium },
        { juce::TextEditor::highlightColourId, coldDk },
        { juce::TextEditor::highlightedTextColourId, ground },
        { juce::TextButton::buttonColourId, raised },
        { juce::TextButton::buttonOnColourId, sodium },
        { juce::TextButton::textColourOffId, text },
        { juce::TextButton::textColourOnId, ground },
        { juce::ComboBox::backgroundColourId, raised },
        { juce::ComboBox::textColourId, text },
        { juce::ComboBox::outlineColourId, line2 },
        { juce::ComboBox::arrowColourId, sodium },
        { juce::PopupMenu::backgroundColourId, panel },
        { juce::PopupMenu::textColourId, text },
        { juce::PopupMenu::highlightedBackgroundColourId, sodium },
        { juce::PopupMenu::highlightedTextColourId, ground },
        { juce::PopupMenu::headerTextColourId, muted },
        { juce::Slider::rotarySliderFillColourId, sodium },
        { juce::Slider::textBoxTextColourId, text },
        { juce::Slider::textBoxBackgroundColourId, raised },
        { juce::Slider::textBoxOutlineColourId, line2 },
        { juce::Label::textColourId, text },
        { juce::ListBox::backgroundColourId, panel },
        { juce::ScrollBar::thumbColourId, line2 },
        { juce::ToggleButton::textColourId, text },
        { juce::ToggleButton::tickColourId, sodium },
    };

    ZevLnF lnf;
    // The look-and-feel is asked directly, without a widget. A failure names the colour id in hex.
    for (const auto& row : table)
        EXPECT_EQ (lnf.findColour (row.id), row.colour) << juce::String::toHexString (row.id);

    // A widget that uses the look-and-feel picks the colours up.
    juce::TextButton button;
    // A button with no colour of its own asks its look-and-feel, which is the path tested here.
    // The button does not own the look-and-feel, so the link is cleared again below.
    button.setLookAndFeel (&lnf);
    EXPECT_EQ (button.findColour (juce::TextButton::textColourOnId), ground);
    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, Fonts)
{
    ZevLnF lnf;
    juce::TextButton button;
    // The rows fit half the button height, held to at most 13: 24 gives 12, while 34 would give 17
    // and stays at 13.
    const struct { int buttonHeight; float fontHeight; } buttons[] { { 20, 10.0f }, { 24, 12.0f }, { 26, 13.0f }, { 34, 13.0f } };
    for (const auto& c : buttons)
    {
        const auto f = lnf.getTextButtonFont (button, c.buttonHeight);
        EXPECT_FLOAT_EQ (f.getHeight(), c.fontHeight) << c.buttonHeight;
        EXPECT_TRUE (f.isBold());
    }

    EXPECT_FLOAT_EQ (lnf.getPopupMenuFont().getHeight(), 14.0f);
    EXPECT_FALSE (lnf.getPopupMenuFont().isBold());

    juce::ComboBox box;
    EXPECT_FLOAT_EQ (lnf.getComboBoxFont (box).getHeight(), 13.0f);
    EXPECT_TRUE (lnf.getComboBoxFont (box).isBold());

    juce::Slider slider;
    // The look-and-feel returns a new label that the caller owns, hence the unique_ptr.
    std::unique_ptr<juce::Label> valueBox (lnf.createSliderTextBox (slider));
    EXPECT_FLOAT_EQ (valueBox->getFont().getHeight(), 11.0f);
    EXPECT_TRUE (valueBox->getFont().isBold());
}

// The plate takes the lit or normal colour, brightened for press and hover; the outline follows the state.
TEST (LookAndFeel, ButtonPlateAndOutline)
{
    using namespace ZevColours;
    const auto custom = juce::Colour (0xff3366aa);
    // An empty customOn leaves the on-colour of the look-and-feel in place. When a button is both
    // hovered and pressed, the pressed brightening of 0.15 applies, not the 0.06 for hover. A lit
    // button's outline follows its plate colour; an unlit one's turns to sodium at 0x99 of 255, or
    // 60 %, once touched.
    const struct { const char* name; bool lit, highlighted, down; juce::Colour customOn, base, outline; } cases[] {
        { "unlit idle",        false, false, false, {},     raised,                 line2 },
        { "unlit hovered",     false, true,  false, {},     raised.brighter (0.06f), sodium.withAlpha ((juce::uint8) 0x99) },
        { "unlit pressed",     false, true,  true,  {},     raised.brighter (0.15f), sodium.withAlpha ((juce::uint8) 0x99) },
        { "lit idle",          true,  false, false, {},     sodium,                 sodium },
        { "lit pressed",       true,  true,  true,  {},     sodium.brighter (0.15f), sodium.brighter (0.15f) },
        { "lit, own on-colour", true, false, false, custom, custom,                 custom },
    };

    ZevLnF lnf;
    for (const auto& c : cases)
    {
        juce::TextButton button;
        button.setLookAndFeel (&lnf);
        button.setBounds (0, 0, 100, 100);
        button.setToggleState (c.lit, juce::dontSendNotification);
        if (! c.customOn.isTransparent())
            button.setColour (juce::TextButton::buttonOnColourId, c.customOn);

        const auto actual = draw (100, 100, [&] (juce::Graphics& g)
        {
            // The colour passed in is the unlit one in every case, so the lit cases pass only if
            // the method looks up the on-colour from the toggle state itself.
            lnf.drawButtonBackground (g, button, button.findColour (juce::TextButton::buttonColourId), c.highlighted, c.down);
        });
        const auto expected = draw (100, 100, [&] (juce::Graphics& g)
        {
            // Half a pixel in from the edges, a one-pixel outline covers exactly the outermost row
            // and column of pixels.
            const juce::Rectangle<float> r (0.5f, 0.5f, 99.0f, 99.0f);
            tele::metal (g, r, c.base, 3.0f);
            g.setColour (c.outline);
            g.drawRoundedRectangle (r, 2.0f, 1.0f);
        });

        // Where the plate's gradient passes through its own colour.
        EXPECT_TRUE (near (actual.getPixelAt (45, 45), c.base)) << c.name;
        // Both pictures go through tele::metal, so this cannot notice a change inside that
        // function; the probe above ties the plate to the expected colour independently.
        EXPECT_EQ (differingPixels (actual, expected, { 100, 100 }), 0) << c.name;
        button.setLookAndFeel (nullptr);
    }
}

// Without focus the outline is line2. (Focus itself needs a window manager's atoms,
// which a bare X server lacks: the framework's peer then stops the process.)
TEST (LookAndFeel, ComboBoxPlateAndArrow)
{
    ZevLnF lnf;
    juce::ComboBox box;
    box.setSize (200, 30);
    const auto image = draw (200, 30, [&] (juce::Graphics& g) { lnf.drawComboBox (g, 200, 30, false, 0, 0, 0, 0, box); });

    EXPECT_EQ (image.getPixelAt (100, 0), ZevColours::line2);
    EXPECT_EQ (image.getPixelAt (0, 15), ZevColours::line2);

    // The arrow: 8 wide and 5 high, pointing down, its centre 14 pixels from the right edge.
    EXPECT_EQ (image.getPixelAt (186, 13), ZevColours::sodium);
    // The arrow's centre is at 200 - 14 = 186, so it spans x 182 to 190: 183 is inside near the
    // wide top edge, and 180 and 192 are outside. The probes at y 11 and 19 lie above and below
    // it.
    EXPECT_EQ (image.getPixelAt (183, 13), ZevColours::sodium);
    EXPECT_NE (image.getPixelAt (186, 19), ZevColours::sodium);
    EXPECT_NE (image.getPixelAt (180, 13), ZevColours::sodium);
    EXPECT_NE (image.getPixelAt (192, 13), ZevColours::sodium);
    EXPECT_NE (image.getPixelAt (186, 11), ZevColours::sodium);
}

TEST (LookAndFeel, ComboBoxTextPlacement)
{
    ZevLnF lnf;
    juce::ComboBox box;
    box.setSize (300, 28);
    juce::Label label;
    lnf.positionComboBoxText (box, label);
    // The text ends at 6 + 276 = 282, which is where the arrow begins: 300 - 14 - 4. Above and
    // below, one pixel is left for the outline.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (6, 1, 276, 26));
    EXPECT_FLOAT_EQ (label.getFont().getHeight(), 13.0f);
    // The expected colour is read from the box, which is not attached to lnf, and not from the
    // colour table.
    EXPECT_EQ (label.findColour (juce::Label::textColourId), box.findColour (juce::ComboBox::textColourId));
}

// A knob ignores the slider's own colours and enabled state: idle, its scale is cold.
TEST (LookAndFeel, RotaryKnobIsTheDial)
{
    // Both radii fit 0.98 times half the size less 2: 64 gives 0.98 * 30 = 29.4, and 10 gives 0.98
    // * 3 = 2.94.
    const struct { int size; float radius; } cases[] { { 10, 2.94f }, { 64, 29.4f } };
    ZevLnF lnf;
    for (const auto& c : cases)
    {
        juce::Slider slider (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
        slider.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::red);
        slider.setEnabled (false);

        const auto actual = draw (c.size, c.size, [&] (juce::Graphics& g)
        {
            lnf.drawRotarySlider (g, 0, 0, c.size, c.size, 0.25f, -2.4f, 2.4f, slider);
        });
        const auto expected = draw (c.size, c.size, [&] (juce::Graphics& g)
        {
            const float mid = (float) c.size * 0.5f;
            // The position 0.25 is a quarter of the way along the scale of 4.8 radians, so the
            // pointer stands at -1.2.
            tele::dial (g, mid, mid, c.radius, -2.4f + 0.25f * 4.8f, -2.4f, 2.4f, ZevColours::cold);
        });
        EXPECT_EQ (differingPixels (actual, expected, { c.size, c.size }), 0) << c.size;
    }
}

TEST (LookAndFeel, RotaryLayoutLeavesRoomForTheCaption)
{
    // The stock layout serves as the reference: a rotary slider must differ from it only by 12
    // pixels less height, a linear one not at all.
    juce::LookAndFeel_V4 base;
    ZevLnF lnf;
    const struct { juce::Slider::SliderStyle style; int height; bool rotary; } cases[] {
        { juce::Slider::Rotary, 90, true },
        { juce::Slider::RotaryHorizontalDrag, 90, true },
        { juce::Slider::RotaryVerticalDrag, 90, true },
        { juce::Slider::RotaryHorizontalVerticalDrag, 90, true },
        { juce::Slider::RotaryVerticalDrag, 26, true }, // dial area of 10 pixels: nothing left
        { juce::Slider::LinearHorizontal, 90, false },
    };

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::TextBoxBelow);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 16);
        slider.setSize (70, c.height);

        const auto want = base.getSliderLayout (slider);
        const auto got = lnf.getSliderLayout (slider);
        EXPECT_EQ (got.textBoxBounds, want.textBoxBounds);
        // With the position unchanged, the caption's 12 pixels must come off the bottom of the
        // dial area. At height 90 the text box leaves 74, and the dial keeps 62; at 26 it leaves
        // 10, and the result stops at 0 instead of going negative.
        EXPECT_EQ (got.sliderBounds.getPosition(), want.sliderBounds.getPosition());
        EXPECT_EQ (got.sliderBounds.getWidth(), want.sliderBounds.getWidth());
        EXPECT_EQ (got.sliderBounds.getHeight(),
                   c.rotary ? juce::jmax (0, want.sliderBounds.getHeight() - 12) : want.sliderBounds.getHeight())
            << c.style << " " << c.height;
    }
}

// The top highlight runs from x + corner to right - corner, so a plate no wider than two corners has none.
TEST (Tele, MetalHighlightNeedsRoom)
{
    // The highlight's length is w - 2 * corner: 30, 1, 0 and -4 for these rows, so the second is
    // the shortest that can still show.
    const struct { float w, corner; bool highlight; } cases[] { { 40, 5, true }, { 21, 10, true }, { 20, 10, false }, { 20, 12, false } };
    for (const auto& c : cases)
    {
        const auto image = draw (60, 60, [&] (juce::Graphics& g)
        {
            tele::metal (g, { 10.0f, 10.0f, c.w, 40.0f }, juce::Colour (0xff303030), c.corner);
        });
        // For the width of 21 this is pixel 20, the only one that its highlight from 20 to 21
        // covers.
        const int mid = 10 + (int) (c.w * 0.5f);
        // Row 11 is just inside the plate's top edge and row 14 is below the highlight. The margin
        // of 0.05 keeps the plate's own gradient from counting as one.
        const bool lit = image.getPixelAt (mid, 11).getBrightness() > image.getPixelAt (mid, 14).getBrightness() + 0.05f;
        EXPECT_EQ (lit, c.highlight) << c.w << " " << c.corner;
    }
}

TEST (Tele, DialPointerWidth)
{
    // The rows fit 0.0869 times the radius, kept between 1.3 and 3.5: 40 gives 3.476, 10 would
    // give 0.869 and is raised, 50 would give 4.345 and is cut.
    const struct { float r, width; } cases[] { { 10, 1.3f }, { 40, 3.476f }, { 50, 3.5f }, { 1, 1.3f } };
    for (const auto& c : cases)
        EXPECT_NEAR (tele::pointerWidth (c.r), c.width, 1e-4f) << c.r;
}

// The cream pointer is drawn where the angle points, also outside the scale.
TEST (Tele, DialPointerDirection)
{
    const juce::Colour cream (0xfff6e8c6);
    const float R = 0.79f * 40.0f;
    // Angle 0 points up and angles grow clockwise, while y grows downwards. The probes sit (int)
    // (0.6 * 31.6) = 18 pixels from the centre, so the first row expects cream at (50, 32) and not
    // at (50, 68). The second angle, pi, lies beyond the scale's end at 2.4.
    const struct { float angle; juce::Point<int> on, off; } cases[] {
        { 0.0f,                                  { 50, 50 - (int) (0.6f * R) }, { 50, 50 + (int) (0.6f * R) } },
        { juce::MathConstants<float>::pi,        { 50, 50 + (int) (0.6f * R) }, { 50, 50 - (int) (0.6f * R) } },
        { juce::MathConstants<float>::halfPi,    { 50 + (int) (0.6f * R), 50 }, { 50 - (int) (0.6f * R), 50 } },
    };
    for (const auto& c : cases)
    {
        // 50.5 is the middle of pixel 50, so the pointer covers the probed pixels completely and
        // an exact colour can be expected.
        const auto image = draw (100, 100, [&] (juce::Graphics& g) { tele::dial (g, 50.5f, 50.5f, 40.0f, c.angle, -2.4f, 2.4f, ZevColours::cold); });
        EXPECT_EQ (image.getPixelAt (c.on.x, c.on.y), cream) << c.angle;
        EXPECT_NE (image.getPixelAt (c.off.x, c.off.y), cream) << c.angle;
    }
}

// The accent colours the scale only; with start = end every tick lands on one angle.
TEST (Tele, DialScale)
{
    auto scale = [] (float start, float end)
    {
        return draw (100, 100, [&] (juce::Graphics& g) { tele::dial (g, 50.5f, 50.5f, 40.0f, 0.0f, start, end, juce::Colours::red); });
    };
    auto redPixels = [] (const juce::Image& image)
    {
        int n = 0;
        // The pointer's cream is also strong in red, but its green of 0xe8 keeps it out of the
        // count.
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x)
                n += image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 60 ? 1 : 0;
        return n;
    };

    const auto coincident = scale (0.0f, 0.0f);
    EXPECT_EQ (coincident.getPixelAt (50, 13), juce::Colours::red);  // radius 37.5, straight up
    EXPECT_TRUE (coincident.getPixelAt (87, 50).isTransparent());     // no tick to the right
    EXPECT_TRUE (coincident.getPixelAt (50, 87).isTransparent());     // nor below
    // Ticks on one angle paint over each other, so the spread scale must show more than five times
    // as many red pixels.
    EXPECT_LT (5 * redPixels (coincident), redPixels (scale (-2.4f, 2.4f)));
}

TEST (Tele, PanelTextNeedsATitleAndRoom)
{
    auto plate = [] (juce::Rectangle<int> r, const char* title, const char* subtitle)
    {
        return draw (200, 60, [&] (juce::Graphics& g) { drawPanel (g, r, title, subtitle); });
    };

    // The narrow plate is too small for any text, even with a title given.
    const juce::Rectangle<int> wide (0, 0, 200, 60), narrow (0, 0, 33, 60);
    const auto bare = plate (wide, "", "");
    // A subtitle without a title must leave the plate exactly as it is when bare.
    EXPECT_EQ (differingPixels (plate (wide, "", "SUB"), bare, wide), 0);
    // The counts 20 and 10 only ask for visible ink, not for particular letter shapes.
    EXPECT_GT (differingPixels (plate (wide, "TITLE", ""), bare, wide), 20);
    EXPECT_GT (differingPixels (plate (wide, "TITLE", "SUB"), plate (wide, "TITLE", ""), wide), 10);
    // Compared over the wide area, so text spilling out past the narrow plate would count too.
    EXPECT_EQ (differingPixels (plate (narrow, "TITLE", "SUB"), plate (narrow, "", ""), wide), 0);

    // The plate itself is the panel colour at its gradient's middle stop, with screws at the top corners.
    EXPECT_TRUE (near (bare.getPixelAt (91, 27), ZevColours::panel, 3));
    // Each screw sits 9 pixels in from its side, the right one at 200 - 9 = 191, and is compared
    // with the plate further down the same column.
    EXPECT_NE (bare.getPixelAt (9, 9), bare.getPixelAt (9, 30));
    EXPECT_NE (bare.getPixelAt (191, 9), bare.getPixelAt (191, 30));
}
}
