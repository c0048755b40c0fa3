#pragma once

#include "Failure.h"

namespace orvoRender
{
// Writes text to standard output unbuffered; a failed write (a full disk, /dev/full)
// is an I/O failure instead of a lost line.
Failure printToStandardOutput (const juce::String& text);

// Writes text to stderr in one piece, so that lines from several workers and the progress
// bar never interleave; it reaches the terminal also while a QuietStandardError lives.
void writeToStandardError (const juce::String& text);

// One line on stderr, "orvo-render: " and the text.
void printError (const juce::String& text);

// While any of these lives, what the audio libraries print on stderr themselves (the MP3
// decoder's warnings) is dropped: the tool reports every problem in its own one line.
class QuietStandardError
{
public:
    QuietStandardError();
    ~QuietStandardError();

    QuietStandardError (const QuietStandardError&) = delete;
    QuietStandardError& operator= (const QuietStandardError&) = delete;
};
} // namespace orvoRender
