#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Size limits and a fixed aspect ratio that hold for the user's own drags (the corner
// grip, between resizeStart and resizeEnd) and for hosts that ask what size they may
// use; a size the host sets on its own is taken as it comes, since the host's window
// has that size whatever the editor would prefer.
class DragConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void resizeStart() override   { dragging = true; }
    void resizeEnd() override     { dragging = false; }
    bool isDragging() const noexcept { return dragging; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    bool dragging = false;
};
