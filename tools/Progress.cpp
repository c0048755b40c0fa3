/*
 * Draws a text bar on stderr by rewriting one line. Each update weighs the elapsed time against
 * the fraction done to decide whether to draw, and finish wipes the line, also from the
 * destructor.
 */
#include "Progress.h"

#include "StandardOutput.h"

#include <unistd.h>

namespace orvoRender
{
ProgressBar::ProgressBar (bool shouldShow)
    : enabled (shouldShow), started (juce::Time::getMillisecondCounterHiRes())
{
}

ProgressBar::~ProgressBar()
{
    finish();
}

bool ProgressBar::stderrIsTerminal()
{
    return isatty (STDERR_FILENO) != 0;
}

void ProgressBar::update (double fraction)
{
    if (! enabled || fraction <= 0.0)
        return;

    const double now = juce::Time::getMillisecondCounterHiRes();
    // Elapsed over fraction estimates the total: 0.5 s at 0.1 done gives 5 s, so the bar appears.
    const double elapsed = (now - started) / 1000.0;

    // A quarter second is enough to tell how long the whole render will take.
    if (! shown && (elapsed < 0.25 || elapsed / fraction < 2.0))
        return;
    if (shown && now - lastDrawn < 100.0)
        return;

    constexpr int width = 40;
    const int filled = juce::jlimit (0, width, (int) (fraction * width));
    writeToStandardError ("\r[" + juce::String::repeatedString ("#", filled) + juce::String::repeatedString (".", width - filled)
                          + "] " + juce::String (juce::jlimit (0, 100, (int) (fraction * 100.0))).paddedLeft (' ', 3) + "%");
    shown = true;
    lastDrawn = now;
}

void ProgressBar::finish()
{
    if (! shown)
        return;

    // The bar is 47 columns wide with its brackets and percentage, so 48 spaces cover it.
    writeToStandardError ("\r" + juce::String::repeatedString (" ", 48) + "\r");
    shown = false;
}
} // namespace orvoRender
