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

    // Forgets the picture; the next paint draws it afresh.
    void reset();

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
    juce::RectangleList<int> staleArea (juce::Component&, const FaceplateValues&, const Children&) const;
    static std::vector<PlateKey> keysOf (const Children&);
    juce::Rectangle<int> onImage (juce::Rectangle<int> canvasArea) const;
    void cutIntoPieces();

    // A piece of the picture: its device pixels, and a canvas area that holds them.
    struct Piece
    {
        juce::Rectangle<int> device, canvas;
    };

    juce::Image image;
    Mapping mapping;
    FaceplateValues drawnValues;
    std::vector<PlateKey> drawnChildren; // dials, then captions
    std::vector<Piece> pieces;
    int redraws = 0;
};

// The still picture drawn straight into a context in canvas coordinates: the faceplate's
// still layer, then each visible dial's body as the dial would draw it, then each
// visible caption as the label would draw it.
void paintStillPicture (juce::Graphics&, const FaceplateValues&, const StillLayer::Children&);
