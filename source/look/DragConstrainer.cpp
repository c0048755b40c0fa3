#include "DragConstrainer.h"

#include <utility>

DragConstrainer::Grip::Grip (juce::Component& target, DragConstrainer& limits)
    : ResizableCornerComponent (&target, &limits), owner (limits)
{
}

void DragConstrainer::Grip::mouseDrag (const juce::MouseEvent& e)
{
    const juce::ScopedValueSetter<bool> moving (owner.gripMoving, true);
    ResizableCornerComponent::mouseDrag (e);
}

void DragConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                   const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                   bool isStretchingBottom, bool isStretchingRight)
{
    // Only the first check of a move is the grip's: the wrapper's echo of the new size,
    // or the host's answer to it, arrives inside the same move and is taken as given.
    if (! std::exchange (gripMoving, false))
        return;

    ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                             isStretchingBottom, isStretchingRight);
}
