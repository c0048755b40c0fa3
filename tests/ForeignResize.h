#pragma once

// Sets the size of an X window from an X client of its own, as a host sets the size of
// the plug-in's window it embeds; waits until the server has done it. False when there
// is no display.
bool resizeFromAnotherClient (unsigned long window, int width, int height);
