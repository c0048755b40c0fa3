#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panel/OrvoPanel.h"

#include <optional>

class OrvoAudioProcessor;

// The window content: hosts the panel and scales its 1290 x 780 canvas uniformly to
// the window, centred. Resizable between half and one and a half times the canvas,
// at the canvas's aspect ratio; the first size fits the primary display.
class OrvoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrvoAudioProcessorEditor (OrvoAudioProcessor&);
    ~OrvoAudioProcessorEditor() override;

    void resized() override;

    // The first window size for a display user area (none: no display), at the origin:
    // the largest canvas scale that leaves room for a title bar, held within 0.5 .. 1.
    static juce::Rectangle<int> firstSize (std::optional<juce::Rectangle<int>> userArea);

    // The primary display's user area, if there is a display.
    static std::optional<juce::Rectangle<int>> primaryUserArea();

    OrvoPanel& getPanel() noexcept { return panel; }

private:
    OrvoPanel panel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoAudioProcessorEditor)
};
