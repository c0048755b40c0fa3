/*
 * Sizes the editor window and fits the fixed-size panel into it. The constructor sets limits and
 * aspect ratio, then a first size worked out from the display; size changes reach resized(), which
 * rescales the panel through its transform and leaves its bounds alone.
 */
#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
constexpr int designWidth = OrvoPanel::canvasWidth, designHeight = OrvoPanel::canvasHeight;
}

OrvoAudioProcessorEditor::OrvoAudioProcessorEditor (OrvoAudioProcessor& p)
    : AudioProcessorEditor (p), panel (p)
{
    addAndMakeVisible (panel);
    setResizable (true, true);
    setResizeLimits (designWidth / 2, designHeight / 2, designWidth * 3 / 2, designHeight * 3 / 2);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) designHeight);

    const auto size = firstSize (primaryUserArea());
    setBounds (getX(), getY(), size.getWidth(), size.getHeight());
}

OrvoAudioProcessorEditor::~OrvoAudioProcessorEditor() = default;

std::optional<juce::Rectangle<int>> OrvoAudioProcessorEditor::primaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}

juce::Rectangle<int> OrvoAudioProcessorEditor::firstSize (std::optional<juce::Rectangle<int>> userArea)
{
    double scale = 1.0;

    if (userArea.has_value())
    {
        // 94 pixels stay free for the host's or the wrapper's title and tool bars.
        scale = juce::jmin ((userArea->getHeight() - 94.0) / designHeight, userArea->getWidth() / 1340.0);
        // The tighter direction decides: a 1280 x 800 area gives min (706 / 780, 1280 / 1340) =
        // 0.905, so a 1168 x 706 window. The floor of 0.5 matches the lower resize limit.
        scale = scale < 0.5 ? 0.5 : juce::jmin (scale, 1.0);
    }

    return { juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale) };
}

void OrvoAudioProcessorEditor::resized()
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    const float s = juce::jmin (w / (float) designWidth, h / (float) designHeight);

    // An empty window keeps the previous transform, since a scale of 0 could not be inverted.
    // Spare room is split evenly: 1290 x 900 gives scale 1 and a shift of 60 down.
    if (s > 0.0f)
        panel.setTransform (juce::AffineTransform::scale (s).translated ((w - (float) designWidth * s) * 0.5f,
                                                                         (h - (float) designHeight * s) * 0.5f));
}
