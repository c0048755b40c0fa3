#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orvoRender
{
// How many of the sample frames a FLAC file's stream info promises its audio lacks.
struct Shortfall
{
    juce::int64 missing = 0;
    juce::int64 total = 0;
    bool atLeast = false;   // only a lower bound: unknown bytes follow what looks like the last frame
};

// Found from the file's tail alone: the last frame present, checked by its CRCs, against
// the stream's total. Nothing when the file is whole, is not FLAC, gives no total, or its
// end cannot be told apart from other data (a file is never refused on a guess).
std::optional<Shortfall> flacShortfall (const juce::File&);
} // namespace orvoRender
