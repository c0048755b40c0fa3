#pragma once

#include <juce_graphics/juce_graphics.h>

#include "Scope.h"

class OrvoAudioProcessor;

// Paints the faceplate behind the panel's controls, in canvas coordinates: plates,
// valve, lamps, level bar, scopes, signal-flow lines and readouts. Every live value is
// one atomic load of the processor's published values or raw parameters; nothing is cached.
// longRange is the range button's toggle state.
void paintFaceplate (juce::Graphics&, const OrvoAudioProcessor&, bool longRange);

// The two stages of one chain: k = 2 the output chain, k = 1 the return chain.
// A stage whose path setting equals k is bypassed on that chain ("DIRECT").
juce::String routeLabel (float tubePath, float filterPath, int k);

// The texts the faceplate prints, built from the same values it reads.
juce::String outputChainText (float tubePath, float filterPath);
juce::String returnChainText (float tubePath, float filterPath);
juce::String correlationReadout (float correlation, float sideAmount);
juce::String sourceReadout (bool cvConnected, float delayMs);

// Width in pixels of the 210-pixel level bar for the output level (0 for negative or NaN).
int levelBarWidth (float outLevel) noexcept;
