#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class OrvoAudioProcessor;

// The front panel on its fixed 1290 x 780 canvas. (Placeholder until the controls land.)
class OrvoPanel : public juce::Component, private juce::Timer
{
public:
    explicit OrvoPanel (OrvoAudioProcessor& p);
    ~OrvoPanel() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void timerCallback() override;

    OrvoAudioProcessor& processor;
};
