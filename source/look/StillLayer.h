#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Faceplate.h"
#include "ZevLnF.h"

#include <vector>

// The panel's still picture: the faceplate's still layer with the bodies of the knobs on
// it, kept as an image at the resolution the panel is shown at (the transforms above it
// times the display scale) and redrawn only where it changes: all of it when that
// resolution moves, the parts that show the range, the paths or the CV input when those
// change, a knob's body when its accent or place changes. Message thread only.
class StillLayer
{
public:
    // The canvas's children whose still parts the picture carries: the knobs' bodies
    // (ZevLnF::setDialBodyOnPlate) and the captions (ZevLnF::setCaptionOnPlate).
    struct Children
    {
        std::vector<juce::Slider*> dials;
        std::vector<juce::Label*> captions;
    };

    // Draws the still picture of the canvas component into its own paint context.
    void paint (juce::Graphics&, juce::Component& canvas, const FaceplateValues&, const Children&);

    // The live parts (a bit each, by index) that the last paint drew into the picture's
    // pixels as it copied them out (livePartDrawsOnPixels): the caller leaves them out.
    int getPartsOnPicture() const noexcept { return partsOnPicture; }

    // Forgets the picture; the next paint draws it afresh.
    void reset();

    // A part with few looks (livePartLook) that goes out with the picture keeps a look that
    // comes back soon as the finished pixels of its piece, copied out 1:1 when it comes
    // back; a look seen once is only noted. Kept looks go whenever any of the picture is
    // redrawn.
    // How many looks were made into images, and how many were copied out (for tests).
    int getNumLooksMade() const noexcept    { return looksMade; }
    int getNumLooksReused() const noexcept  { return looksReused; }

    // How many times the picture has been drawn, in whole or in part (for tests).
    int getNumRedraws() const noexcept { return redraws; }

private:
    // How canvas coordinates reach the image's pixels: the device scale, then the
    // components from the top-level one down to the canvas, composed as the framework
    // composes them when it paints, so the image's pixels are the window's own.
    struct Mapping
    {
        float deviceScale = 1.0f;
        std::vector<juce::Component*> chain; // below the top-level component, down to the canvas
        juce::AffineTransform toImage;

        void applyTo (juce::Graphics&) const;
        bool sameAs (const Mapping&) const;
    };

    static bool mappingFor (juce::Graphics&, juce::Component&, Mapping&);
    // The areas to redraw; the children's keys found changed are taken as drawn.
    juce::RectangleList<int> staleArea (const juce::Graphics&, juce::Component&, const FaceplateValues&, const Children&);
    static PlateKey keyOf (const Children&, size_t index); // dials, then captions
    static std::vector<PlateKey> keysOf (const Children&);
    juce::Rectangle<int> onImage (juce::Rectangle<int> canvasArea) const;
    void cutIntoPieces();

    // A piece of the picture: its device pixels, and a canvas area that holds them. A piece
    // that is a live part's own goes out with the part drawn into it, through its tile.
    struct Piece
    {
        juce::Rectangle<int> device, canvas;
        int part = -1;
        juce::Image tile;
    };

    juce::Image image;
    Mapping mapping;
    FaceplateValues drawnValues;
    std::vector<PlateKey> drawnChildren; // dials, then captions
    std::vector<Piece> pieces;

    struct KeptLook
    {
        juce::uint64 look;
        juce::Rectangle<int> area;
        juce::Image image; // empty while the look has been seen only once
    };
    std::vector<KeptLook> looks, seen; // most recent first
    static constexpr size_t maxLooks = 64;
    int looksMade = 0, looksReused = 0;
    void copyOut (juce::Graphics&, const juce::Image&, juce::Rectangle<int> device) const;
    int redraws = 0;
    int partsOnPicture = 0;
    LivePixels livePixels;
    void copyOutWithPart (juce::Graphics&, Piece&, const FaceplateValues&);
};

// The still picture drawn straight into a context in canvas coordinates: the faceplate's
// still layer, then each visible dial's body as the dial would draw it, then each
// visible caption as the label would draw it.
void paintStillPicture (juce::Graphics&, const FaceplateValues&, const StillLayer::Children&);

// Draws an image as drawImageTransformed (g, image, transform, false) draws it, copying
// an opaque image's rows straight into the software renderer's target where it can.
void drawOpaque (juce::Graphics&, const juce::Image&, const juce::AffineTransform&);
