#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/BlockLoop.cpp"
#include <hwy/foreach_target.h>

#include "BlockLoop.h"
#include "Routing.h"
#include "ValveLanes-inl.h"

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>

#ifndef ORVO_ENGINE_BLOCK_LOOP_ONCE
#define ORVO_ENGINE_BLOCK_LOOP_ONCE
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

constexpr float twoPi = 6.283185307179586f;

inline float dryValue (float x) noexcept
{
    return std::isfinite (x) ? std::clamp (x, -8.0f, 8.0f) : 0.0f;
}
} // namespace
} // namespace orvo
#endif

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
// Not noexcept: the dispatch table takes plain function types.
namespace hn = hwy::HWY_NAMESPACE;

// tanh of four values at once (the pairs of both channels).
HWY_INLINE void tanhOfFour (float* values) noexcept
{
    const hn::CappedTag<float, 4> d;
    for (size_t i = 0; i < 4; i += hn::Lanes (d))
        hn::Store (hn::Tanh (d, hn::Load (d, values + i)), d, values + i);
}

void runSamplesFor (Engine& e, const Controls& snap, const BlockConstants& k,
                    const Engine::Block& block, AnalysisFeed::Peaks& peaks)
{
    const float sampleRate = e.sampleRate;
    auto& smoothed = e.smoothed;
    auto& modulation = e.modulation;
    auto& lines = e.lines;

    ModulationBlock mb {};
    mb.shape = (int) snap.shape;
    mb.target = (int) snap.target;
    mb.modeDepth = k.modeDepth;
    mb.cvConnected = block.cv != nullptr;

    const float offsets[6] = { snap.offset1, snap.offset2, snap.offset3, snap.offset4, snap.offset5, snap.offset6 };
    const float maxMs = maxDelayMs (snap.effectMode, snap.range);
    mb.maxMs = maxMs;

    for (int i = 0; i < block.numSamples; ++i)
    {
        const float inL = block.inL != nullptr ? block.inL[i] : 0.0f;
        const float inR = block.inR != nullptr ? block.inR[i] : 0.0f;
        peaks.input = peakWith (peakWith (peaks.input, inL), inR);

        float cv = block.cv != nullptr ? block.cv[i] : 0.0f;
        peaks.cv = peakWith (peaks.cv, cv);
        if (! std::isfinite (cv))
            cv = 0.0f;

        if (! e.smoothedReady)
        {
            smoothed = snap;
            e.smoothedReady = true;
        }
        for (auto field : glidingFields)
            smoothed.*field += (snap.*field - smoothed.*field) * k.glide;

        const float rate = k.freeRate ? 0.1f * e.ratePower (smoothed.modFreq, [] (float x) { return std::pow (300.0f, x); })
                                      : k.syncedRate;
        modulation.advance (rate, snap.fast, sampleRate, e.random);

        e.baseDelayMs = orvo::baseDelayMs (snap.syncTime, smoothed.delayTime, maxMs, k.msPerBeat, e.lawPower);

        const float dry[2] = { dryValue (inL), dryValue (inR) };
        const float feedback[2] = { lines[0].feedbackSample, lines[1].feedbackSample };

        mb.cv = std::clamp (cv, -1.0f, 1.0f);
        if (k.ensemble && ! mb.cvConnected)
            for (int t = 0; t < 6; ++t)
                mb.tapFastSines[t] = std::sin (twoPi * (modulation.fastPhase + offsets[t]));
        mb.baseDelayMs = e.baseDelayMs;

        // Both lines are written and read first (channel 0, then channel 1, so the random
        // draws keep their order); their valves then run together, which changes nothing
        // in what each computes: a channel's paths depend only on its own line. The two
        // tanh of each write are taken for both channels at once.
        float lineOut[2] {}, drive[2] {}, colour[2] {}, mixOffset[2] {}, phase[2] {};
        BbdLine::WriteArgs args[2];
        BbdLine::Input input[2];
        HWY_ALIGN float saturated[4] {};
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& line = lines[ch];
            const auto cm = channelModulation (ch, modulation, mb, snap, smoothed);
            if (ch == 0)
                modulation.modNow = cm.mod;
            mixOffset[ch] = cm.mixOffset;
            drive[ch] = cm.drive;
            colour[ch] = cm.colour;
            phase[ch] = cm.phase;

            auto& a = args[ch];
            a.input = dry[ch];
            a.feedbackGain = feedbackGain (cm.feedback, cm.drive, snap, smoothed, k.resonanceFactor);
            a.feedbackValue = feedback[ch ^ (k.crossReturn ? 1 : 0)];
            a.delayMs = cm.delayMs;
            a.maxMs = maxMs;
            a.stages = k.stages;
            a.noiseAmount = k.noiseAmount;
            a.inLevel = smoothed.inLevel;
            a.sampleRate = sampleRate;
            input[ch] = line.inputStage (a);
            saturated[ch] = line.inputTanhArgument();
        }
        tanhOfFour (saturated);
        for (int ch = 0; ch < 2; ++ch)
            saturated[2 + ch] = lines[ch].clockStage (args[ch], input[ch], saturated[ch], e.random);
        tanhOfFour (saturated);
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& line = lines[ch];
            line.storeSample (saturated[2 + ch]);
            lineOut[ch] = k.ensemble ? tapBank (line, phase[ch], modulation, mb, snap, smoothed, sampleRate)
                                     : line.read (line.delaySamples);
        }

        meldra::ValveCall calls[4];
        int numCalls = 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            if (k.returnsThroughValve)
                calls[numCalls++] = { &lines[ch].returnValve, lineOut[ch], drive[ch], 0.0f };
            if (k.outputsThroughValve)
                calls[numCalls++] = { &lines[ch].outputValve, lineOut[ch], drive[ch], 0.0f };
        }
        meldra::HWY_NAMESPACE::runValves (calls, numCalls, smoothed, sampleRate);

        float wet[2] {};
        for (int ch = 0, call = 0; ch < 2; ++ch)
        {
            const float returned = k.returnsThroughValve ? calls[call++].result : lineOut[ch];
            const float output = k.outputsThroughValve ? calls[call++].result : lineOut[ch];
            wet[ch] = tonePaths (lines[ch], returned, output, colour[ch], snap, sampleRate);
        }
        if (k.invertRight)
            wet[1] = -wet[1];

        const auto y = stereoOut ({ wet[0], wet[1] }, { dry[0], dry[1] }, { mixOffset[0], mixOffset[1] }, smoothed);

        e.analysis.accumulate (y.left, y.right, sampleRate);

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

        e.analysis.outputTrace.push (written);
        e.analysis.modTrace.push (modulation.modNow);
    }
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
