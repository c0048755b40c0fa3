#include "DragConstrainer.h"

void DragConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                                   const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                                   bool isStretchingBottom, bool isStretchingRight)
{
    if (dragging)
        ComponentBoundsConstrainer::checkBounds (bounds, previousBounds, limits, isStretchingTop, isStretchingLeft,
                                                 isStretchingBottom, isStretchingRight);
}
