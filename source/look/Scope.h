#pragma once

#include <juce_graphics/juce_graphics.h>

#include "engine/ScopeTrace.h"

#include <array>
#include <cstdint>

// One scope row in canvas coordinates: the window's top edge lands on y, the plot runs
// 274 pixels from x = 989, oldest column at the left, +-1 at 15 pixels about the zero line.
// Each column is a bar from its minimum to its maximum, threaded by a line through the
// bars' midpoints. writePos is read once; the words are read without waiting.
// The int and bool after the trace are unused (both rows draw the same window).
void drawTrace (juce::Graphics&, const orvo::ScopeTrace&, int, juce::String label, juce::Colour, bool, int y);

// The trace's 256 words, oldest column first, as drawTrace reads them.
using TraceColumns = std::array<uint32_t, orvo::ScopeTrace::numPoints>;
TraceColumns readColumns (const orvo::ScopeTrace&);

// drawTrace in its two layers: the window with its label and grid, then the plot.
void drawTraceWindow (juce::Graphics&, const juce::String& label, juce::Colour, int y);
void drawTracePlot (juce::Graphics&, const TraceColumns&, juce::Colour, int y);

// The same plot with each bar filled as the outline its stroke would cover, all bars one
// path, and the centre line filled as the outline its stroke covers, shaped without the
// general stroker: the same pixels within a level, at a fraction of the cost. The panel's
// kept picture draws its plots this way; drawTracePlot is the reference.
void drawTracePlotFilled (juce::Graphics&, const TraceColumns&, juce::Colour, int y);

// The filled plot drawn straight onto device pixels, with the framework's own coverage
// arithmetic (DeviceRaster): the same pixels as drawTracePlotFilled through toDevice.
// pixels is the window of the device picture at `window` (device pixels, canvas coordinates
// mapped by toDevice), holding what lies under the plot.
void drawTracePlotOnPixels (const juce::Image::BitmapData& pixels, juce::Rectangle<int> window, const TraceColumns&,
                            juce::Colour, int y, const juce::AffineTransform& toDevice);

// The canvas area a plot can touch, for the row at y.
juce::Rectangle<int> tracePlotArea (int y);

// The part of the plot area whose pixels can differ between two sets of columns, for the
// row at y: the columns that differ and their neighbours, from the highest to the lowest
// point either set draws there. Empty when the columns are the same.
juce::Rectangle<int> tracePlotChange (const TraceColumns& shown, const TraceColumns& next, int y);
