#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "look/DragConstrainer.h"
#include "look/HostKeyboard.h"
#include "panel/OrvoPanel.h"

#include <optional>

class OrvoAudioProcessor;

// The window content: hosts the panel and scales its 1290 x 780 canvas uniformly to
// whatever size the window has, centred between bars. The corner grip resizes between
// half and one and a half times the canvas (less where the screen is smaller), at the
// canvas's aspect ratio; a size the host sets is taken as given. The first size fits
// the screen the window opens on at the host's interface scale. Clicks leave the
// keyboard with the host; only a value box being edited holds it.
class OrvoAudioProcessorEditor : public juce::AudioProcessorEditor,
                                 private juce::FocusChangeListener
{
public:
    explicit OrvoAudioProcessorEditor (OrvoAudioProcessor&);
    ~OrvoAudioProcessorEditor() override;

    void resized() override;
    void setScaleFactor (float newScale) override;
    void parentHierarchyChanged() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    // The first window size, in the editor's own pixels, for a display user area (none:
    // no display) and a host interface scale: the largest canvas scale that leaves room
    // for a title bar, held within 0.5 .. 1.
    static juce::Rectangle<int> firstSize (std::optional<juce::Rectangle<int>> userArea, float hostScale = 1.0f);

    // The largest size the corner grip reaches: one and a half times the canvas, or what
    // fits the user area with room for a title bar, but never below the smallest size.
    static juce::Rectangle<int> largestSize (std::optional<juce::Rectangle<int>> userArea, float hostScale = 1.0f);

    // The primary display's user area, if there is a display.
    static std::optional<juce::Rectangle<int>> primaryUserArea();

    // The user area of the display the window is on, else the primary display's.
    std::optional<juce::Rectangle<int>> userArea() const;

    float getHostScale() const noexcept { return hostScale; }
    OrvoPanel& getPanel() noexcept { return panel; }

private:
    void globalFocusChanged (juce::Component* focused) override;
    bool isEditingText() const;
    void keepKeyboardWithHost();
    void fitToScreen();

    DragConstrainer constrainer;
    DragConstrainer::Grip grip { *this, constrainer };
    HostKeyboard hostKeyboard;
    float hostScale = 1.0f;
    juce::Rectangle<int> chosenSize;  // the size the editor gave itself last
    bool sizedElsewhere = false;      // a drag or the host has set a size since
    bool rescaling = false;           // the wrappers put a size back right after a new scale
    OrvoPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoAudioProcessorEditor)
};
