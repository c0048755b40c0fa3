#pragma once

#include <juce_graphics/juce_graphics.h>

#include "engine/ScopeTrace.h"

// One scope row in canvas coordinates: the window's top edge lands on y, the plot runs
// 274 pixels from x = 989, oldest column at the left, +-1 at 15 pixels about the zero line.
// Each column is a bar from its minimum to its maximum, threaded by a line through the
// bars' midpoints. writePos is read once; the words are read without waiting.
// The int and bool after the trace are unused (both rows draw the same window).
void drawTrace (juce::Graphics&, const orvo::ScopeTrace&, int, juce::String label, juce::Colour, bool, int y);
