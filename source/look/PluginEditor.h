#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panel/OrvoPanel.h"

class OrvoAudioProcessor;

// The window content: hosts the panel and scales its canvas uniformly to the window.
class OrvoAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit OrvoAudioProcessorEditor (OrvoAudioProcessor&);
    ~OrvoAudioProcessorEditor() override;

    void resized() override;

private:
    OrvoPanel panel;
};
