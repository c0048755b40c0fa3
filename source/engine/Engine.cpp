#include "Engine.h"

#include "Routing.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

namespace
{
// The 15 controls that glide per sample; the others switch at block boundaries.
constexpr float Controls::* glidingFields[] = {
    &Controls::delayTime, &Controls::feedback, &Controls::overdrive, &Controls::colour,
    &Controls::modFreq, &Controls::cvLevel, &Controls::width, &Controls::bias,
    &Controls::warmth, &Controls::tubeMix, &Controls::trim, &Controls::amount,
    &Controls::inLevel, &Controls::dryWet, &Controls::output
};

// Non-finite samples never enter a peak: one infinity would light a meter for good.
inline float peakWith (float peak, float x) noexcept
{
    const float a = std::abs (x);
    return a > peak && std::isfinite (a) ? a : peak;
}

inline float dryValue (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, -8.0f, 8.0f) : 0.0f;
}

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
    const float beatsPerSecond = tempo / 60.0f;
    const float msPerBeat = 60000.0f / tempo;
    const float syncedRate = std::exp2 (snap.sync - 4.0f) * beatsPerSecond;
    const float modeDepth = isStep (snap.effectMode, 1.0f) ? 3.0f : (isStep (snap.effectMode, 2.0f) ? 4.0f : 1.2f);
    const float resonanceFactor = 1.0f + 0.28f * snap.resonance;
    const float noiseAmount = 0.0002f * snap.imperfection;
    const bool crossReturn = ! isStep (snap.cross, 0.0f);
    const bool ensemble = isStep (snap.effectMode, 2.0f);
    const int stages = ! isStep (snap.range, 0.0f) ? 4096 : 1024;
    const bool returnsThroughValve = returnValveRuns (snap);
    const bool outputsThroughValve = outputValveRuns (snap);
    const float glide = std::min (1.0f, 100.0f / sampleRate);

    ModulationBlock mb {};
    mb.shape = (int) snap.shape;
    mb.target = (int) snap.target;
    mb.modeDepth = modeDepth;
    mb.cvConnected = block.cv != nullptr;

    AnalysisFeed::Peaks peaks;

    for (int i = 0; i < n; ++i)
    {
        const float inL = block.inL != nullptr ? block.inL[i] : 0.0f;
        const float inR = block.inR != nullptr ? block.inR[i] : 0.0f;
        peaks.input = peakWith (peakWith (peaks.input, inL), inR);

        float cv = block.cv != nullptr ? block.cv[i] : 0.0f;
        peaks.cv = peakWith (peaks.cv, cv);
        if (! std::isfinite (cv))
            cv = 0.0f;

        if (! smoothedReady)
        {
            smoothed = snap;
            smoothedReady = true;
        }
        for (auto field : glidingFields)
            smoothed.*field += (snap.*field - smoothed.*field) * glide;

        const float rate = isStep (snap.sync, 0.0f) ? 0.1f * std::pow (300.0f, smoothed.modFreq) : syncedRate;
        modulation.advance (rate, snap.fast, sampleRate, random);

        const float maxMs = maxDelayMs (snap.effectMode, snap.range);
        baseDelayMs = orvo::baseDelayMs (snap.syncTime, smoothed.delayTime, maxMs, msPerBeat);

        const float dry[2] = { dryValue (inL), dryValue (inR) };
        const float feedback[2] = { lines[0].feedbackSample, lines[1].feedbackSample };

        mb.cv = std::clamp (cv, -1.0f, 1.0f);
        mb.maxMs = maxMs;
        mb.baseDelayMs = baseDelayMs;

        float wet[2] {};
        float mixOffset[2] {};

        // Both lines are written and read first (channel 0, then channel 1, so the random
        // draws keep their order); their valves then run together, which changes nothing
        // in what each computes: a channel's paths depend only on its own line.
        float lineOut[2] {}, drive[2] {}, colour[2] {};
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& line = lines[ch];
            const auto cm = channelModulation (ch, modulation, mb, snap, smoothed);
            if (ch == 0)
                modulation.modNow = cm.mod;
            mixOffset[ch] = cm.mixOffset;
            drive[ch] = cm.drive;
            colour[ch] = cm.colour;

            BbdLine::WriteArgs args;
            args.input = dry[ch];
            args.feedbackGain = feedbackGain (cm.feedback, cm.drive, snap, smoothed, resonanceFactor);
            args.feedbackValue = feedback[ch ^ (crossReturn ? 1 : 0)];
            args.delayMs = cm.delayMs;
            args.maxMs = maxMs;
            args.stages = stages;
            args.noiseAmount = noiseAmount;
            args.inLevel = smoothed.inLevel;
            args.sampleRate = sampleRate;
            line.write (args, random);

            lineOut[ch] = ensemble ? tapBank (line, cm.phase, modulation, mb, snap, smoothed, sampleRate)
                                   : line.read (line.delaySamples);
        }

        meldra::ValveCall calls[4];
        int numCalls = 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            if (returnsThroughValve)
                calls[numCalls++] = { &lines[ch].returnValve, lineOut[ch], drive[ch], 0.0f };
            if (outputsThroughValve)
                calls[numCalls++] = { &lines[ch].outputValve, lineOut[ch], drive[ch], 0.0f };
        }
        meldra::runAll (calls, numCalls, smoothed, sampleRate);

        for (int ch = 0, call = 0; ch < 2; ++ch)
        {
            const float returned = returnsThroughValve ? calls[call++].result : lineOut[ch];
            const float output = outputsThroughValve ? calls[call++].result : lineOut[ch];
            wet[ch] = tonePaths (lines[ch], returned, output, colour[ch], snap, sampleRate);

            if (ch == 1 && ensemble && ! isStep (snap.phaseInvert, 0.0f))
                wet[ch] = -wet[ch];
        }

        const auto y = stereoOut ({ wet[0], wet[1] }, { dry[0], dry[1] }, { mixOffset[0], mixOffset[1] }, smoothed);

        analysis.accumulate (y.left, y.right, sampleRate);

        float written = y.left;
        if (block.outR == nullptr)
        {
            written = (y.left + y.right) * 0.5f;
            if (block.outL != nullptr)
                block.outL[i] = written;
            peaks.outL = peakWith (peaks.outL, written);
        }
        else
        {
            if (block.outL != nullptr)
                block.outL[i] = y.left;
            block.outR[i] = y.right;
            peaks.outL = peakWith (peaks.outL, y.left);
            peaks.outR = peakWith (peaks.outR, y.right);
        }

        analysis.outputTrace.push (written);
        analysis.modTrace.push (modulation.modNow);
    }

    analysis.publish (peaks, n, sampleRate, snap.overdrive, snap.tubeMix,
                      valveLevels (lines, snap.tubePath), modulation.modNow, baseDelayMs);
}

} // namespace orvo
