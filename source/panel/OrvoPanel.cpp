#include "OrvoPanel.h"

#include "look/ZevColours.h"
#include "processor/PluginProcessor.h"

OrvoPanel::OrvoPanel (OrvoAudioProcessor& p) : processor (p)
{
    setSize (1290, 780);
    startTimer (40);
}

OrvoPanel::~OrvoPanel()
{
    stopTimer();
}

void OrvoPanel::paint (juce::Graphics& g)
{
    g.fillAll (ZevColours::ground);
}

void OrvoPanel::resized() {}

void OrvoPanel::timerCallback() {}
