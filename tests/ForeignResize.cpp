/*
 * Opens a short-lived X connection of its own, resizes the given window through it and waits for
 * the server; on platforms outside the list it only returns false.
 */
#include "ForeignResize.h"

#if defined (__linux__) || defined (__FreeBSD__) || defined (__OpenBSD__) || defined (__NetBSD__)
 #include <X11/Xlib.h>

bool resizeFromAnotherClient (unsigned long window, int width, int height)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    XResizeWindow (display, (::Window) window, (unsigned int) width, (unsigned int) height);
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

#else

bool resizeFromAnotherClient (unsigned long, int, int) { return false; }

#endif
