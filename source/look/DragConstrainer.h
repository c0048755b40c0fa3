#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Size limits and a fixed aspect ratio that hold for the user's own drags (the corner
// grip's moves) and for hosts that ask what size they may use. A size the host sets is
// taken as it comes, also while the grip is held: the host's window has that size
// whatever the editor would prefer, and a host that does not follow a smaller size puts
// its own back in the middle of the drag (the LV2 wrapper passes it through here, with
// edges that look stretched, so only the grip's own moves can tell the two apart).
class DragConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    // The bottom-right grip: its moves, and nothing they set off, are held to the limits.
    class Grip : public juce::ResizableCornerComponent
    {
    public:
        Grip (juce::Component& target, DragConstrainer& limits);
        void mouseDrag (const juce::MouseEvent&) override;

    private:
        DragConstrainer& owner;
    };

    void resizeStart() override   { dragging = true; }
    void resizeEnd() override     { dragging = false; }
    bool isDragging() const noexcept { return dragging; }

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    bool dragging = false;
    bool gripMoving = false;  // the next check is the grip's own move
};
