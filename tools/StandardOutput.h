#pragma once

#include "Failure.h"

#include <mutex>

namespace orvoRender
{
// Writes text to standard output unbuffered; a failed write (a full disk, /dev/full)
// is an I/O failure instead of a lost line.
Failure printToStandardOutput (const juce::String& text);

// Everything the tool prints on stderr holds this lock, so lines from several workers
// and the progress bar never interleave.
std::mutex& standardErrorLock();

// One line on stderr, "orvo-render: " and the text.
void printError (const juce::String& text);

// While one lives, what the audio libraries print on stderr themselves (the MP3 decoder's
// warnings) is dropped: the tool reports every problem in its own one line.
class QuietStandardError
{
public:
    QuietStandardError();
    ~QuietStandardError();

private:
    std::lock_guard<std::mutex> hold;
    int saved = -1;
};
} // namespace orvoRender
