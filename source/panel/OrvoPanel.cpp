/*
 * Builds the panel's controls from tables, binds them to the parameter tree and keeps the picture
 * in step with the processor. The constructor makes knobs and tabs in table order, so a knob's
 * position serves as its index in the layout tables that resized() walks. User input goes out
 * through slider attachments, setParameter() or the preset functions. Changes from elsewhere come
 * back on a tick: displayRefreshed() paces timerCallback(), which first updates tabs, range button
 * and preset box, then marks areas for repainting. In layered mode paint() draws the values kept
 * in shown, so snapshot and repaint areas must change together.
 */
#include "OrvoPanel.h"

#include "engine/Step.h"
#include "look/Faceplate.h"
#include "look/Tele.h"
#include "look/ZevColours.h"
#include "panel/FactoryPresets.h"
#include "panel/PresetFile.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
struct KnobSpec
{
    const char* id;
    const char* label;
    int group;
    // These bounds pick the value texts in stepNamesFor() and set the slider's first range; an
    // attachment then replaces that range with the parameter's own.
    float min, max, step;
};

// Creation order is the engine's parameter order: a knob's index is its position here.
const KnobSpec knobSpecs[] = {
    { "delayTime",    "Delay time",   0,  0.0f, 1.0f, 0.001f },
    { "range",        "BBD stages",   0,  0.0f, 1.0f, 1.0f },
    { "feedback",     "Feedback",     0,  0.0f, 1.0f, 0.001f },
    { "overdrive",    "Overdrive",    0,  0.0f, 1.0f, 0.001f },
    { "colour",       "Colour",       0,  0.0f, 1.0f, 0.001f },
    { "modFreq",      "Mod freq",     0,  0.0f, 1.0f, 0.001f },
    { "cvLevel",      "CV level",     0,  0.0f, 1.0f, 0.001f },
    { "syncTime",     "Delay sync",   0,  0.0f, 6.0f, 1.0f },
    { "imperfection", "Clock noise",  0,  0.0f, 1.0f, 0.001f },
    { "negative",     "Negative FB",  1,  0.0f, 1.0f, 1.0f },
    { "resonance",    "Resonance",    1,  0.0f, 1.0f, 0.001f },
    { "phaseInvert",  "Invert R",     2,  0.0f, 1.0f, 1.0f },
    { "width",        "Width",        2,  0.0f, 2.0f, 0.001f },
    { "fast",         "Fast Hz",      2,  0.1f, 15.0f, 0.001f },
    { "offset1",      "Tap 1",        2,  0.0f, 1.0f, 0.001f },
    { "offset2",      "Tap 2",        2,  0.0f, 1.0f, 0.001f },
    { "offset3",      "Tap 3",        2,  0.0f, 1.0f, 0.001f },
    { "offset4",      "Tap 4",        2,  0.0f, 1.0f, 0.001f },
    { "offset5",      "Tap 5",        2,  0.0f, 1.0f, 0.001f },
    { "offset6",      "Tap 6",        2,  0.0f, 1.0f, 0.001f },
    { "bias",         "Bias",         3, -0.5f, 0.5f, 0.001f },
    { "warmth",       "Warmth",       3,  0.0f, 1.0f, 0.001f },
    { "tubeMix",      "Tube mix",     3,  0.0f, 1.0f, 0.001f },
    { "trim",         "Tube level",   3,  0.0f, 1.5f, 0.001f },
    { "cvSource",     "Source",       4,  0.0f, 3.0f, 1.0f },
    { "shape",        "Waveform",     4,  0.0f, 5.0f, 1.0f },
    { "sync",         "LFO sync",     4,  0.0f, 7.0f, 1.0f },
    { "phase",        "Phase",        4,  0.0f, 1.0f, 0.001f },
    { "stereo",       "Stereo phase", 4,  0.0f, 1.0f, 0.001f },
    { "target",       "Mod target",   5,  0.0f, 5.0f, 1.0f },
    { "amount",       "Amount",       5, -1.0f, 1.0f, 0.001f },
    { "tubePath",     "Tube path",    5,  0.0f, 2.0f, 1.0f },
    { "filterPath",   "Filter path",  5,  0.0f, 2.0f, 1.0f },
    { "cross",        "Cross return", 5,  0.0f, 1.0f, 1.0f },
    { "inLevel",      "In level",    -1,  0.0f, 1.0f, 0.001f },
    { "dryWet",       "Dry / Wet",   -1,  0.0f, 1.0f, 0.001f },
    { "output",       "Output",      -1,  0.0f, 1.0f, 0.001f },
    { "effectMode",   "Mode",        -1,  0.0f, 2.0f, 1.0f },
};

// The mode tabs are created just before the first knob of their section.
struct TabSpec { int beforeKnob; const char* name; };
// Entries must stay in ascending beforeKnob order, since the constructor tests just the next one.
// Their order also fixes the effectMode value each tab sets: 0, 1, 2.
const TabSpec tabSpecs[] = { { 0, "DELAY" }, { 9, "FLANGER" }, { 11, "ENSEMBLE" } };

// The panel's own short names for stepped knobs, step 0 first.
struct StepNames { const char* id; const char* names; };
// A list needs one name per step: a value past its end shows the last name.
const StepNames stepNameLists[] = {
    { "range",      "1024|4096" },
    { "effectMode", "Delay|Flanger|Ensemble" },
    { "shape",      "Sine|Triangle|Saw|Square|Random|S & H" },
    { "cvSource",   "Dual|Internal|Drift|S & H" },
    { "target",     "Off|Feedback|Colour|Drive|Time|Mix" },
    { "tubePath",   "Both|Output|Return" },
    { "filterPath", "Both|Output|Return" },
    { "sync",       "Free|8 beats|4 beats|2 beats|1 beat|1/2 beat|1/4 beat|1/8 beat" },
    { "syncTime",   "Free|1/64 beat|1/32 beat|1/16 beat|1/8 beat|1/4 beat|1/2 beat" },
};
const char* const onOffNames = "Off|On";

// Returns the names joined by "|", or an empty string for a continuous knob, which keeps its
// numeric text. The table is searched first, so range reads 1024 or 4096 although its bounds would
// also fit Off and On.
juce::String stepNamesFor (const juce::String& id, float min, float max, float step)
{
    for (auto& list : stepNameLists)
        if (id == list.id)
            return list.names;

    const bool onOff = orvo::isStep (min, 0.0f) && orvo::isStep (max, 1.0f) && orvo::isStep (step, 1.0f);
    return onOff ? onOffNames : "";
}

// modFreq runs 0 .. 1 and reads as 0.1 .. 30 Hz on an exponential scale.
juce::String frequencyText (double v)
{
    // The ends give 0.1 * 300^0 = 0.1 Hz and 0.1 * 300^1 = 30 Hz; the middle, 0.5, gives about
    // 1.73 Hz.
    return juce::String (0.1 * std::pow (300.0, v), 2) + " Hz";
}

// The inverse of frequencyText(), for text typed into the value box: "1 Hz" gives log 10 / log
// 300, about 0.404.
double frequencyValue (const juce::String& text)
{
    auto hz = text.getDoubleValue(); // the leading number; 0 when there is none
    // NaN fails both comparisons inside jlimit and would reach the slider unclamped, so it is
    // replaced first.
    if (std::isnan (hz))
        hz = 0.1;

    // The clamp keeps the result within 0 .. 1 and the logarithm away from zero: text without a
    // number gives 0, and 100 gives 1.
    return std::log (10.0 * juce::jlimit (0.1, 30.0, hz)) / std::log (300.0);
}

// A knob's position in knobSpecs and the slider's rectangle in canvas pixels.
struct Placement { int index; int x, y, w, h; };

// Index 1, range, appears in none of the layout tables, so place() never shows that knob; the
// range button stands in for it.
const Placement leftColumn[] = {
    { 36, 20,  88, 111, 94 }, { 37, 131,  88, 111, 94 },
    {  7, 20, 296, 111, 85 }, {  8, 131, 296, 111, 85 },
    {  9, 20, 412, 111, 84 }, { 10, 131, 412, 111, 84 },
};

// Ensemble knobs, taps, valve knobs, modulation sources, targets and paths.
const Placement rightAndBottom[] = {
    { 11,  642,  96, 206, 87 }, { 12,  848,  96, 206, 87 }, { 13, 1055,  96, 206, 87 },
    { 14,  642, 211, 103, 82 }, { 15,  745, 211, 103, 82 }, { 16,  848, 211, 103, 82 },
    { 17,  952, 211, 103, 82 }, { 18, 1055, 211, 103, 82 }, { 19, 1158, 211, 103, 82 },
    { 20,   18, 650,  77, 92 }, { 21,   95, 650,  77, 92 }, { 22,  172, 650,  77, 92 },
    { 23,  249, 650,  77, 92 },
    { 24,  350, 650, 105, 92 }, { 25,  455, 650, 105, 92 }, { 26,  560, 650, 105, 92 },
    { 27,  665, 650, 105, 92 }, { 28,  770, 650, 105, 92 },
    { 29,  642, 378, 124, 86 }, { 30,  766, 378, 124, 86 }, { 31,  890, 378, 124, 86 },
    { 32, 1014, 378, 124, 86 }, { 33, 1138, 378, 124, 86 },
};

// The central block: four rows of two large knobs.
const int centralPairs[4][2] = { { 5, 0 }, { 3, 2 }, { 34, 4 }, { 6, 35 } };
} // namespace

OrvoPanel::OrvoPanel (OrvoAudioProcessor& p) : processor (p), apvts (p.apvts)
{
    addAndMakeVisible (rangeButton);
    rangeButton.onClick = [this] { toggleRange(); };
    updateRange();

    int nextTab = 0;
    for (auto& spec : knobSpecs)
    {
        // getNumControls() is the index the next knob will get, so FLANGER is made when nine knobs
        // exist, just before index 9. The bounds test comes first to stop the read past the last
        // tab.
        if (nextTab < juce::numElementsInArray (tabSpecs) && tabSpecs[nextTab].beforeKnob == getNumControls())
            tab (tabSpecs[nextTab++].name);

        knob (spec.group, spec.id, spec.label, spec.min, spec.max, spec.step);
    }

    addAndMakeVisible (prevButton);
    addAndMakeVisible (nextButton);
    // The synchronous notification runs onChange within the click, so the preset is applied before
    // the handler returns. With nothing selected the ID is 0, which previousId() turns into the
    // highest.
    prevButton.onClick = [this] { presetBox.setSelectedId (factory::previousId (presetBox.getSelectedId()), juce::sendNotificationSync); };
    nextButton.onClick = [this] { presetBox.setSelectedId (factory::nextId (presetBox.getSelectedId()), juce::sendNotificationSync); };

    // The items must exist before followStoredPreset() can select one. Both run before onChange is
    // assigned, so opening the panel does not apply the stored preset over edited values.
    factory::fillPresetBox (presetBox, apvts);
    followStoredPreset();

    addAndMakeVisible (saveButton);
    addAndMakeVisible (loadButton);
    addAndMakeVisible (presetBox);
    saveButton.onClick = [this] { file (true); };
    loadButton.onClick = [this] { file (false); };

    presetBox.setTextWhenNothingSelected ("Factory presets");
    presetBox.onChange = [this]
    {
        if (const auto id = presetBox.getSelectedId(); id != 0)
            factory::applyPreset (apvts, id);
    };

    // The plate keeps raw pointers. They stay valid because each Control is allocated on its own
    // and does not move when the vector grows.
    for (auto& c : controls)
    {
        onPlate.dials.push_back (&c->slider);
        onPlate.captions.push_back (&c->label);
    }

    // Clicks and drags leave the keyboard with the host: its shortcuts keep working while
    // the panel is played. Only a value box being edited takes the keyboard.
    setMouseClickGrabsKeyboardFocus (false);
    // This covers direct children present now, so it must follow the last child added. A slider's
    // inner value box is not a direct child and keeps its own focus settings.
    for (auto* child : getChildren())
    {
        child->setWantsKeyboardFocus (false);
        child->setMouseClickGrabsKeyboardFocus (false);
    }

    // The faceplate covers every pixel of the canvas, so the framework paints nothing
    // under the panel (the wrapper's own background) and looks no further down for what
    // the panel hides.
    setOpaque (true);
    setLookAndFeel (&lnf);
    // setSize() calls resized() at once, which indexes knobs up to 37, so all of them must have
    // been created by now.
    setSize (canvasWidth, canvasHeight);
    setLayeredDrawing (true);
    // Attached last, so the first refresh finds the controls placed and shown filled in.
    refresh = juce::VBlankAttachment (this, [this] { displayRefreshed(); });
}

OrvoPanel::~OrvoPanel()
{
    // Stops the refresh callback before anything it uses is taken apart.
    refresh = {};
    // The Component base outlives the member lnf, so the pointer to it is cleared while lnf still
    // exists.
    setLookAndFeel (nullptr);
    for (auto& c : controls)
        c->slider.setLookAndFeel (nullptr);
}

// Creates one knob and its caption, both hidden until place() gives them bounds. The steps are
// ordered: range, attachment, then the texts that override the attachment's.
void OrvoPanel::knob (int group, juce::String id, juce::String label, float min, float max, float step)
{
    auto& c = *controls.emplace_back (std::make_unique<Control>());
    c.group = group;

    auto& s = c.slider;
    s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // Angles run clockwise from the top: 225 to 495 degrees is a 270 degree sweep from lower left
    // to lower right, with mid-travel pointing straight up.
    s.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    s.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 90, 14);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    s.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    s.setRange (min, max, step);

    c.label.setFont (tele::font (9.5f));
    c.label.setJustificationType (juce::Justification::centred);
    c.label.setColour (juce::Label::textColourId, ZevColours::muted);
    c.label.setText (label.toUpperCase(), juce::dontSendNotification);

    addChildComponent (s);
    addChildComponent (c.label);

    // An ID the tree does not know leaves the knob unattached, with the range set above.
    if (auto* param = apvts.getParameter (id))
        c.attachment = std::make_unique<juce::SliderParameterAttachment> (*param, s, apvts.undoManager);

    // The attachment's constructor installs its own text functions, so these must come after it;
    // updateText() then rewrites the text already in the box.
    if (id == "modFreq")
    {
        s.textFromValueFunction = frequencyText;
        s.valueFromTextFunction = frequencyValue;
        s.updateText();
    }

    if (const auto list = stepNamesFor (id, min, max, step); list.isNotEmpty())
    {
        const auto names = juce::StringArray::fromTokens (list, "|", "");
        // names is captured by value because the slider calls this long after knob() has returned.
        s.textFromValueFunction = [names] (double v)
        {
            // Nearest step, halves to even, as the parameter itself snaps.
            const auto i = juce::jlimit (0, names.size() - 1, (int) std::nearbyint (v));
            return names[i];
        };
        // No function is set here to turn these names back into values, so typing is switched off.
        s.setTextBoxIsEditable (false);
        s.updateText();
    }
}

void OrvoPanel::tab (juce::String name)
{
    // Read before the button is added, so it is the new button's own index, and the click handler
    // uses it as both page and mode.
    const int i = tabs.size();
    auto button = std::make_unique<juce::TextButton> (name);
    addAndMakeVisible (*button);

    button->onClick = [this, i]
    {
        // Setting page here lets the next tick find it equal to the mode and skip a second layout.
        page = i;
        setParameter ("effectMode", (float) i);
        resized();
        repaint();
    };

    tabs.add (std::move (button));
}

juce::Button& OrvoPanel::getTab (int index)
{
    // The cast holds because tab() is what fills the array, and it adds TextButtons.
    return *static_cast<juce::Button*> (tabs[index]);
}

// Takes a value in the parameter's own units and converts it to the host's 0 .. 1 scale, so
// effectMode 1 in a 0 .. 2 range is sent as 0.5. The gesture pair lets a host record the change as
// one touch. An unknown ID is ignored.
void OrvoPanel::setParameter (const juce::String& id, float plainValue)
{
    if (auto* param = apvts.getParameter (id))
    {
        param->beginChangeGesture();
        param->setValueNotifyingHost (param->convertTo0to1 (plainValue));
        param->endChangeGesture();
    }
}

void OrvoPanel::updateRange()
{
    // Kept texts: the tick calls this 25 times a second, and the button compares them
    // with what it shows.
    static const juce::String longText ("LONG"), shortText ("SHORT");
    const bool isLong = processor.plainValue (&orvo::Controls::range) > 0.5f;
    rangeButton.setButtonText (isLong ? longText : shortText);
    // Silent, because a notification would count as a click and run toggleRange().
    rangeButton.setToggleState (isLong, juce::dontSendNotification);
}

void OrvoPanel::toggleRange()
{
    // Reads the parameter, not the button, which may lag behind host automation by up to a tick.
    const bool isLong = processor.plainValue (&orvo::Controls::range) > 0.5f;
    setParameter ("range", isLong ? 0.0f : 1.0f);
    updateRange();
}

void OrvoPanel::syncWithParameters()
{
    const int mode = (int) processor.plainValue (&orvo::Controls::effectMode);

    // They differ after the mode was changed by something other than a tab, such as automation, a
    // preset or the Mode knob.
    if (page != mode)
    {
        page = mode;
        resized();
        repaint();
    }

    for (int i = 0; i < tabs.size(); ++i)
        getTab (i).setToggleState (mode == i, juce::dontSendNotification);

    updateRange();
}

void OrvoPanel::setLayeredDrawing (bool shouldBeLayered)
{
    layered = shouldBeLayered;
    for (auto& c : controls)
    {
        ZevLnF::setDialBodyOnPlate (c->slider, layered);
        ZevLnF::setCaptionOnPlate (c->label, layered);
    }

    // A fresh snapshot, so the full repaint below draws current values and the next tick compares
    // against what was drawn.
    shown = FaceplateValues::read (processor, rangeButton.getToggleState());
    repaint();
}

void OrvoPanel::displayRefreshed()
{
    // Ticks 40 ms apart on average whatever the refresh rate: at 60 Hz two frames, then
    // three. After a pause (no refreshes while the window was hidden) the beat starts again.
    const auto now = juce::Time::getMillisecondCounterHiRes();
    constexpr double early = 6.0; // a little under one frame at the usual refresh rates
    // At 60 Hz, with a tick at 0 and the next due at 40, the frame at 33.3 is below 34 and waits;
    // the one at 50 ticks and makes 80 due. The frame at 83.3 then ticks after two more.
    if (now < nextTickMs - early)
        return;

    // Adding to the due time, not to now, keeps the average at 40 ms. More than one period late,
    // the schedule restarts from now; otherwise each frame would tick until the backlog was gone.
    nextTickMs = now - nextTickMs > tickMs ? now + tickMs : nextTickMs + tickMs;
    timerCallback();
}

void OrvoPanel::timerCallback()
{
    if (! layered)
        repaint (893, 588, 385, 186); // scope plate and readouts

    // Runs before the repaint step, which reads the range button's toggle state.
    syncWithParameters();
    followStoredPreset();

    if (layered)
        repaintChangedParts();
    else
        repaintLiveRegions();
}

void OrvoPanel::repaintLiveRegions()
{
    repaint (265, 78, 345, 495);  // BBD section: lamps, stage legend, valve
    repaint (20, 530, 220, 30);   // level bar
    repaint (640, 485, 620, 76);  // signal-flow lines
    repaint (900, 710, 370, 60);  // readout lines
}

// Only the parts whose pixels differ from what was last shown: an idle panel repaints nothing.
void OrvoPanel::repaintChangedParts()
{
    const auto next = FaceplateValues::read (processor, rangeButton.getToggleState());
    for (auto& r : faceplateChanges (shown, next))
        repaint (r);
    // repaint() just marks areas and painting happens later, so the new values must be stored
    // before control returns to the message loop.
    shown = next;
}

void OrvoPanel::paint (juce::Graphics& g)
{
    if (! layered)
    {
        paintFaceplate (g, processor, rangeButton.getToggleState());
        return;
    }

    // Draws from shown, not the processor: a repaint asked for by the window between ticks then
    // matches the rest of the picture.
    still.paint (g, *this, shown, onPlate);
    paintFaceplateLive (g, shown, still.getPartsOnPicture());
}

// The caption's 26 pixel offset is its own 12 plus the 14 of the value box set in knob(). For y 88
// and height 94 the caption spans 156 to 168 and the box 168 to 182.
void OrvoPanel::place (int index, juce::Rectangle<int> r)
{
    auto& c = getControl (index);
    c.label.setVisible (true);
    c.slider.setVisible (true);
    // The caption sits between dial and value box, over the slider, and lets clicks through.
    c.label.setBounds (r.getX(), r.getBottom() - 26, r.getWidth(), 12);
    c.label.setInterceptsMouseClicks (false, false);
    c.label.toFront (false);
    c.slider.setBounds (r);
}

void OrvoPanel::resized()
{
    prevButton.setBounds (511, 11, 30, 30);
    presetBox.setBounds (545, 11, 440, 30);
    nextButton.setBounds (989, 11, 30, 30);
    loadButton.setBounds (1040, 11, 110, 34);
    saveButton.setBounds (1158, 11, 110, 34);

    const int mode = (int) processor.plainValue (&orvo::Controls::effectMode);
    for (int i = 0; i < tabs.size(); ++i)
    {
        tabs[i]->setBounds (24, 193 + 28 * i, 214, 24);
        getTab (i).setToggleState (page == i || mode == i, juce::dontSendNotification);
    }

    for (auto& p : leftColumn)
        place (p.index, { p.x, p.y, p.w, p.h });

    for (int row = 0; row < 4; ++row)
    {
        // Rows are 109 apart, putting the knob tops at 84, 193, 302 and 411. The last row's two
        // knobs each sit 36 pixels further in.
        const int labelY = 158 + 109 * row;
        const bool last = row == 3;
        place (centralPairs[row][0], { last ? 302 : 266, labelY - 74, 122, 100 });
        place (centralPairs[row][1], { last ? 452 : 488, labelY - 74, 122, 100 });
    }

    rangeButton.setBounds (402, 109, 72, 24);

    for (auto& p : rightAndBottom)
        place (p.index, { p.x, p.y, p.w, p.h });
}

void OrvoPanel::file (bool save)
{
    // Held in a member because the dialog outlives this call, and destroying the chooser would end
    // it.
    chooser = std::make_unique<juce::FileChooser> ("Preset", juce::File(), "*.xml", true);

    using Flags = juce::FileBrowserComponent::FileChooserFlags;
    // The dialog's own overwrite warning would ask about the name as typed, not the .xml file written.
    const int dialogFlags = save ? (Flags::saveMode | Flags::canSelectFiles)
                           : (Flags::openMode | Flags::canSelectFiles);

    // The panel may be deleted while the dialog is open; the SafePointer then reads null.
    chooser->launchAsync (dialogFlags, [safe = juce::Component::SafePointer<OrvoPanel> (this), save] (const juce::FileChooser& fc)
    {
        if (safe == nullptr)
            return;

        const auto result = fc.getResult();
        // An empty File means the dialog was cancelled.
        if (result == juce::File())
            return;

        if (save)
            safe->saveAskingFirst (result);
        else
            safe->loadPresetFrom (result);
    });
}

void OrvoPanel::saveAskingFirst (const juce::File& chosen)
{
    // Tests the name that will be written: choosing "Lead" asks about Lead.xml. The unextended
    // name is passed on, since saving adds the extension itself.
    const auto target = presetFile::withXmlExtension (chosen);
    if (! target.exists())
    {
        savePresetTo (chosen);
        return;
    }

    askToReplace (target, [safe = juce::Component::SafePointer<OrvoPanel> (this), chosen] (bool replace)
    {
        if (replace && safe != nullptr)
            safe->savePresetTo (chosen);
    });
}

bool OrvoPanel::savePresetTo (const juce::File& chosen)
{
    if (presetFile::save (apvts, chosen))
        return true;

    showFileError();
    return false;
}

bool OrvoPanel::loadPresetFrom (const juce::File& f)
{
    if (! presetFile::load (apvts, f))
    {
        showFileError();
        return false;
    }

    presetBox.setTextWhenNothingSelected (f.getFileNameWithoutExtension());
    presetBox.setSelectedId (0, juce::dontSendNotification);
    // Without this the next tick would see a replaced tree with no factory preset and put "Factory
    // presets" over the file's name.
    shownTree = currentTree();   // the box shows this tree, by the file's name
    return true;
}

// Returns a handle to the shared tree, not a deep copy. The lock keeps the state from being
// swapped while the handle is taken.
juce::ValueTree OrvoPanel::currentTree() const
{
    const juce::ScopedLock lock (OrvoAudioProcessor::treeLock (apvts));
    return apvts.state;
}

// The tree can change under the panel (a host restoring a project, a preset file loaded
// elsewhere): the box shows the preset the tree now names, without applying it again.
void OrvoPanel::followStoredPreset()
{
    const auto tree = currentTree();
    // ValueTree compares by identity, so edited values inside the same tree do not count as a
    // replacement.
    const bool replaced = tree != shownTree;
    shownTree = tree;

    const auto stored = factory::storedPreset (apvts);
    // Matching IDs normally need no work. The exception is a new tree with no preset while nothing
    // is selected: both are 0, yet the box may still show an old file name.
    if (stored == presetBox.getSelectedId() && ! (replaced && stored == 0))
        return;

    // A replaced tree without a factory choice is no longer the file whose name the box shows.
    if (stored == 0)
        presetBox.setTextWhenNothingSelected ("Factory presets");
    // Silent, because onChange would apply the preset over the values the tree has just brought
    // in.
    presetBox.setSelectedId (stored, juce::dontSendNotification);
}

juce::MessageBoxOptions OrvoPanel::fileErrorBox()
{
    return juce::MessageBoxOptions()
        .withIconType (juce::MessageBoxIconType::WarningIcon)
        .withTitle ("ORVO")
        .withMessage ("Preset file error")
        .withButton (TRANS ("OK"));
}

void OrvoPanel::showFileError()
{
    // Calling an empty std::function throws, so a cleared handler simply shows nothing.
    if (showMessageBox != nullptr)
        showMessageBox (fileErrorBox());
}
