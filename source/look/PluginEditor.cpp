#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

OrvoAudioProcessorEditor::OrvoAudioProcessorEditor (OrvoAudioProcessor& p)
    : AudioProcessorEditor (p), panel (p)
{
    addAndMakeVisible (panel);
    setSize (1290, 780);
}

OrvoAudioProcessorEditor::~OrvoAudioProcessorEditor() = default;

void OrvoAudioProcessorEditor::resized()
{
    const float s = juce::jmin ((float) getWidth() / 1290.0f, (float) getHeight() / 780.0f);
    if (s > 0.0f)
        panel.setTransform (juce::AffineTransform::scale (s).translated (((float) getWidth() - 1290.0f * s) * 0.5f,
                                                                         ((float) getHeight() - 780.0f * s) * 0.5f));
}
