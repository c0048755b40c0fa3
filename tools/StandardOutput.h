#pragma once

#include "Failure.h"

namespace orvoRender
{
// Writes text to standard output unbuffered; a failed write (a full disk, /dev/full)
// is an I/O failure instead of a lost line.
Failure printToStandardOutput (const juce::String& text);
} // namespace orvoRender
