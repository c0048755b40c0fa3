#include "Engine.h"

#include "BlockLoop.h"
#include "Routing.h"
#include "Step.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

namespace
{
float valveLevels (const BbdLine (&lines)[2], float tubePath) noexcept
{
    float levels = 0.0f;
    for (auto& line : lines)
    {
        if (! isStep (tubePath, 2.0f)) levels += line.outputValve.level;
        if (! isStep (tubePath, 1.0f)) levels += line.returnValve.level;
    }
    return levels;
}
} // namespace

void Engine::prepare (float newSampleRate)
{
    // Every coefficient divides by the rate: a host that announces none gets the default.
    if (! (newSampleRate > 0.0f && std::isfinite (newSampleRate)))
        newSampleRate = 48000.0f;

    analysis.prepare (newSampleRate);
    for (auto& line : lines)
        line.prepare (newSampleRate);
    modulation = Modulation {};
    baseDelayMs = 0.0f;
    random = Random {};
    smoothed = defaultControls();
    smoothedReady = false;
    sampleRate = newSampleRate;
}

void Engine::process (const Controls& snap, float tempo, const Block& block) noexcept
{
    const int n = std::max (0, block.numSamples);

    analysis.published.cvConnected.store (block.cv != nullptr);

    if (! isPrepared())
    {
        // Before the first prepare the lines have no store: output silence.
        for (auto* out : { block.outL, block.outR })
            if (out != nullptr)
                std::fill (out, out + n, 0.0f);
        return;
    }

    // A tempo that is not a number would stick in the oscillator phase for good:
    // treat it as no tempo at all.
    tempo = std::isnan (tempo) ? 120.0f : std::clamp (tempo, 1.0f, 999.0f);

    // Per-block constants.
    BlockConstants k {};
    const float beatsPerSecond = tempo / 60.0f;
    k.msPerBeat = 60000.0f / tempo;
    k.syncedRate = std::exp2 (snap.sync - 4.0f) * beatsPerSecond;
    k.freeRate = isStep (snap.sync, 0.0f);
    k.modeDepth = isStep (snap.effectMode, 1.0f) ? 3.0f : (isStep (snap.effectMode, 2.0f) ? 4.0f : 1.2f);
    k.resonanceFactor = 1.0f + 0.28f * snap.resonance;
    k.noiseAmount = 0.0002f * snap.imperfection;
    k.crossReturn = ! isStep (snap.cross, 0.0f);
    k.ensemble = isStep (snap.effectMode, 2.0f);
    k.invertRight = k.ensemble && ! isStep (snap.phaseInvert, 0.0f);
    k.stages = ! isStep (snap.range, 0.0f) ? 4096 : 1024;
    k.returnsThroughValve = returnValveRuns (snap);
    k.outputsThroughValve = outputValveRuns (snap);
    k.glide = std::min (1.0f, 100.0f / sampleRate);

    AnalysisFeed::Peaks peaks;
    runSamples (*this, snap, k, block, peaks);

    analysis.publish (peaks, n, sampleRate, snap.overdrive, snap.tubeMix,
                      valveLevels (lines, snap.tubePath), modulation.modNow, baseDelayMs);
}

} // namespace orvo
