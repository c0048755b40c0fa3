#include "Faceplate.h"

#include "ZevColours.h"
#include "processor/PluginProcessor.h"

void paintFaceplate (juce::Graphics& g, const OrvoAudioProcessor&, bool)
{
    g.fillAll (ZevColours::ground);
}

juce::String routeLabel (float, float, int) { return {}; }

void drawTrace (juce::Graphics&, const orvo::ScopeTrace&, int, juce::String, juce::Colour, bool, int) {}
