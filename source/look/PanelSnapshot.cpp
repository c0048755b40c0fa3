/*
 * Renders a short-lived editor off screen and, for the file version, encodes the picture as PNG
 * into a temporary file that then replaces the target.
 */
#include "PanelSnapshot.h"

#include "look/PluginEditor.h"
#include "processor/PluginProcessor.h"

juce::Image snapshotPanel (OrvoAudioProcessor& processor, float scale, bool layered)
{
    OrvoAudioProcessorEditor editor (processor);
    // Overrides the display-dependent first size, so the panel sits at scale 1 and the picture's
    // size follows from scale alone.
    editor.setSize (OrvoPanel::canvasWidth, OrvoPanel::canvasHeight);
    editor.getPanel().setLayeredDrawing (layered);
    editor.getPanel().timerCallback(); // tabs and range button as the parameters stand

    return editor.createComponentSnapshot (editor.getLocalBounds(), true, scale);
}

bool writePanelPng (OrvoAudioProcessor& processor, const juce::File& file, float scale)
{
    // Negated so that NaN is refused along with zero and negative scales.
    if (! (scale > 0.0f))
        return false;

    const auto image = snapshotPanel (processor, scale);
    if (! image.isValid())
        return false;

    // Through a temporary file, so a failed write leaves an existing picture alone.
    juce::TemporaryFile temp (file);
    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! juce::PNGImageFormat().writeImageToStream (image, out))
            return false;

        // Pushes buffered bytes out first, so that a late write error shows in the status.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    return temp.overwriteTargetFileWithTemporary();
}
