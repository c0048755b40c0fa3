/*
 * Draws the standard widgets as metal hardware and lets a knob's body or a caption be painted
 * ahead of time into a picture beneath it. A flag in the component's own properties tells the live
 * drawing to leave out what that picture already shows, while separate static routines draw
 * exactly the omitted part. Both routes take their geometry and accent from the same helpers, so a
 * live pointer lands on its painted body. The keys gather the values a painted part depends on, so
 * a caller can compare them and find what has to be drawn again.
 */
#include "ZevLnF.h"

#include "Tele.h"
#include "ZevColours.h"

// These are defaults: a component with a colour of its own for one of these IDs keeps that colour.
ZevLnF::ZevLnF()
{
    using namespace ZevColours;

    setColour (juce::ResizableWindow::backgroundColourId, ground);
    setColour (juce::TextEditor::backgroundColourId, raised);
    setColour (juce::TextEditor::textColourId, text);
    setColour (juce::TextEditor::outlineColourId, line2);
    setColour (juce::TextEditor::focusedOutlineColourId, sodium);
    setColour (juce::TextEditor::highlightColourId, coldDk);
    setColour (juce::TextEditor::highlightedTextColourId, ground);
    setColour (juce::TextButton::buttonColourId, raised);
    setColour (juce::TextButton::buttonOnColourId, sodium);
    setColour (juce::TextButton::textColourOffId, text);
    setColour (juce::TextButton::textColourOnId, ground);
    setColour (juce::ComboBox::backgroundColourId, raised);
    setColour (juce::ComboBox::textColourId, text);
    setColour (juce::ComboBox::outlineColourId, line2);
    setColour (juce::ComboBox::arrowColourId, sodium);
    setColour (juce::PopupMenu::backgroundColourId, panel);
    setColour (juce::PopupMenu::textColourId, text);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, sodium);
    setColour (juce::PopupMenu::highlightedTextColourId, ground);
    setColour (juce::PopupMenu::headerTextColourId, muted);
    setColour (juce::Slider::rotarySliderFillColourId, sodium);
    setColour (juce::Slider::textBoxTextColourId, text);
    setColour (juce::Slider::textBoxBackgroundColourId, raised);
    setColour (juce::Slider::textBoxOutlineColourId, line2);
    setColour (juce::Label::textColourId, text);
    setColour (juce::ListBox::backgroundColourId, panel);
    setColour (juce::ScrollBar::thumbColourId, line2);
    setColour (juce::ToggleButton::textColourId, text);
    setColour (juce::ToggleButton::tickColourId, sodium);
}

void ZevLnF::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& background,
                                   bool highlighted, bool down)
{
    const bool lit = button.getToggleState();
    // A lit button ignores the background passed in and looks up its on-colour, so a colour set on
    // the button itself still counts.
    auto base = lit ? button.findColour (juce::TextButton::buttonOnColourId) : background;

    // Pressed is tested first because a pressed button is usually hovered too, and the two shifts
    // must not add up.
    if (down)
        base = base.brighter (0.15f);
    else if (highlighted)
        base = base.brighter (0.06f);

    const auto r = button.getLocalBounds().toFloat().reduced (0.5f);
    tele::metal (g, r, base, 3.0f);

    // A lit button's outline takes the already brightened base, so it follows hovering and
    // pressing; an unlit one shows hovering by a translucent amber line.
    g.setColour (lit ? base : highlighted ? ZevColours::sodium.withAlpha ((juce::uint8) 0x99) : ZevColours::line2);
    g.drawRoundedRectangle (r, 2.0f, 1.0f);
}

juce::Font ZevLnF::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // Half the button's height up to 13: a height of 20 gives 10, and from 26 on the size stays at
    // 13.
    return tele::font (juce::jmin ((float) buttonHeight * 0.5f, 13.0f), juce::Font::bold);
}

juce::Font ZevLnF::getPopupMenuFont()
{
    return tele::font (14.0f);
}

void ZevLnF::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto r = juce::Rectangle<float> ((float) width, (float) height).reduced (0.5f);
    tele::metal (g, r, ZevColours::ground, 3.0f);

    // Passing true counts focus held by a child as well, such as the box's text while it is being
    // edited.
    g.setColour (box.hasKeyboardFocus (true) ? ZevColours::sodium : ZevColours::line2);
    g.drawRoundedRectangle (r, 4.0f, 1.0f);

    const float w = (float) width, mid = (float) height * 0.5f;
    juce::Path arrow;
    // The arrow spans w - 18 to w - 10, the strip that positionComboBoxText() leaves free.
    arrow.addTriangle (w - 18.0f, mid - 2.0f, w - 10.0f, mid - 2.0f, w - 14.0f, mid + 3.0f);
    g.setColour (ZevColours::sodium);
    g.fillPath (arrow);
}

juce::Font ZevLnF::getComboBoxFont (juce::ComboBox&)
{
    return tele::font (13.0f, juce::Font::bold);
}

void ZevLnF::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The text ends where the arrow begins: in a box 100 wide the label runs from 6 to 82. The
    // lower limits keep a tiny box from giving a negative size.
    label.setBounds (6, 1, juce::jmax (0, box.getWidth() - 24), juce::jmax (0, box.getHeight() - 2));
    label.setFont (getComboBoxFont (box));
    label.setColour (juce::Label::textColourId, box.findColour (juce::ComboBox::textColourId));
}

namespace
{
const juce::Identifier dialOnPlate ("orvoDialOnPlate"), captionOnPlate ("orvoCaptionOnPlate");

void setFlag (juce::Component& c, const juce::Identifier& flag, bool on)
{
    // Readers test only whether the property exists, so switching off must remove it; a stored
    // false would still count as on.
    if (on)
        c.getProperties().set (flag, true);
    else
        c.getProperties().remove (flag);
}

// Centre and radius of the dial drawn in a slider's dial rectangle.
struct DialGeometry
{
    float cx, cy, r;

    // The shorter side sets the radius and the dial stays centred. A 60 by 60 rectangle shrinks to
    // 56 by 56 and gives r = 27.44, so the longest ticks end just inside it.
    DialGeometry (int x, int y, int width, int height)
    {
        const auto area = juce::Rectangle<float> ((float) x, (float) y, (float) width, (float) height).reduced (2.0f);
        const auto centre = area.getCentre();
        cx = centre.x;
        cy = centre.y;
        r = 0.49f * juce::jmin (area.getWidth(), area.getHeight());
    }
};

juce::Colour dialAccent (juce::Slider& slider)
{
    // The accent is also part of dialKey(), so moving the mouse onto a knob changes its key.
    return slider.isMouseOverOrDragging() ? ZevColours::sodium : ZevColours::cold;
}
}

void ZevLnF::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float position,
                               float startAngle, float endAngle, juce::Slider& slider)
{
    const DialGeometry d (x, y, width, height);
    // Position runs from 0 to 1 along the scale: with angles from -2.4 to 2.4, a position of 0.75
    // points at 1.2.
    const float pointer = startAngle + position * (endAngle - startAngle);

    if (isDialBodyOnPlate (slider))
        tele::dialPointer (g, d.cx, d.cy, d.r, pointer);
    else
        tele::dial (g, d.cx, d.cy, d.r, pointer, startAngle, endAngle, dialAccent (slider));
}

void ZevLnF::setDialBodyOnPlate (juce::Slider& slider, bool onPlate)
{
    setFlag (slider, dialOnPlate, onPlate);
}

bool ZevLnF::isDialBodyOnPlate (juce::Slider& slider)
{
    return slider.getProperties().contains (dialOnPlate);
}

void ZevLnF::drawDialBody (juce::Graphics& g, juce::Slider& slider)
{
    const auto rotary = slider.getRotaryParameters();
    // No rectangle is passed in here, so it is taken from the slider's layout, the same one the
    // slider uses when it calls drawRotarySlider(). Any other source would shift the body against
    // the pointer.
    const auto area = slider.getLookAndFeel().getSliderLayout (slider).sliderBounds;
    const DialGeometry d (area.getX(), area.getY(), area.getWidth(), area.getHeight());
    tele::dialBody (g, d.cx, d.cy, d.r, rotary.startAngleRadians, rotary.endAngleRadians, dialAccent (slider));
}

PlateKey ZevLnF::dialKey (juce::Slider& slider)
{
    // The outer bounds catch a moved slider, the inner ones a dial area that changes within it,
    // for example through its text box. The text stays empty, as a body shows none.
    return { slider.getBounds(), slider.getLookAndFeel().getSliderLayout (slider).sliderBounds,
             dialAccent (slider).getARGB(), slider.isVisible(), {} };
}

void ZevLnF::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! label.getProperties().contains (captionOnPlate))
        LookAndFeel_V4::drawLabel (g, label);
}

void ZevLnF::setCaptionOnPlate (juce::Label& label, bool onPlate)
{
    setFlag (label, captionOnPlate, onPlate);
}

void ZevLnF::drawCaption (juce::Graphics& g, juce::Label& label)
{
    // The qualified call skips this class's drawLabel(), which would draw nothing for a caption
    // flagged as on the plate. A label with some other look-and-feel is drawn by that one.
    if (auto* own = dynamic_cast<ZevLnF*> (&label.getLookAndFeel()))
        own->LookAndFeel_V4::drawLabel (g, label);
    else
        label.getLookAndFeel().drawLabel (g, label);
}

PlateKey ZevLnF::captionKey (juce::Label& label)
{
    // The colour is looked up the way the label finds it when drawn, so a change on the label or
    // in its look-and-feel alters the key.
    return { label.getBounds(), {}, label.findColour (juce::Label::textColourId).getARGB(), label.isVisible(), label.getText() };
}

juce::Label* ZevLnF::createSliderTextBox (juce::Slider& slider)
{
    // The base class builds and colours the label; only the font differs, and the slider takes
    // ownership of the result.
    auto* box = LookAndFeel_V4::createSliderTextBox (slider);
    box->setFont (tele::font (11.0f, juce::Font::bold));
    return box;
}

juce::Slider::SliderLayout ZevLnF::getSliderLayout (juce::Slider& slider)
{
    auto layout = LookAndFeel_V4::getSliderLayout (slider);

    // Only the height shrinks, so the top edge stays: a dial area 72 high becomes 60. Live knobs
    // and painted bodies both read this layout and so move together.
    if (slider.isRotary())
        layout.sliderBounds.setHeight (juce::jmax (0, layout.sliderBounds.getHeight() - 12));

    return layout;
}
