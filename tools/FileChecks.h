#pragma once

#include <juce_core/juce_core.h>

namespace orvoRender
{
// Why a file cannot be read as an input, in a few words ("no such file", "is a folder",
// "permission denied", "is a FIFO, not a regular file"); empty when it can be opened.
juce::String inputProblem (const juce::File&);

// Why a file cannot be written as an output, following symbolic links to the file that
// would be replaced; empty when it can be. Only regular files are replaced.
juce::String outputProblem (const juce::File&);

// True when both name one existing file, whatever the spelling: the same device and inode.
bool sameFile (const juce::File&, const juce::File&);
} // namespace orvoRender
