#pragma once

#include <juce_graphics/juce_graphics.h>

#include "Scope.h"

#include <memory>
#include <optional>

class OrvoAudioProcessor;

// Everything the faceplate shows that can change while the panel is open, read with one
// atomic load per value (values from two blocks may mix).
struct FaceplateValues
{
    bool cvConnected = false, longRange = false;
    float tubeGlow = 0.0f, modValue = 0.0f, outLevel = 0.0f;
    float peaks[4] {};  // input, CV, left out, right out
    float correlation = 0.0f, sideAmount = 0.0f, delayMs = 0.0f;
    float tubePath = 0.0f, filterPath = 0.0f;
    TraceColumns outputColumns {}, modColumns {};

    // longRange is the range button's toggle state.
    static FaceplateValues read (const OrvoAudioProcessor&, bool longRange);
};

// Paints the faceplate behind the panel's controls, in canvas coordinates: plates,
// valve, lamps, level bar, scopes, signal-flow lines and readouts. Every live value is
// one atomic load of the processor's published values or raw parameters; nothing is cached.
// longRange is the range button's toggle state.
void paintFaceplate (juce::Graphics&, const OrvoAudioProcessor&, bool longRange);
void paintFaceplate (juce::Graphics&, const FaceplateValues&);

// The same picture in two layers. The still layer holds everything that changes only
// with the range button, the path settings and the CV input (the parts of the picture
// that faceplateStillChanges names); the live layer, drawn over it, holds the rest.
// Still then live gives paintFaceplate's pixels, within a level per channel where the
// live layer takes cheaper ways to the same shapes: no live part overlaps a later still one.
void paintFaceplateStill (juce::Graphics&, const FaceplateValues&);
// Parts whose bit is set in leaveOut (1 << part) are not drawn: they went out with the picture.
void paintFaceplateLive (juce::Graphics&, const FaceplateValues&, int leaveOut = 0);

// The live layer part by part, in drawing order: glow, modulation lamp, the four level
// lamps, the two scope plots, the level bar and the two readout lines. A part's canvas
// area covers every pixel the part draws (faceplateChanges names the smaller areas
// whose pixels can change).
constexpr int numLiveParts = 11;
juce::Rectangle<int> livePartArea (int part);
void paintLivePart (juce::Graphics&, const FaceplateValues&, int part);

// The parts that can also be drawn straight onto device pixels, with the same pixels as
// paintLivePart through toDevice (canvas to device pixels): the glow and the two scope
// plots. pixels is the window of the device picture at `window`, holding what lies under
// the part. A LivePixels keeps what that drawing reuses between frames (the glow's shapes
// for the last window and mapping); one for each picture. Message thread only.
bool livePartDrawsOnPixels (int part);

class LivePixels
{
public:
    LivePixels();
    ~LivePixels();

    void paint (const juce::Image::BitmapData& pixels, juce::Rectangle<int> window, const FaceplateValues&,
                int part, const juce::AffineTransform& toDevice);

private:
    struct Kept;
    std::unique_ptr<Kept> kept;
};

// For a part whose pixels depend only on a few 8-bit colours: a key that differs whenever
// its pixels do (the glow: its halo and filament colours). Empty for the other parts.
std::optional<juce::uint64> livePartLook (const FaceplateValues&, int part);

// Canvas areas whose pixels differ between two sets of values: the live parts whose
// drawn colour, width, text or columns differ, and the still parts whose text differs.
juce::RectangleList<int> faceplateChanges (const FaceplateValues& shown, const FaceplateValues& next);

// The still layer's areas that differ between two sets of values.
juce::RectangleList<int> faceplateStillChanges (const FaceplateValues& shown, const FaceplateValues& next);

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
