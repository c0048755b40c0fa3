#pragma once

#include <juce_graphics/juce_graphics.h>

class OrvoAudioProcessor;

// Pictures of the whole editor for a processor, as the window shows it at the given
// scale of the 1290 x 780 canvas (0.5 gives 645 x 390). Message thread only.
// layered false draws every part afresh (the panel's reference drawing).
juce::Image snapshotPanel (OrvoAudioProcessor&, float scale, bool layered = true);

// The same picture as a PNG file; false when it cannot be written.
bool writePanelPng (OrvoAudioProcessor&, const juce::File&, float scale);
