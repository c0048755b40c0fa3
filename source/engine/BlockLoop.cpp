#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/BlockLoop.cpp"
#include <hwy/foreach_target.h>

// The block loop: a block in chunks of samples, each chunk through five stages, one file each:
// 1 the states that step sample by sample (Chunk1States-inl.h), 2 the modulation and loop gains
// (Chunk2Modulation-inl.h), 3 the line steps ahead of the loop and the reads' slots
// (Chunk3LineSteps-inl.h), 4 the loop through the lines (Chunk4ThroughLines-inl.h), 5 the mix
// (Chunk5Mix-inl.h); the outputs and the analysis here. Chunk0Lanes-inl.h holds what a chunk
// keeps in lanes.

#include "BlockLoop.h"
#include "Chunk0Lanes-inl.h"
#include "Chunk1States-inl.h"
#include "Chunk2Modulation-inl.h"
#include "Chunk3LineSteps-inl.h"
#include "Chunk4ThroughLines-inl.h"
#include "Chunk5Mix-inl.h"

#include <hwy/highway.h>

#include <algorithm>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Runs the block a chunk at a time: the chunk's samples worked out ahead, the loop
// through the line, then the mix, outputs and analysis.
// Not noexcept: the dispatch table takes plain function types.
static void runSamplesFor (Engine& e, const Controls& snap, const BlockConstants& k,
                    const Engine::Block& block, AnalysisFeed::Peaks& peaks)
{
    const int n = block.numSamples;
    if (n <= 0)
        return;

    const float sampleRate = e.sampleRate;

    Ahead ahead { e, snap, k, block, peaks, {}, {}, maxDelayMs (snap.effectMode, snap.range) };
    ahead.mb.shape = (int) snap.shape;
    ahead.mb.target = (int) snap.target;
    ahead.mb.modeDepth = k.modeDepth;
    ahead.mb.cvConnected = block.cv != nullptr;
    ahead.mb.maxMs = ahead.maxMs;
    const float offsets[6] = { snap.offset1, snap.offset2, snap.offset3, snap.offset4, snap.offset5, snap.offset6 };
    std::copy (offsets, offsets + 6, ahead.offsets);

    meldra::Valve* valves[4];
    int numValves = 0;
    for (auto& line : e.lines)
    {
        if (k.returnsThroughValve)
            valves[numValves++] = &line.returnValve;
        if (k.outputsThroughValve)
            valves[numValves++] = &line.outputValve;
    }

    SampleAhead q[chunkSize] {};   // idle lanes included
    ahead.start();
    auto running = e.analysis.running (sampleRate);
    ahead.running = &running;
    HWY_ALIGN float wet[chunkSize][2] {};
    HWY_ALIGN float outs[2][chunkSize][2] {};   // this chunk's output pairs and the last one's
    for (int from = 0; from < n; from += chunkSize)
    {
        const int count = std::min (chunkSize, n - from);
        auto& out = outs[(from / chunkSize) & 1];
        ahead.run (from, count, q);
        throughLines (e, snap, k, ahead, count, valves, wet);
        mixOut (ahead, k, wet, count, out);

        // Both outputs, or their mono sum; the first is what the scope shows.
        HWY_ALIGN float written[chunkSize], secondOut[chunkSize];
        const hn::ScalableTag<float> d;
        for (size_t m = 0; m < (size_t) count; m += hn::Lanes (d))
        {
            hn::Vec<decltype (d)> left, right;
            hn::LoadInterleaved2 (d, &out[m][0], left, right);
            hn::Store (block.outR == nullptr ? hn::Mul (hn::Add (left, right), hn::Set (d, 0.5f)) : left, d, written + m);
            hn::Store (right, d, secondOut + m);
        }
        if (block.outL != nullptr)
            copyFloats (written, block.outL + from, count);
        peaks.outL = peakOf (written, count, peaks.outL);
        if (block.outR != nullptr)
        {
            copyFloats (secondOut, block.outR + from, count);
            peaks.outR = peakOf (secondOut, count, peaks.outR);
        }
        pushToTrace (e.analysis.outputTrace, written, count);
        pushToTrace (e.analysis.modTrace, ahead.modNow, count);

        ahead.finish (count);
        ahead.lastOut = out;
        ahead.lastCount = count;
    }
    ahead.stepLastOutputs (0, ahead.lastCount);
    e.analysis.keep (running);
}
} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace orvo
{
HWY_EXPORT (runSamplesFor);

void runSamples (Engine& engine, const Controls& snap, const BlockConstants& k,
                 const Engine::Block& block, AnalysisFeed::Peaks& peaks) noexcept
{
    HWY_DYNAMIC_DISPATCH (runSamplesFor) (engine, snap, k, block, peaks);
}
} // namespace orvo
#endif
