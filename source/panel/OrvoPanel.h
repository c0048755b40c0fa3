#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "look/Faceplate.h"
#include "look/StillLayer.h"
#include "look/ZevLnF.h"

#include <functional>
#include <memory>
#include <vector>

class OrvoAudioProcessor;

// The front panel on its fixed 1290 x 780 canvas: 38 knobs bound to the parameters
// (37 shown), the mode tabs, the range button, the preset selector and preset files.
// Knobs work through attachments; tabs, the range button and presets set parameters
// inside change gestures. A 40 ms tick repaints the live parts whose pixels changed and
// keeps the tabs and the range button in step with their parameters. The tick rides on
// the window's own display-refresh callback rather than a timer of its own, so that the
// framework's timer thread wakes no more often for the panel. Message thread only.
class OrvoPanel : public juce::Component
{
public:
    // One knob. Destroyed attachment first, then label, then slider.
    struct Control
    {
        int group = -1;
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<juce::SliderParameterAttachment> attachment;
    };

    static constexpr int canvasWidth = 1290, canvasHeight = 780;

    explicit OrvoPanel (OrvoAudioProcessor& processor);
    ~OrvoPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The refresh tick; public so that tools and tests can run one without waiting.
    void timerCallback();

    static constexpr double tickMs = 40.0;

    // Layered drawing (the default) keeps the still picture as an image and repaints,
    // on each tick, only the live parts whose pixels change. Off, every paint draws
    // everything afresh and each tick repaints all live regions: the reference picture.
    void setLayeredDrawing (bool shouldBeLayered);
    bool isLayeredDrawing() const noexcept             { return layered; }
    const StillLayer& getStillLayer() const noexcept   { return still; }

    // Brings the range button in line with the `range` parameter.
    void updateRange();

    // Opens the preset file dialog; returns at once, the work happens when it closes.
    void file (bool save);

    // The dialog's work, also callable without a dialog. A failure shows one
    // "Preset file error" message box and returns false.
    bool savePresetTo (const juce::File&);
    bool loadPresetFrom (const juce::File&);

    // Saving as the dialog does: when the file that will be written (the name with .xml
    // appended) exists, askToReplace is asked first.
    void saveAskingFirst (const juce::File& chosen);

    // Knobs by index in parameter order, tabs by index; for the editor's tests and tools.
    int getNumControls() const noexcept                { return (int) controls.size(); }
    Control& getControl (int index)                    { return *controls[(size_t) index]; }
    juce::Button& getTab (int index);
    int getNumTabs() const noexcept                    { return tabs.size(); }
    int getPage() const noexcept                       { return page; }
    juce::TextButton& getRangeButton() noexcept        { return rangeButton; }
    juce::ComboBox& getPresetBox() noexcept            { return presetBox; }
    juce::TextButton& getPrevButton() noexcept         { return prevButton; }
    juce::TextButton& getNextButton() noexcept         { return nextButton; }
    juce::TextButton& getSaveButton() noexcept         { return saveButton; }
    juce::TextButton& getLoadButton() noexcept         { return loadButton; }

    // The one message box for every preset file failure.
    static juce::MessageBoxOptions fileErrorBox();

    // Asks whether an existing file may be replaced and answers through the callback; the
    // framework's asynchronous alert unless replaced (tests answer it).
    std::function<void (const juce::File&, std::function<void (bool)>)> askToReplace = [] (const juce::File& target, std::function<void (bool)> answer)
    {
        juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                          .withTitle ("ORVO")
                                          .withMessage (target.getFileName() + " already exists. Replace it?")
                                          .withButton ("Replace")
                                          .withButton (TRANS ("Cancel")),
                                      [answer] (int button) { answer (button == 1); });
    };

    // Shows a message box; the framework's asynchronous alert unless replaced (tests watch it).
    std::function<void (const juce::MessageBoxOptions&)> showMessageBox = [] (const juce::MessageBoxOptions& box)
    {
        juce::AlertWindow::showAsync (box, static_cast<juce::ModalComponentManager::Callback*> (nullptr));
    };

private:
    void knob (int group, juce::String id, juce::String label, float min, float max, float step);
    void tab (juce::String name);
    void toggleRange();
    void syncWithParameters();
    void place (int index, juce::Rectangle<int> sliderArea);
    void setParameter (const juce::String& id, float plainValue);
    void showFileError();
    void followStoredPreset();
    juce::ValueTree currentTree() const;
    void repaintLiveRegions();
    void repaintChangedParts();

    OrvoAudioProcessor& processor;
    juce::AudioProcessorValueTreeState& apvts;
    ZevLnF lnf;
    std::vector<std::unique_ptr<Control>> controls;
    juce::OwnedArray<juce::Component> tabs;
    juce::ComboBox presetBox { juce::String() };
    juce::TextButton prevButton { "<" };
    juce::TextButton nextButton { ">" };
    juce::TextButton saveButton { "SAVE" };
    juce::TextButton loadButton { "LOAD" };
    std::unique_ptr<juce::FileChooser> chooser;
    juce::ValueTree shownTree;   // the parameter tree the preset box last showed
    int page = 0;
    juce::TextButton rangeButton { "SHORT" };

    bool layered = true;
    FaceplateValues shown;  // what the live parts show: read by the tick, drawn by paint
    StillLayer still;
    StillLayer::Children onPlate;  // every knob's slider and caption, drawn in part into the still picture

    // Every display refresh of the window the panel is on; a tick when one is due. Last,
    // so that it goes first.
    void displayRefreshed();
    double nextTickMs = 0.0;
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoPanel)
};
