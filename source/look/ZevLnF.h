#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// What a knob's body depends on that can change while the panel is open: where it is
// and its accent. (Its scale's angles are set once, when the knob is made.)
struct DialKey
{
    juce::Rectangle<int> bounds, dialArea;
    juce::uint32 accent = 0;
    bool visible = false;

    bool operator== (const DialKey& o) const noexcept
    {
        return bounds == o.bounds && dialArea == o.dialArea && accent == o.accent && visible == o.visible;
    }
    bool operator!= (const DialKey& o) const noexcept { return ! operator== (o); }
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
    static DialKey dialKey (juce::Slider&);

    // Rotary dials give up their bottom 12 pixels to the knob's caption above the value box.
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;
};
