#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The host's hold on the keyboard. The framework's X11 window takes the input focus on
// every mouse press; a plug-in window that keeps it takes the host's shortcuts with it
// (Space, Ctrl+S). This remembers which window held the keyboard before the pointer came
// in and hands the focus back to it (or to the host's top-level window) on request.
// Does nothing off X11. Message thread only.
class HostKeyboard
{
public:
    HostKeyboard();
    ~HostKeyboard();

    // Remembers the window that holds the keyboard now, unless it is `own` or inside it.
    void noteHolder (juce::Component& own);

    // When `own`'s window (or one inside it) holds the keyboard, gives it to the window
    // remembered last, or else to the top-level window that contains `own`.
    void giveBack (juce::Component& own);

    // The X window holding the keyboard now (0 when there is none or no X display).
    unsigned long focusedWindow() const;

private:
    struct Connection;
    std::unique_ptr<Connection> x;
    unsigned long holder = 0;

    JUCE_DECLARE_NON_COPYABLE (HostKeyboard)
};
