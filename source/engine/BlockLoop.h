#pragma once

#include "AnalysisFeed.h"
#include "Engine.h"

namespace orvo
{

// What stays fixed for one block, worked out once before the per-sample loop.
struct BlockConstants
{
    float msPerBeat;
    float syncedRate;
    float modeDepth;
    float resonanceFactor;
    float noiseAmount;
    float glide;
    int stages;
    bool crossReturn, ensemble, freeRate, invertRight;
    bool returnsThroughValve, outputsThroughValve;
};

// The per-sample loop of one block, compiled for every SIMD target and chosen for
// this machine once per call.
void runSamples (Engine& engine, const Controls& snap, const BlockConstants& k,
                 const Engine::Block& block, AnalysisFeed::Peaks& peaks) noexcept;

} // namespace orvo
