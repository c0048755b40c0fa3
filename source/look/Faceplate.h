#pragma once

#include <juce_graphics/juce_graphics.h>

#include "engine/ScopeTrace.h"

class OrvoAudioProcessor;

// Paints the faceplate behind the panel's controls, in canvas coordinates, from the
// processor's published values (each one atomic load) and the range button's state.
void paintFaceplate (juce::Graphics&, const OrvoAudioProcessor&, bool longRange);

// One chain of the signal-flow lines: k = 2 the output chain, k = 1 the return chain.
juce::String routeLabel (float tubePath, float filterPath, int k);

// One scope row whose window's top edge lands on y.
void drawTrace (juce::Graphics&, const orvo::ScopeTrace&, int, juce::String label, juce::Colour, bool, int y);
