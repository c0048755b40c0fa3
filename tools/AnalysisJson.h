#pragma once

#include "engine/AnalysisFeed.h"

#include <juce_core/juce_core.h>

namespace orvoRender
{
// The published values and both scope traces as JSON:
//   { "published": { "tubeGlow": ..., ..., "cvConnected": false },
//     "outputTrace": [[min, max], ...], "modTrace": [[min, max], ...] }
// Each trace holds its 256 points oldest first, as values in -1 .. 1.
// A value that is not finite is written as null, keeping the text valid JSON.
juce::String analysisJson (const orvo::AnalysisFeed&);
} // namespace orvoRender
