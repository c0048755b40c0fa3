#pragma once

#include <juce_core/juce_core.h>

namespace orvoRender
{
// A one-line progress bar on stderr. It stays hidden for short renders: it appears
// only once the work looks like taking about two seconds or more.
class ProgressBar
{
public:
    // enabled: stderr is a terminal and the user did not ask for quiet.
    explicit ProgressBar (bool enabled);
    ~ProgressBar();

    // fraction of the work done, 0 .. 1.
    void update (double fraction);

    // Clears the line.
    void finish();

    // True when stderr is a terminal.
    static bool stderrIsTerminal();

private:
    bool enabled, shown = false;
    double started, lastDrawn = 0.0;
};
} // namespace orvoRender
