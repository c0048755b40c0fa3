// The front panel drawn under a real X server: its knobs, captions and value texts,
// the layout, the tabs and range button with their gestures, the refresh tick, the
// preset selector's wiring and preset files in a real temporary folder.

#include <gtest/gtest.h>

#include "panel/FactoryPresets.h"
#include "panel/OrvoPanel.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <map>

namespace
{
// Counts change gestures and value changes per parameter ID, as a host sees them.
struct HostSide : juce::AudioProcessorParameter::Listener
{
    // Registers with each parameter the processor has at this moment, so parameters and gestures
    // on any of them are counted, not just those a test expects to move.
    explicit HostSide (OrvoAudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    // Unregisters from the same list. The tests create their HostSide as a local, so it goes
    // before the fixture's processor; one that outlived the processor would use a dead reference
    // here.
    ~HostSide() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    void parameterValueChanged (int index, float) override       { ++changes[idOf (index)]; }
    // The conditional picks one of two maps and operator[] creates a missing entry at zero, so the
    // first event for an ID counts as 1.
    void parameterGestureChanged (int index, bool starting) override { ++(starting ? begins : ends)[idOf (index)]; }

    // JUCE reports changes by position in the parameter list; the tests think in IDs. The cast is
    // dereferenced unchecked, so each parameter must derive from AudioProcessorParameterWithID.
    juce::String idOf (int index) const
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index])->paramID;
    }

    // Sums gesture starts over all parameters. A test that finds begins["range"] == 1 and
    // totalBegins() == 1 has shown that no other parameter was touched.
    int totalBegins() const
    {
        int n = 0;
        for (auto& b : begins)
            n += b.second;
        return n;
    }

    // Called between the steps of a loop so that each step's counts stand alone instead of adding
    // up.
    void clear() { begins.clear(); ends.clear(); changes.clear(); }

    OrvoAudioProcessor& processor;
    // Keyed by parameter ID. Reading an ID that had no event inserts and returns 0, so a test can
    // compare without looking it up first.
    std::map<juce::String, int> begins, ends, changes;
};

// Builds a left-button event by hand. Both positions are in the coordinates of c, which is also
// the originator; downPos is where the press began, and dragged tells the component whether the
// mouse has moved since then.
juce::MouseEvent mouseEvent (juce::Component& c, juce::Point<float> pos, juce::Point<float> downPos, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    // The event time and the press time are the same instant, and the click count is 1, so no
    // handler can take it for a double click or a long press.
    return { juce::Desktop::getInstance().getMainMouseSource(), pos, juce::ModifierKeys::leftButtonModifier,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &c, &c, now, downPos, now, 1, dragged };
}

// A left click in the middle of a component, delivered the way the framework does.
void click (juce::Component& c)
{
    const auto centre = c.getLocalBounds().getCentre().toFloat();
    // The handlers are called directly, without a window or hit-testing, and the button's click
    // action has run by the time mouseUp returns. Callers can check results at once, without a
    // message loop.
    c.mouseDown (mouseEvent (c, centre, centre, false));
    c.mouseUp (mouseEvent (c, centre, centre, false));
}

// A slider keeps its value text in a Label that is its direct child, so the first such child is
// the box. The result is null when the slider has none.
juce::Label* valueBox (juce::Slider& s)
{
    for (auto* child : s.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;

    return nullptr;
}

// Types into a knob's value box and confirms it: the box's text changes with notification,
// as it does when its editor closes with the return key.
void typeInto (juce::Slider& s, const juce::String& text)
{
    auto* box = valueBox (s);
    // A fatal assertion in a helper leaves only the helper; the calling test carries on and
    // reports its own failures as well.
    ASSERT_NE (box, nullptr);
    ASSERT_TRUE (box->isEditable());
    // The synchronous notification makes the slider parse the text, set its value and rewrite the
    // box before this call returns, so the parameter can be read straight afterwards.
    box->setText (text, juce::sendNotificationSync);
}

// Records what the panel invalidates.
struct RepaintRecorder : juce::CachedComponentImage
{
    // Keeps a reference to the caller's vector, so that vector must live until the recorder is
    // removed from the panel.
    explicit RepaintRecorder (std::vector<juce::Rectangle<int>>& log) : areas (log) {}

    // Nothing is drawn: the recorder stands in for a cached image only to see the invalidations.
    void paint (juce::Graphics&) override {}
    // A whole-component repaint carries no rectangle, so it is logged as four times -1, which
    // cannot be confused with a real region. Its place among the other entries is kept.
    bool invalidateAll() override                          { areas.push_back ({ -1, -1, -1, -1 }); return true; }
    bool invalidate (const juce::Rectangle<int>& r) override { areas.push_back (r); return true; }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>>& areas;
};

// Each test gets its own processor and panel at their default values, so no test depends on what
// another has set.
struct PanelTest : ::testing::Test
{
    PanelTest()
    {
        panel.setVisible (true); // as inside a shown editor: hit-testing and repaints need it
        // Takes the place of a real dialog: errors land in messageBoxes, where a test can count
        // and read them without a window waiting for an answer.
        panel.showMessageBox = [this] (const juce::MessageBoxOptions& box) { messageBoxes.push_back (box); };
    }

    OrvoAudioProcessor processor;
    // Declared after the processor because it is built from it; members are destroyed in reverse,
    // so the panel goes first.
    OrvoPanel panel { processor };
    std::vector<juce::MessageBoxOptions> messageBoxes;

    // The pointer is dereferenced unchecked, so the ID must be one the processor knows.
    juce::RangedAudioParameter& param (const char* id) { return *processor.apvts.getParameter (id); }
    // Reads the value in the parameter's own units, not the normalised 0 to 1.
    float raw (const char* id)                        { return processor.apvts.getRawParameterValue (id)->load(); }

    // Changes a parameter as automation would: the value is normalised and the listeners are told,
    // but no gesture is begun. HostSide therefore counts a change and no begin.
    void setPlain (const char* id, float v)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (v));
    }

    // Returns one flag per tab in tab order, so that a single comparison checks both the lit tab
    // and the dark ones.
    std::vector<bool> litTabs()
    {
        std::vector<bool> lit;
        for (int i = 0; i < panel.getNumTabs(); ++i)
            lit.push_back (panel.getTab (i).getToggleState());
        return lit;
    }
};

struct KnobRow
{
    const char* id;
    const char* caption;
    // Must equal the group stored in the control. The last four rows have -1.
    int group;
    const char* defaultText;
    // False for the rows whose text is a name picked from a list, such as "Free" or the "1024"
    // shown for a range of 0; true where the text is a number.
    bool editable;
};

// In creation order; the default texts are what a fresh processor shows.
const KnobRow knobTable[] = {
    { "delayTime",    "DELAY TIME",   0, "0.42",    true },
    { "range",        "BBD STAGES",   0, "1024",    false },
    { "feedback",     "FEEDBACK",     0, "0.32",    true },
    { "overdrive",    "OVERDRIVE",    0, "0.34",    true },
    { "colour",       "COLOUR",       0, "0.58",    true },
    { "modFreq",      "MOD FREQ",     0, "0.49 Hz", true },
    { "cvLevel",      "CV LEVEL",     0, "0.62",    true },
    { "syncTime",     "DELAY SYNC",   0, "Free",    false },
    { "imperfection", "CLOCK NOISE",  0, "0.060",   true },
    { "negative",     "NEGATIVE FB",  1, "Off",     false },
    { "resonance",    "RESONANCE",    1, "0.150",   true },
    { "phaseInvert",  "INVERT R",     2, "On",      false },
    { "width",        "WIDTH",        2, "1.000",   true },
    { "fast",         "FAST HZ",      2, "5.200",   true },
    { "offset1",      "TAP 1",        2, "0.143",   true },
    { "offset2",      "TAP 2",        2, "0.286",   true },
    { "offset3",      "TAP 3",        2, "0.429",   true },
    { "offset4",      "TAP 4",        2, "0.571",   true },
    { "offset5",      "TAP 5",        2, "0.714",   true },
    { "offset6",      "TAP 6",        2, "0.857",   true },
    { "bias",         "BIAS",         3, "0.120",   true },
    { "warmth",       "WARMTH",       3, "0.350",   true },
    { "tubeMix",      "TUBE MIX",     3, "0.680",   true },
    { "trim",         "TUBE LEVEL",   3, "0.780",   true },
    { "cvSource",     "SOURCE",       4, "Dual",    false },
    { "shape",        "WAVEFORM",     4, "Sine",    false },
    { "sync",         "LFO SYNC",     4, "Free",    false },
    { "phase",        "PHASE",        4, "0.000",   true },
    { "stereo",       "STEREO PHASE", 4, "0.250",   true },
    { "target",       "MOD TARGET",   5, "Off",     false },
    { "amount",       "AMOUNT",       5, "0.250",   true },
    { "tubePath",     "TUBE PATH",    5, "Both",    false },
    { "filterPath",   "FILTER PATH",  5, "Both",    false },
    { "cross",        "CROSS RETURN", 5, "Off",     false },
    { "inLevel",      "IN LEVEL",    -1, "0.68",    true },
    { "dryWet",       "DRY / WET",   -1, "0.52",    true },
    { "output",       "OUTPUT",      -1, "0.78",    true },
    { "effectMode",   "MODE",        -1, "Delay",   false },
};
} // namespace

TEST_F (PanelTest, KnobsAreBoundCaptionedAndShowTheirTexts)
{
    // A row's position in knobTable is also its control index, and later tests use such indices as
    // plain numbers (5 is modFreq, 37 is effectMode). Adding or moving a control shifts them. The
    // assertion is fatal so that the loop cannot read past the table.
    ASSERT_EQ (panel.getNumControls(), (int) std::size (knobTable));

    for (int i = 0; i < panel.getNumControls(); ++i)
    {
        const auto& row = knobTable[i];
        SCOPED_TRACE (row.id);
        auto& c = panel.getControl (i);
        // The parameter is looked up by the table's ID and not through the control, so a knob
        // attached to the wrong parameter fails the binding checks below.
        auto& p = param (row.id);
        auto* box = valueBox (c.slider);
        ASSERT_NE (box, nullptr);

        EXPECT_EQ (c.group, row.group);
        EXPECT_EQ (c.label.getText(), row.caption);
        EXPECT_EQ (c.label.findColour (juce::Label::textColourId), juce::Colour (0xffe3d6ba));
        EXPECT_FLOAT_EQ (c.label.getFont().getHeight(), 9.5f);
        EXPECT_EQ (box->getText(), row.defaultText);
        EXPECT_EQ (box->isEditable(), row.editable);
        EXPECT_EQ (c.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        // Angles run clockwise from the top. 1.25 pi is 225 degrees and 2.75 pi is 495, so the
        // knob sweeps 270 degrees from lower left to lower right, with its middle at 2 pi,
        // straight up.
        EXPECT_FLOAT_EQ (c.slider.getRotaryParameters().startAngleRadians, 1.25f * juce::MathConstants<float>::pi);
        EXPECT_FLOAT_EQ (c.slider.getRotaryParameters().endAngleRadians, 2.75f * juce::MathConstants<float>::pi);
        EXPECT_TRUE (c.slider.getRotaryParameters().stopAtEnd);
        EXPECT_EQ (c.slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (c.slider.getTextBoxWidth(), 90);
        EXPECT_EQ (c.slider.getTextBoxHeight(), 14);
        EXPECT_EQ (c.slider.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
        EXPECT_EQ (c.slider.findColour (juce::Slider::textBoxBackgroundColourId), juce::Colours::transparentBlack);

        // The attachment gives the knob the parameter's own range and step ...
        const auto range = p.getNormalisableRange();
        EXPECT_FLOAT_EQ ((float) c.slider.getMinimum(), range.start);
        EXPECT_FLOAT_EQ ((float) c.slider.getMaximum(), range.end);
        EXPECT_FLOAT_EQ ((float) c.slider.getInterval(), range.interval);

        // ... and binds it both ways to the parameter of the same ID.
        ASSERT_NE (c.attachment, nullptr);
        // The two directions use opposite ends of the range. The parameter is left at the end, so
        // finding it at the start three lines on proves that the slider's value arrived.
        setPlain (row.id, range.end);
        EXPECT_FLOAT_EQ ((float) c.slider.getValue(), range.end);
        c.slider.setValue (range.start, juce::sendNotificationSync);
        EXPECT_FLOAT_EQ (raw (row.id), range.start);
        // Puts the default back, which also shows that the box text is rebuilt from the value and
        // is not just what the constructor wrote.
        p.setValueNotifyingHost (p.getDefaultValue());
        EXPECT_EQ (box->getText(), row.defaultText);
    }
}

TEST_F (PanelTest, ValueTextsFollowTheKnob)
{
    struct Case { const char* id; float value; const char* text; };
    // modFreq is stored as 0 to 1 and shown as 0.1 * 300^v Hz: 0 gives 0.10, 1 gives 30.00, and
    // 0.28 gives 0.1 * 4.94 = 0.49. For the stepped parameters the value is the position in the
    // list of names, counted from 0.
    const Case cases[] = {
        { "modFreq", 0.0f, "0.10 Hz" },  { "modFreq", 1.0f, "30.00 Hz" }, { "modFreq", 0.28f, "0.49 Hz" },
        { "delayTime", 0.5f, "0.50" },   { "width", 1.5f, "1.500" },      { "amount", -1.0f, "-1.000" },
        { "negative", 1.0f, "On" },      { "phaseInvert", 0.0f, "Off" },  { "cross", 1.0f, "On" },
        { "shape", 5.0f, "S & H" },      { "sync", 7.0f, "1/8 beat" },    { "syncTime", 6.0f, "1/2 beat" },
        { "cvSource", 3.0f, "S & H" },   { "target", 5.0f, "Mix" },       { "tubePath", 2.0f, "Return" },
        { "filterPath", 1.0f, "Output" }, { "range", 1.0f, "4096" },      { "effectMode", 2.0f, "Ensemble" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " " + juce::String (c.value));
        // Turns the ID into a control index through its row in knobTable. An ID without a row
        // would yield the table's size, which is no valid control.
        const int i = (int) (std::find_if (std::begin (knobTable), std::end (knobTable),
                                           [&] (auto& row) { return juce::String (row.id) == c.id; })
                             - std::begin (knobTable));
        setPlain (c.id, c.value);
        EXPECT_EQ (valueBox (panel.getControl (i).slider)->getText(), c.text);
    }
}

TEST_F (PanelTest, StepNamesRoundHalvesToEvenAndClampToTheList)
{
    auto& target = panel.getControl (29).slider; // Off|Feedback|Colour|Drive|Time|Mix
    struct Case { double value; const char* text; };
    // 2.5 goes down to 2 and 3.5 up to 4, as halves go to the even neighbour; 0.5 becomes 0.
    // Values outside 0 to 5 take the first or last name.
    const Case cases[] = { { 2.5, "Colour" }, { 3.5, "Time" }, { 0.5, "Off" }, { 1.4, "Feedback" },
                           { -3.0, "Off" }, { 9.0, "Mix" } };

    // Asks for the text directly and leaves the slider's value alone; set as a value, -3 or 9
    // would first be limited by the slider's own range and the text function's clamping would go
    // untested.
    for (auto& c : cases)
        EXPECT_EQ (target.getTextFromValue (c.value), c.text) << c.value;
}

TEST_F (PanelTest, TypingAFrequencySetsModFreq)
{
    auto& knob = panel.getControl (5).slider;
    struct Case { const char* typed; float value; const char* shown; };
    // The typed frequency is turned back by v = ln(f / 0.1) / ln 300, then limited to 0 to 1. For
    // 100 that is about 1.21, so 1. The box shows the stored value, not the typed one: 0.53 reads
    // 2.06 Hz. Zero, negative and unreadable input ends at the bottom.
    const Case cases[] = {
        { "2",      0.53f, "2.06 Hz" }, // ln 20 / ln 300 = 0.525, on the parameter's 0.01 grid
        { "2 Hz",   0.53f, "2.06 Hz" },
        { "abc",    0.0f,  "0.10 Hz" },
        { "0",      0.0f,  "0.10 Hz" },
        { "-4",     0.0f,  "0.10 Hz" },
        { "100",    1.0f,  "30.00 Hz" },
        { "1e9",    1.0f,  "30.00 Hz" },
        { "nan",    0.0f,  "0.10 Hz" },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        // Starts each case from 0.5, which none of them expects. Without it, "2 Hz" would pass on
        // the value left behind by "2".
        setPlain ("modFreq", 0.5f);
        typeInto (knob, c.typed);
        EXPECT_NEAR (raw ("modFreq"), c.value, 1.0e-6f);
        EXPECT_EQ (valueBox (knob)->getText(), c.shown);
    }
}

TEST_F (PanelTest, LayoutPlacesEveryChild)
{
    struct Place { int index; juce::Rectangle<int> slider; };
    // Lists each control except 1, the range knob. In the upper tap row the starts fit 620 pixels
    // split in six with fractions dropped: the third is 642 + 206.67, so 848, and the fourth 642 +
    // 310 = 952. Neighbouring starts therefore differ by 103 or 104.
    const Place knobs[] = {
        { 36, { 20, 88, 111, 94 } },    { 37, { 131, 88, 111, 94 } },   { 7, { 20, 296, 111, 85 } },
        { 8, { 131, 296, 111, 85 } },   { 9, { 20, 412, 111, 84 } },    { 10, { 131, 412, 111, 84 } },
        { 5, { 266, 84, 122, 100 } },   { 0, { 488, 84, 122, 100 } },   { 3, { 266, 193, 122, 100 } },
        { 2, { 488, 193, 122, 100 } },  { 34, { 266, 302, 122, 100 } }, { 4, { 488, 302, 122, 100 } },
        { 6, { 302, 411, 122, 100 } },  { 35, { 452, 411, 122, 100 } }, { 11, { 642, 96, 206, 87 } },
        { 12, { 848, 96, 206, 87 } },   { 13, { 1055, 96, 206, 87 } },  { 14, { 642, 211, 103, 82 } },
        { 15, { 745, 211, 103, 82 } },  { 16, { 848, 211, 103, 82 } },  { 17, { 952, 211, 103, 82 } },
        { 18, { 1055, 211, 103, 82 } }, { 19, { 1158, 211, 103, 82 } }, { 20, { 18, 650, 77, 92 } },
        { 21, { 95, 650, 77, 92 } },    { 22, { 172, 650, 77, 92 } },   { 23, { 249, 650, 77, 92 } },
        { 24, { 350, 650, 105, 92 } },  { 25, { 455, 650, 105, 92 } },  { 26, { 560, 650, 105, 92 } },
        { 27, { 665, 650, 105, 92 } },  { 28, { 770, 650, 105, 92 } },  { 29, { 642, 378, 124, 86 } },
        { 30, { 766, 378, 124, 86 } },  { 31, { 890, 378, 124, 86 } },  { 32, { 1014, 378, 124, 86 } },
        { 33, { 1138, 378, 124, 86 } },
    };

    // No test code has sized the panel, so its constructor must set this size and lay out the
    // children.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1290, 780));

    for (auto& k : knobs)
    {
        SCOPED_TRACE (knobTable[k.index].id);
        auto& c = panel.getControl (k.index);
        EXPECT_EQ (c.slider.getBounds(), k.slider);
        // The caption is 12 high and starts 26 above the slider's bottom, so it ends just where
        // the 14 high value box begins. For delayTime the bottom is 184: caption 158 to 170, box
        // 170 to 184.
        EXPECT_EQ (c.label.getBounds(), juce::Rectangle<int> (k.slider.getX(), k.slider.getBottom() - 26, k.slider.getWidth(), 12));
        EXPECT_TRUE (c.slider.isVisible());
        EXPECT_TRUE (c.label.isVisible());
        // The caption lies over the knob and lets its clicks through to it.
        EXPECT_GT (panel.getIndexOfChildComponent (&c.label), panel.getIndexOfChildComponent (&c.slider));
        EXPECT_EQ (panel.getComponentAt (c.label.getBounds().getCentre()), &c.slider);
    }

    // The range knob keeps its place in the control list and its attachment, but has no area and
    // is hidden. The range button is the visible control for that parameter.
    auto& range = panel.getControl (1);
    EXPECT_TRUE (range.slider.getBounds().isEmpty());
    EXPECT_FALSE (range.slider.isVisible());
    EXPECT_FALSE (range.label.isVisible());
    EXPECT_NE (range.attachment, nullptr);

    // The captions the faceplate is drawn around.
    EXPECT_EQ (panel.getControl (0).label.getBounds(), juce::Rectangle<int> (488, 158, 122, 12));
    EXPECT_EQ (panel.getControl (14).label.getBounds(), juce::Rectangle<int> (642, 267, 103, 12));
    EXPECT_EQ (panel.getControl (20).label.getBounds(), juce::Rectangle<int> (18, 716, 77, 12));

    // The text is compared for buttons only; the preset box is no button, so its entry is a
    // filler.
    struct Fixed { juce::Component* child; juce::String text; juce::Rectangle<int> bounds; };
    const Fixed fixed[] = {
        { &panel.getPrevButton(),  "<",        { 511, 11, 30, 30 } },
        { &panel.getPresetBox(),   "",         { 545, 11, 440, 30 } },
        { &panel.getNextButton(),  ">",        { 989, 11, 30, 30 } },
        { &panel.getLoadButton(),  "LOAD",     { 1040, 11, 110, 34 } },
        { &panel.getSaveButton(),  "SAVE",     { 1158, 11, 110, 34 } },
        { &panel.getTab (0),       "DELAY",    { 24, 193, 214, 24 } },
        { &panel.getTab (1),       "FLANGER",  { 24, 221, 214, 24 } },
        { &panel.getTab (2),       "ENSEMBLE", { 24, 249, 214, 24 } },
        { &panel.getRangeButton(), "SHORT",    { 402, 109, 72, 24 } },
    };

    ASSERT_EQ (panel.getNumTabs(), 3);
    for (auto& f : fixed)
    {
        SCOPED_TRACE (f.bounds.toString());
        EXPECT_EQ (f.child->getBounds(), f.bounds);
        EXPECT_TRUE (f.child->isVisible());
        if (auto* b = dynamic_cast<juce::Button*> (f.child))
        {
            EXPECT_EQ (b->getButtonText(), f.text);
        }
    }

    // Stacking: the range button lowest, the preset row above the knobs and tabs.
    EXPECT_EQ (panel.getIndexOfChildComponent (&panel.getRangeButton()), 0);
    // Lists the children from back to front. Two children cannot share an index, so a sorted list
    // means each one lies strictly in front of the one before.
    const int order[] = { panel.getIndexOfChildComponent (&panel.getTab (2)),
                          panel.getIndexOfChildComponent (&panel.getControl (37).slider),
                          panel.getIndexOfChildComponent (&panel.getPrevButton()),
                          panel.getIndexOfChildComponent (&panel.getNextButton()),
                          panel.getIndexOfChildComponent (&panel.getSaveButton()),
                          panel.getIndexOfChildComponent (&panel.getLoadButton()),
                          panel.getIndexOfChildComponent (&panel.getPresetBox()) };
    EXPECT_TRUE (std::is_sorted (std::begin (order), std::end (order)));
}

TEST_F (PanelTest, DraggingACaptionTurnsItsKnobInOneGesture)
{
    HostSide host (processor);
    auto& c = panel.getControl (0);
    auto* target = panel.getComponentAt (c.label.getBounds().getCentre());
    ASSERT_EQ (target, &c.slider);

    // Mouse events need the slider's own coordinates. The caption's centre is (549, 164) in the
    // panel and the slider starts at (488, 84), so the press lands at (61, 80).
    const auto start = c.slider.getLocalPoint (&panel, c.label.getBounds().getCentre()).toFloat();
    const auto before = raw ("delayTime");
    c.slider.mouseDown (mouseEvent (c.slider, start, start, false));
    // y grows downwards, so -60 is an upward drag, which raises the value. How far it rises
    // depends on the slider's sensitivity, so only the direction is checked.
    c.slider.mouseDrag (mouseEvent (c.slider, start.translated (0.0f, -60.0f), start, true));
    c.slider.mouseUp (mouseEvent (c.slider, start.translated (0.0f, -60.0f), start, true));

    EXPECT_GT (raw ("delayTime"), before);
    EXPECT_EQ (host.begins["delayTime"], 1);
    EXPECT_EQ (host.ends["delayTime"], 1);
    // The press, drag and release together open one gesture, and on no other parameter.
    EXPECT_EQ (host.totalBegins(), 1);
}

TEST_F (PanelTest, FreshPanelShowsShortRangeAndTheDelayTab)
{
    EXPECT_EQ (panel.getRangeButton().getButtonText(), "SHORT");
    EXPECT_FALSE (panel.getRangeButton().getToggleState());
    EXPECT_EQ (litTabs(), (std::vector<bool> { true, false, false }));
    EXPECT_EQ (panel.getPage(), 0);
    EXPECT_EQ (panel.getPresetBox().getTextWhenNothingSelected(), "Factory presets");
}

TEST_F (PanelTest, RangeButtonTogglesRangeInOneGesture)
{
    HostSide host (processor);
    struct Step { float range; const char* text; bool on; };
    // The first step relies on a fresh processor starting at 0 (SHORT); each later step starts
    // from the state the one before left.
    const Step steps[] = { { 1.0f, "LONG", true }, { 0.0f, "SHORT", false }, { 1.0f, "LONG", true } };

    for (auto& s : steps)
    {
        host.clear();
        click (panel.getRangeButton());
        EXPECT_EQ (raw ("range"), s.range);
        // No tick is run here, so the button's text and state must follow the click by themselves.
        EXPECT_EQ (panel.getRangeButton().getButtonText(), s.text);
        EXPECT_EQ (panel.getRangeButton().getToggleState(), s.on);
        EXPECT_EQ (host.begins["range"], 1);
        EXPECT_EQ (host.ends["range"], 1);
        // Exactly one change: the button's update must not write the value a second time.
        EXPECT_EQ (host.changes["range"], 1);
        EXPECT_EQ (host.totalBegins(), 1);
    }
}

TEST_F (PanelTest, TabsSetTheEffectModeInOneGesture)
{
    HostSide host (processor);
    const char* const modeTexts[] = { "Delay", "Flanger", "Ensemble" };

    // The last 0 clicks a tab that is already lit, to show that it stays lit and that the gesture
    // is still sent.
    for (int i : { 1, 2, 0, 0 })
    {
        SCOPED_TRACE (i);
        host.clear();
        click (panel.getTab (i));
        EXPECT_EQ (raw ("effectMode"), (float) i);
        // The page moves with the click itself; the refresh tick is needed only for changes made
        // elsewhere.
        EXPECT_EQ (panel.getPage(), i);
        std::vector<bool> expected (3, false);
        expected[(size_t) i] = true;
        EXPECT_EQ (litTabs(), expected);
        // The Mode knob is bound to the same parameter, so its text has to follow the tab.
        EXPECT_EQ (valueBox (panel.getControl (37).slider)->getText(), modeTexts[i]);
        EXPECT_EQ (host.begins["effectMode"], 1); // also when the tab is already lit
        EXPECT_EQ (host.ends["effectMode"], 1);
        EXPECT_EQ (host.totalBegins(), 1);
        // Tabs show the mode; they never toggle themselves.
        EXPECT_FALSE (panel.getTab (i).getClickingTogglesState());
    }
}

TEST_F (PanelTest, RefreshTickFollowsHostSideChanges)
{
    // Automation moves the range button within one tick.
    setPlain ("range", 1.0f);
    // The timer's callback is called by hand, so the test neither waits nor needs a running
    // message loop.
    panel.timerCallback();
    EXPECT_EQ (panel.getRangeButton().getButtonText(), "LONG");
    EXPECT_TRUE (panel.getRangeButton().getToggleState());

    // Turning the Mode knob moves the tab highlight and the page.
    panel.getControl (37).slider.setValue (2.0, juce::sendNotificationSync);
    // The knob's value reaches the parameter at once; the page and the tabs are checked only after
    // the tick.
    EXPECT_EQ (raw ("effectMode"), 2.0f);
    panel.timerCallback();
    EXPECT_EQ (panel.getPage(), 2);
    EXPECT_EQ (litTabs(), (std::vector<bool> { false, false, true }));

    // A restored state moves both back.
    panel.getTab (0).setToggleState (false, juce::dontSendNotification);
    setPlain ("effectMode", 0.0f);
    setPlain ("range", 0.0f);
    panel.timerCallback();
    EXPECT_EQ (panel.getPage(), 0);
    EXPECT_EQ (litTabs(), (std::vector<bool> { true, false, false }));
    EXPECT_EQ (panel.getRangeButton().getButtonText(), "SHORT");
}

TEST_F (PanelTest, LayoutBeforeTheTickLightsBothPageAndMode)
{
    setPlain ("effectMode", 2.0f); // the tick has not seen it yet
    panel.resized();
    // Layout lights a tab when it is either the page shown or the mode in the parameter. The page
    // is still 0 and the mode already 2, so both are lit until the tick brings the page into line.
    EXPECT_EQ (litTabs(), (std::vector<bool> { true, false, true }));

    panel.timerCallback();
    EXPECT_EQ (litTabs(), (std::vector<bool> { false, false, true }));
    EXPECT_EQ (panel.getPage(), 2);
}

// The reference drawing's tick; the layered drawing's tick is in PanelLayerTests.
TEST_F (PanelTest, RefreshTickInvalidatesTheLiveRegions)
{
    panel.setLayeredDrawing (false);
    std::vector<juce::Rectangle<int>> areas;
    // The panel takes ownership of the recorder, and installing it can itself cause a repaint,
    // which the clear() below drops.
    panel.setCachedComponentImage (new RepaintRecorder (areas));

    areas.clear();
    panel.timerCallback();
    const std::vector<juce::Rectangle<int>> live = {
        { 893, 588, 385, 186 }, { 265, 78, 345, 495 }, { 20, 530, 220, 30 }, { 640, 485, 620, 76 }, { 900, 710, 370, 60 },
    };
    // Compares the whole list, so order matters and one extra or missing repaint fails.
    EXPECT_EQ (areas, live);

    // A mode change seen by the tick repaints everything, between the scope and the BBD regions.
    setPlain ("effectMode", 1.0f); // the Mode knob repaints itself at once
    // Cleared after the change and before the tick, so that only what the tick itself invalidates
    // is counted.
    areas.clear();
    panel.timerCallback();
    // A lower bound, since tabs that change state may add repaints of their own. It is fatal
    // because areas.end() - 4 below needs at least four entries.
    ASSERT_GE (areas.size(), live.size() + 1);
    EXPECT_EQ (areas.front(), live[0]);
    EXPECT_NE (std::find (areas.begin(), areas.end(), juce::Rectangle<int> (-1, -1, -1, -1)), areas.end());
    // The last four entries must be the regions after the first one, in the usual order, with the
    // full repaint somewhere before them.
    EXPECT_TRUE (std::equal (live.begin() + 1, live.end(), areas.end() - 4));

    // The panel belongs to the fixture and outlives the local vector, so the recorder must go
    // before areas does; a later repaint would otherwise write to a dead vector.
    panel.setCachedComponentImage (nullptr);
}

TEST_F (PanelTest, ArrowsStepThroughThePresetsAndApplyThem)
{
    HostSide host (processor);
    auto& box = panel.getPresetBox();
    ASSERT_EQ (box.getSelectedId(), 0);

    struct Step { juce::TextButton* button; int selected; };
    // Covers both wraps: ">" from nothing selected (ID 0) goes to 1, "<" from 1 goes to the
    // highest ID, and ">" from there returns to 1.
    const Step steps[] = {
        { &panel.getNextButton(), 1 }, { &panel.getPrevButton(), factory::highestId },
        { &panel.getNextButton(), 1 }, { &panel.getNextButton(), 2 }, { &panel.getPrevButton(), 1 },
    };

    for (auto& s : steps)
    {
        SCOPED_TRACE (s.selected);
        host.clear();
        click (*s.button);
        EXPECT_EQ (box.getSelectedId(), s.selected);
        // The chosen ID is stored in the state, where a panel opened later can find it.
        EXPECT_EQ ((int) processor.apvts.state.getProperty ("factoryProgram"), s.selected);
        // Applying a preset opens as many gestures as there are controls, also when some values
        // stay the same.
        EXPECT_EQ (host.totalBegins(), orvo::Controls::size);

        const auto expected = factory::presetValues (s.selected);
        for (int i = 0; i < orvo::Controls::size; ++i)
        {
            auto& p = *processor.apvts.getParameter (orvo::controlIds[i]);
            // The preset's value is sent through the parameter's own conversion both ways, so it
            // is rounded to the same steps as the stored one before they are compared.
            EXPECT_NEAR (raw (orvo::controlIds[i]), p.convertFrom0to1 (p.convertTo0to1 (expected[i])), 1.0e-5f)
                << orvo::controlIds[i];
        }
    }

    // Choosing the item already shown applies nothing.
    host.clear();
    // The last step left item 1 selected, so this sets the same ID again.
    box.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (host.totalBegins(), 0);
}

TEST_F (PanelTest, ReopenedPanelShowsTheStoredPresetWithoutApplyingIt)
{
    panel.getPresetBox().setSelectedId (5, juce::sendNotificationSync);
    // An edit made after choosing the preset; it must survive the opening of a second panel.
    setPlain ("feedback", 0.1f);

    // Created after the setup, so that it counts only what the new panel's constructor does.
    HostSide host (processor);
    OrvoPanel reopened (processor);
    EXPECT_EQ (reopened.getPresetBox().getSelectedId(), 5);
    EXPECT_EQ (host.totalBegins(), 0);
    EXPECT_FLOAT_EQ (raw ("feedback"), 0.1f);
}

namespace
{
// A folder of its own for each test, under a name not yet taken. It is deleted with its contents
// when the test ends, also when a fatal assertion leaves the test early.
struct TempFolder
{
    // A non-fatal check, as googletest's fatal assertions cannot be used in a constructor.
    TempFolder() { EXPECT_TRUE (dir.createDirectory()); }
    ~TempFolder() { dir.deleteRecursively(); }

    juce::File dir = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("orvo-panel-files", "", false);
};

} // namespace

TEST_F (PanelTest, FileErrorBoxIsOneWarningWithOk)
{
    const auto box = OrvoPanel::fileErrorBox();
    EXPECT_EQ (box.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (box.getTitle(), "ORVO");
    EXPECT_EQ (box.getMessage(), "Preset file error");
    ASSERT_EQ (box.getNumButtons(), 1);
    EXPECT_EQ (box.getButtonText (0), "OK");
}

TEST_F (PanelTest, SavedPresetLoadsBack)
{
    TempFolder temp;
    // The saved state is preset 3 with two values edited on top, so the file must hold the current
    // values and not just name the preset.
    panel.getPresetBox().setSelectedId (3, juce::sendNotificationSync);
    setPlain ("width", 1.7f);
    setPlain ("shape", 4.0f);

    // The name has no extension; saving adds ".xml".
    ASSERT_TRUE (panel.savePresetTo (temp.dir.getChildFile ("Test")));
    const auto saved = temp.dir.getChildFile ("Test.xml");
    ASSERT_TRUE (saved.existsAsFile());
    const auto xml = juce::XmlDocument::parse (saved);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getIntAttribute ("factoryProgram"), 3);
    EXPECT_EQ (xml->getNumChildElements(), orvo::Controls::size);

    // Saving changes nothing in the panel.
    EXPECT_EQ (panel.getPresetBox().getSelectedId(), 3);

    // Moves three values away from the saved ones so that loading has something to restore.
    // effectMode was not edited before saving, so it must return to preset 3's own value.
    setPlain ("width", 0.2f);
    setPlain ("shape", 1.0f);
    setPlain ("effectMode", 2.0f);
    HostSide host (processor);
    ASSERT_TRUE (panel.loadPresetFrom (saved));

    EXPECT_FLOAT_EQ (raw ("width"), 1.7f);
    EXPECT_FLOAT_EQ (raw ("shape"), 4.0f);
    EXPECT_FLOAT_EQ (raw ("effectMode"), factory::presetValues (3).effectMode);
    EXPECT_GT (host.changes["width"], 0);
    // A loaded file counts as no factory preset: the selection is emptied, the file's name without
    // extension is shown instead, and the stored program is removed even though the file carried
    // 3.
    EXPECT_EQ (panel.getPresetBox().getSelectedId(), 0);
    EXPECT_EQ (panel.getPresetBox().getTextWhenNothingSelected(), "Test");
    EXPECT_FALSE (processor.apvts.state.hasProperty ("factoryProgram"));
    EXPECT_TRUE (messageBoxes.empty());

    // The knobs show the loaded values.
    EXPECT_EQ (valueBox (panel.getControl (25).slider)->getText(), "Random");

    // From nothing selected, ">" starts at the first preset again.
    click (panel.getNextButton());
    EXPECT_EQ (panel.getPresetBox().getSelectedId(), 1);
}

TEST_F (PanelTest, BadPresetFilesShowOneErrorAndChangeNothing)
{
    TempFolder temp;
    struct Case { const char* name; const char* contents; bool accepted; };
    // The third file is well-formed but has the wrong root tag. The last differs from a saved
    // preset's root only in case and is accepted. Null contents means the file is never created.
    const Case cases[] = {
        { "empty.xml",     "",                                              false },
        { "text.xml",      "just some words",                               false },
        { "other.xml",     "<PRESET><PARAM id=\"width\" value=\"0.3\"/></PRESET>", false },
        { "broken.xml",    "<PARAMETERS><PARAM id=\"width\"",               false },
        { "missing.xml",   nullptr,                                         false },
        { "lower.xml",     "<parameters><PARAM id=\"width\" value=\"0.3\"/></parameters>", true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Neither the 0.3 in the files nor a value left from the case before, so both a refused
        // and an accepted load can be told from the width alone.
        setPlain ("width", 1.25f);
        const auto f = temp.dir.getChildFile (c.name);
        if (c.contents != nullptr)
        {
            ASSERT_TRUE (f.replaceWithText (c.contents));
        }

        messageBoxes.clear();
        EXPECT_EQ (panel.loadPresetFrom (f), c.accepted);
        EXPECT_EQ (messageBoxes.size(), c.accepted ? 0u : 1u);
        EXPECT_FLOAT_EQ (raw ("width"), c.accepted ? 0.3f : 1.25f);

        if (c.accepted)
        {
            EXPECT_EQ (panel.getPresetBox().getTextWhenNothingSelected(), "lower");
        }
        else
        {
            EXPECT_EQ (messageBoxes[0].getMessage(), "Preset file error");
            // Holds only while no load has succeeded on this panel, so the accepted case has to
            // stay last in the list.
            EXPECT_EQ (panel.getPresetBox().getTextWhenNothingSelected(), "Factory presets");
        }
    }
}

TEST_F (PanelTest, FailedSaveShowsOneErrorAndWritesNothing)
{
    TempFolder temp;
    // The parent folder does not exist, so the file cannot be written; saving must report that and
    // not create the folder.
    const auto target = temp.dir.getChildFile ("no such folder").getChildFile ("Test");

    EXPECT_FALSE (panel.savePresetTo (target));
    ASSERT_EQ (messageBoxes.size(), 1u);
    EXPECT_EQ (messageBoxes[0].getMessage(), "Preset file error");
    // Checks the name with ".xml", which is the one saving would have written to.
    EXPECT_FALSE (target.withFileExtension ("xml").exists());
}
