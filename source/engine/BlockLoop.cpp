#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/BlockLoop.cpp"
#include <hwy/foreach_target.h>

#include "BlockLoop.h"
#include "Routing.h"
#include "SineLanes-inl.h"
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
namespace hn = hwy::HWY_NAMESPACE;

// tanh of both channels' values at once, kept in registers (a vector loaded right after
// its lanes were stored one by one would wait for the stores).
HWY_INLINE void tanhOfPair (float (&pair)[2]) noexcept
{
 #if HWY_TARGET == HWY_SCALAR
    const hn::Simd<float, 1, 0> d;
    for (auto& x : pair)
        x = hn::GetLane (hn::Tanh (d, hn::Set (d, x)));
 #else
    const hn::FixedTag<float, 4> d;
    const auto t = hn::Tanh (d, hn::InterleaveLower (d, hn::Set (d, pair[0]), hn::Set (d, pair[1])));
    pair[0] = hn::GetLane (t);
    pair[1] = hn::GetLane (hn::Shuffle2301 (t));
 #endif
}

// What one sample needs that does not depend on the fed-back signal: its controls,
// modulation, line inputs, clock timing and read distances. It is worked out a few
// samples ahead of the loop through the line, so that their valves can run together.
struct SampleAhead
{
    float bias, warmth, tubeMix, trim, width, dryWet, output;   // smoothed
    float dry[2];
    float modNow;
    float drive[2], colour[2], mixOffset[2], gain[2];
    BbdLine::Input input[2];
    float saturated[2];
    float noiseDraw[2];
    BbdLine::Timing timing[2];
    float delays[2][6];   // the single read in [0], or the six taps
    float nearest;        // the shortest read distance, as the read clamps it
};

struct Ahead
{
    Engine& e;
    const Controls& snap;
    const BlockConstants& k;
    const Engine::Block& block;
    AnalysisFeed::Peaks& peaks;
    ModulationBlock mb;
    float offsets[8];   // the six taps' phase offsets, then two zeros to fill a vector
    float maxMs;

    // The taps' waveform values and the fast oscillator's sines at the six offsets; their
    // arguments are formed lane by lane in vectors, and the sines of all of them taken together.
    void tapWaves (const float (&phase)[2], float (&shapes)[2][6]) noexcept
    {
        const auto& modulation = e.modulation;
        const bool sine = isSineShape (mb.shape);
        const hn::CappedTag<double, 8> dd;
        const hn::Rebind<float, decltype (dd)> df;
        const auto angle = hn::Set (df, twoPi);
        HWY_ALIGN float sines[3][8];   // the fast sines, then each channel's
        for (size_t i = 0; i < 8; i += hn::Lanes (dd))
        {
            const auto offset = hn::LoadU (df, offsets + i);
            const auto sinesAt = [&] (decltype (offset) x, float* to)
            {
                hn::Store (hn::DemoteTo (df, hn::Sin (dd, hn::PromoteTo (dd, hn::Mul (angle, x)))), df, to + i);
            };
            sinesAt (hn::Add (hn::Set (df, modulation.fastPhase), offset), sines[0]);
            if (sine)
                for (int ch = 0; ch < 2; ++ch)
                {
                    const auto p = hn::Add (hn::Set (df, phase[ch]), offset);
                    sinesAt (hn::Sub (p, hn::Floor (p)), sines[1 + ch]);
                }
        }
        for (int t = 0; t < 6; ++t)
        {
            mb.tapFastSines[t] = sines[0][t];
            for (int ch = 0; ch < 2; ++ch)
                shapes[ch][t] = sine ? sines[1 + ch][t] : lfoShape (wrapped (phase[ch] + offsets[t]), mb.shape, modulation);
        }
    }

    void run (int i, SampleAhead& q) noexcept
    {
        const float sampleRate = e.sampleRate;
        auto& smoothed = e.smoothed;
        auto& modulation = e.modulation;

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
        q.bias = smoothed.bias;
        q.warmth = smoothed.warmth;
        q.tubeMix = smoothed.tubeMix;
        q.trim = smoothed.trim;
        q.width = smoothed.width;
        q.dryWet = smoothed.dryWet;
        q.output = smoothed.output;

        const float rate = k.freeRate ? 0.1f * e.ratePower (smoothed.modFreq, [] (float x) { return std::pow (300.0f, x); })
                                      : k.syncedRate;
        modulation.advance (rate, snap.fast, sampleRate, e.random);

        e.baseDelayMs = orvo::baseDelayMs (snap.syncTime, smoothed.delayTime, maxMs, k.msPerBeat, e.lawPower);

        q.dry[0] = dryValue (inL);
        q.dry[1] = dryValue (inR);

        mb.cv = std::clamp (cv, -1.0f, 1.0f);
        mb.baseDelayMs = e.baseDelayMs;

        // Both channels' main waveforms and the fast sine; their sines are taken together.
        float shapes[2];
        const bool sine = isSineShape (mb.shape);
        for (int ch = 0; ch < 2; ++ch)
        {
            const float f = wrapped (channelPhase (ch, modulation, snap));
            shapes[ch] = sine ? twoPi * f : lfoShape (f, mb.shape, modulation);
        }
        float fastSine = fastSineArgument (modulation, snap);
        float shapeSines[2] = { shapes[0], shapes[1] };
        sinesOfThree (shapeSines[0], shapeSines[1], fastSine);

        BbdLine::WriteArgs args[2];
        float phase[2];
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto cm = channelModulation (ch, modulation, mb, snap, smoothed, sine ? shapeSines[ch] : shapes[ch], fastSine);
            if (ch == 0)
                modulation.modNow = q.modNow = cm.mod;
            q.mixOffset[ch] = cm.mixOffset;
            q.drive[ch] = cm.drive;
            q.colour[ch] = cm.colour;
            q.gain[ch] = feedbackGain (cm.feedback, cm.drive, snap, smoothed, k.resonanceFactor);
            phase[ch] = cm.phase;

            auto& a = args[ch];
            a.input = q.dry[ch];
            a.feedbackGain = q.gain[ch];
            a.feedbackValue = 0.0f;
            a.delayMs = cm.delayMs;
            a.maxMs = maxMs;
            a.stages = k.stages;
            a.noiseAmount = k.noiseAmount;
            a.inLevel = smoothed.inLevel;
            a.sampleRate = sampleRate;
            q.input[ch] = e.lines[ch].inputStage (a);
            q.saturated[ch] = e.lines[ch].inputTanhArgument();
        }
        tanhOfPair (q.saturated);

        float tapShapes[2][6] {};
        if (k.ensemble && ! mb.cvConnected)
            tapWaves (phase, tapShapes);

        // The clock noise draws, channel 0 first, after the sample-and-hold's.
        for (int ch = 0; ch < 2; ++ch)
            q.noiseDraw[ch] = e.random.next() * k.noiseAmount;

        q.nearest = 1.0e30f;
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& line = e.lines[ch];
            q.timing[ch] = line.clockTiming (args[ch]);
            if (k.ensemble)
                tapDelays (line, tapShapes[ch], mb, smoothed, sampleRate, q.delays[ch]);
            else
                q.delays[ch][0] = line.delaySamples;

            const float longest = (float) ((int) line.store.size() - 2);
            for (int t = 0; t < (k.ensemble ? 6 : 1); ++t)
            {
                const float d = q.delays[ch][t];
                q.nearest = std::min (q.nearest, ! (d >= 1.0f) ? 1.0f : std::min (d, longest));
            }
        }
    }
};

// The line write that depends on the fed-back signal, for both channels.
HWY_INLINE void writeLines (Engine& e, const SampleAhead& q, bool crossReturn) noexcept
{
    const float feedback[2] = { e.lines[0].feedbackSample, e.lines[1].feedbackSample };
    float stored[2];
    for (int ch = 0; ch < 2; ++ch)
        stored[ch] = e.lines[ch].filterStage (q.input[ch], q.saturated[ch], q.gain[ch],
                                              feedback[ch ^ (crossReturn ? 1 : 0)], q.noiseDraw[ch], q.timing[ch]);
    tanhOfPair (stored);
    for (int ch = 0; ch < 2; ++ch)
        e.lines[ch].storeSample (stored[ch]);
}

// Runs the block in groups of up to four samples. Within a group, the reads of every
// sample reach only stored samples older than the group's second write, so all of them
// can be read after the group's first write; then the group's valves run together, and
// each sample's paths, next write, mix and analysis follow in order. A read closer than
// that makes a group of one sample, which runs exactly in the original order.
// Not noexcept: the dispatch table takes plain function types.
static void runSamplesFor (Engine& e, const Controls& snap, const BlockConstants& k,
                    const Engine::Block& block, AnalysisFeed::Peaks& peaks)
{
    const float sampleRate = e.sampleRate;
    auto& lines = e.lines;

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
    for (int ch = 0; ch < 2; ++ch)
    {
        if (k.returnsThroughValve)
            valves[numValves++] = &lines[ch].returnValve;
        if (k.outputsThroughValve)
            valves[numValves++] = &lines[ch].outputValve;
    }
    const int valvesPerChannel = numValves / 2;

    constexpr int maxGroup = meldra::HWY_NAMESPACE::ValveRun::maxSamples;
    SampleAhead queue[maxGroup];
    int queued = 0;   // samples worked out ahead, from queue[0]

    const int n = block.numSamples;
    for (int i = 0; i < n;)
    {
        if (queued == 0)
            ahead.run (i, queue[queued++]);

        int group = 1;
        float nearest = queue[0].nearest;
        while (group < maxGroup && i + group < n)
        {
            if (queued <= group)
                ahead.run (i + group, queue[queued++]);
            const float closer = std::min (nearest, queue[group].nearest);
            if (closer < (float) (group + 2))
                break;
            nearest = closer;
            ++group;
        }

        writeLines (e, queue[0], k.crossReturn);

        meldra::HWY_NAMESPACE::ValveRun run;
        float lineOut[maxGroup][2];
        for (int m = 0; m < group; ++m)
        {
            const auto& q = queue[m];
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& line = lines[ch];
                const int length = (int) line.store.size();
                const int at = line.writeIndex + m < length ? line.writeIndex + m : line.writeIndex + m - length;
                lineOut[m][ch] = k.ensemble ? tapBankAt (line, q.delays[ch], at) : line.readAt (q.delays[ch][0], at);
                for (int v = 0; v < valvesPerChannel; ++v)
                {
                    run.x[m][ch * valvesPerChannel + v] = lineOut[m][ch];
                    run.drive[m][ch * valvesPerChannel + v] = q.drive[ch];
                }
            }
            run.bias[m] = q.bias;
            run.warmth[m] = q.warmth;
            run.tubeMix[m] = q.tubeMix;
            run.trim[m] = q.trim;
        }
        meldra::HWY_NAMESPACE::runValvesOver (valves, numValves, run, group, sampleRate);

        for (int m = 0; m < group; ++m, ++i)
        {
            const auto& q = queue[m];
            if (m > 0)
                writeLines (e, q, k.crossReturn);

            float wet[2];
            for (int ch = 0, call = 0; ch < 2; ++ch)
            {
                const float returned = k.returnsThroughValve ? run.result[m][call++] : lineOut[m][ch];
                const float output = k.outputsThroughValve ? run.result[m][call++] : lineOut[m][ch];
                wet[ch] = tonePaths (lines[ch], returned, output, q.colour[ch], snap, sampleRate);
            }
            if (k.invertRight)
                wet[1] = -wet[1];

            const auto y = stereoOut ({ wet[0], wet[1] }, { q.dry[0], q.dry[1] }, { q.mixOffset[0], q.mixOffset[1] },
                                    q.width, q.dryWet, q.output);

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
            e.analysis.modTrace.push (q.modNow);
        }

        // Samples worked out ahead but not in this group start the next one.
        for (int m = group; m < queued; ++m)
            queue[m - group] = queue[m];
        queued -= group;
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
