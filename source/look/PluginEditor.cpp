#include "PluginEditor.h"

#include "processor/PluginProcessor.h"

namespace
{
constexpr int designWidth = OrvoPanel::canvasWidth, designHeight = OrvoPanel::canvasHeight;
constexpr int minimumWidth = designWidth / 2, minimumHeight = designHeight / 2;

// Room the host's or the wrapper's title and tool bars take above the panel.
constexpr double titleRoom = 94.0;

// The canvas scale at which the canvas fits a user area of the screen with room for a
// title bar, in the editor's own pixels (the host scales those by its own factor).
double fittingScale (juce::Rectangle<int> userArea, float hostScale, double widthRoom)
{
    const double s = hostScale > 0.0f ? (double) hostScale : 1.0;
    return juce::jmin ((userArea.getHeight() - titleRoom) / designHeight, userArea.getWidth() / widthRoom) / s;
}

juce::Rectangle<int> canvasAt (double scale)
{
    return { juce::roundToInt (designWidth * scale), juce::roundToInt (designHeight * scale) };
}
} // namespace

OrvoAudioProcessorEditor::OrvoAudioProcessorEditor (OrvoAudioProcessor& p)
    : AudioProcessorEditor (p), panel (p)
{
    addAndMakeVisible (panel);
    grip.setAlwaysOnTop (true);
    addAndMakeVisible (grip);

    // Neither the editor nor the bars around the canvas take the keyboard on a click.
    setWantsKeyboardFocus (false);
    setMouseClickGrabsKeyboardFocus (false);
    addMouseListener (this, true);
    juce::Desktop::getInstance().addFocusChangeListener (this);

    constrainer.setSizeLimits (minimumWidth, minimumHeight, designWidth * 3 / 2, designHeight * 3 / 2);
    constrainer.setFixedAspectRatio ((double) designWidth / (double) designHeight);
    setConstrainer (&constrainer);
    setResizable (true, false);  // the corner grip is the editor's own, above

    fitToScreen();
    setBounds (getX(), getY(), chosenSize.getWidth(), chosenSize.getHeight());
}

OrvoAudioProcessorEditor::~OrvoAudioProcessorEditor()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    removeMouseListener (this);
}

std::optional<juce::Rectangle<int>> OrvoAudioProcessorEditor::primaryUserArea()
{
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;

    return std::nullopt;
}

std::optional<juce::Rectangle<int>> OrvoAudioProcessorEditor::userArea() const
{
    // The host's window: the top-level component the wrapper put on the desktop.
    if (const auto* top = getTopLevelComponent(); top != nullptr && top->isOnDesktop())
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (top->getScreenBounds()))
            return display->userArea;

    return primaryUserArea();
}

juce::Rectangle<int> OrvoAudioProcessorEditor::firstSize (std::optional<juce::Rectangle<int>> userArea, float hostScale)
{
    double scale = 1.0;

    if (userArea.has_value())
    {
        scale = fittingScale (*userArea, hostScale, 1340.0);
        scale = scale < 0.5 ? 0.5 : juce::jmin (scale, 1.0);
    }

    return canvasAt (scale);
}

juce::Rectangle<int> OrvoAudioProcessorEditor::largestSize (std::optional<juce::Rectangle<int>> userArea, float hostScale)
{
    const double scale = userArea.has_value() ? juce::jlimit (0.5, 1.5, fittingScale (*userArea, hostScale, designWidth)) : 1.5;
    return canvasAt (scale);
}

void OrvoAudioProcessorEditor::fitToScreen()
{
    const auto area = userArea();
    const auto largest = largestSize (area, hostScale);
    constrainer.setSizeLimits (minimumWidth, minimumHeight, largest.getWidth(), largest.getHeight());

    if (sizedElsewhere)
        return;

    chosenSize = firstSize (area, hostScale);
    if (getWidth() != 0 || getHeight() != 0)
        setSize (chosenSize.getWidth(), chosenSize.getHeight());
}

void OrvoAudioProcessorEditor::setScaleFactor (float newScale)
{
    AudioProcessorEditor::setScaleFactor (newScale);
    hostScale = newScale;
    fitToScreen();

    // The VST3 wrapper sets the size it had before right after this call; the size for
    // the new scale is chosen again once it has.
    rescaling = true;
    juce::MessageManager::callAsync ([self = juce::Component::SafePointer<OrvoAudioProcessorEditor> (this)]
    {
        if (self != nullptr)
        {
            self->rescaling = false;
            self->fitToScreen();
        }
    });
}

void OrvoAudioProcessorEditor::parentHierarchyChanged()
{
    // Now on the host's window, whose screen may not be the primary one.
    fitToScreen();
}

void OrvoAudioProcessorEditor::resized()
{
    if (getWidth() != chosenSize.getWidth() || getHeight() != chosenSize.getHeight())
        sizedElsewhere = sizedElsewhere || constrainer.isDragging() || ! rescaling;

    const auto* peer = getPeer();
    constexpr int gripSize = 18;
    grip.setVisible (peer == nullptr || ! (peer->isFullScreen() || peer->isKioskMode()));
    grip.setBounds (getLocalBounds().removeFromRight (gripSize).removeFromBottom (gripSize));

    const auto w = (float) getWidth(), h = (float) getHeight();
    const float s = juce::jmin (w / (float) designWidth, h / (float) designHeight);

    if (s > 0.0f)
        panel.setTransform (juce::AffineTransform::scale (s).translated ((w - (float) designWidth * s) * 0.5f,
                                                                         (h - (float) designHeight * s) * 0.5f));
}

bool OrvoAudioProcessorEditor::isEditingText() const
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && isParentOf (focused) && dynamic_cast<juce::TextEditor*> (focused) != nullptr;
}

void OrvoAudioProcessorEditor::keepKeyboardWithHost()
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent(); focused != nullptr && isParentOf (focused))
        focused->giveAwayKeyboardFocus();

    hostKeyboard.giveBack (*this);
}

void OrvoAudioProcessorEditor::mouseEnter (const juce::MouseEvent&)
{
    hostKeyboard.noteHolder (*this);
}

void OrvoAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    // The framework's window took the X focus for this press. A press inside the value
    // box being edited keeps it; any other press ends the edit and hands the keyboard back.
    if (isEditingText())
    {
        auto* editing = juce::Component::getCurrentlyFocusedComponent();
        if (editing == e.originalComponent || editing->isParentOf (e.originalComponent))
            return;
    }

    keepKeyboardWithHost();
}

void OrvoAudioProcessorEditor::globalFocusChanged (juce::Component* focused)
{
    // An edit has ended (the box gave its focus away or went), or a click focused
    // something that needs no keys.
    if (focused == nullptr || (isParentOf (focused) && ! isEditingText()))
        keepKeyboardWithHost();
}
