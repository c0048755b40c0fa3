#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a child drawn into the panel's still picture (a knob's body, a caption) depends
// on that can change while the panel is open: where it is, its colour and its text.
// (A knob's scale angles are set once, when the knob is made.)
struct PlateKey
{
    juce::Rectangle<int> bounds, inner;
    juce::uint32 colour = 0;
    bool visible = false;
    juce::String text;

    bool operator== (const PlateKey& o) const noexcept
    {
        return bounds == o.bounds && inner == o.inner && colour == o.colour && visible == o.visible && text == o.text;
    }
    bool operator!= (const PlateKey& o) const noexcept { return ! operator== (o); }
};

// The panel's look-and-feel: standard widgets drawn as dark metal hardware with
// the tele primitives. No state of its own beyond the base class's colour table.
class ZevLnF : public juce::LookAndFeel_V4
{
public:
    ZevLnF();

    // Lit buttons take their on-colour; pressing brightens by 0.15, hovering by 0.06.
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& background,
                               bool highlighted, bool down) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;

    // A dark plate whose outline turns amber while the box has keyboard focus.
    void drawComboBox (juce::Graphics&, int width, int height, bool down,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    // The knob ignores the slider's colours and enabled state: amber scale under the mouse, else cold.
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float position,
                           float startAngle, float endAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    // A knob whose body is already on the plate under it (the panel's kept still picture)
    // draws only its pointer; drawDialBody() draws the rest as drawRotarySlider would,
    // in the slider's own coordinates.
    static void setDialBodyOnPlate (juce::Slider&, bool onPlate);
    static bool isDialBodyOnPlate (juce::Slider&);
    static void drawDialBody (juce::Graphics&, juce::Slider&);
    static PlateKey dialKey (juce::Slider&);

    // A caption already on the plate draws nothing itself; drawCaption() draws it as
    // the base class draws a label, in the label's own coordinates.
    void drawLabel (juce::Graphics&, juce::Label&) override;
    static void setCaptionOnPlate (juce::Label&, bool onPlate);
    static void drawCaption (juce::Graphics&, juce::Label&);
    static PlateKey captionKey (juce::Label&);

    // Rotary dials give up their bottom 12 pixels to the knob's caption above the value box.
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};
