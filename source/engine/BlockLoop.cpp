#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/BlockLoop.cpp"
#include <hwy/foreach_target.h>

#include "BlockLoop.h"
#include "Routing.h"
#include "SineLanes-inl.h"
#include "TapLanes-inl.h"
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
constexpr int numGliding = 15;
constexpr int glideLanes = 16;   // one vector on the widest target
enum Glided { gDelayTime, gFeedback, gOverdrive, gColour, gModFreq, gCvLevel, gWidth, gBias,
              gWarmth, gTubeMix, gTrim, gAmount, gInLevel, gDryWet, gOutput };
static_assert (sizeof (glidingFields) / sizeof (glidingFields[0]) == numGliding, "one lane per gliding control");

// Samples worked out ahead at once.
constexpr int chunkSize = 32;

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

// values: an aligned array; the first count of them (rounded up to whole vectors, which
// the array must hold) are replaced by their tanh. Lane by lane as tanhOfPair.
HWY_INLINE void tanhOf (float* values, int count) noexcept
{
    const hn::ScalableTag<float> d;
    for (size_t i = 0; i < (size_t) count; i += hn::Lanes (d))
        hn::Store (hn::Tanh (d, hn::Load (d, values + i)), d, values + i);
}

// What one sample needs that does not depend on the fed-back signal: its controls,
// modulation, line inputs, clock timing and read distances.
struct SampleAhead
{
    float glided[glideLanes];   // the gliding controls after this sample's step, in glidingFields order
    float dry[2];
    float cv;                   // limited to -1 .. +1
    float lfoPhase, fastPhase, shValue, shPrevious;   // the oscillators after this sample's step
    float baseDelayMs;
    float modNow;
    float drive[2], colour[2], mixOffset[2], gain[2];
    float phase[2], delayMs[2];
    BbdLine::Input input[2];
    float saturated[2];
    float noiseDraw[2];
    BbdLine::Timing timing[2];
    float tapFastSines[6], tapShapes[2][6];
    float delays[2][6];   // the single read in [0], or the six taps
    float nearest;        // the shortest read distance, as the read clamps it

    float get (Glided field) const noexcept   { return glided[field]; }
};

// Works out a chunk of samples ahead of the loop through the line, stage by stage: each
// stage is a loop over the chunk, so that samples overlap in the processor and their
// transcendental functions go in vector lanes. Only the stages with state (glides, phases,
// envelopes, random draws, clock) run sample by sample, each in the original order.
struct Ahead
{
    Engine& e;
    const Controls& snap;
    const BlockConstants& k;
    const Engine::Block& block;
    AnalysisFeed::Peaks& peaks;
    ModulationBlock mb;
    float offsets[6];
    float maxMs;

    HWY_ALIGN float glideNow[glideLanes] {}, glideTarget[glideLanes] {};
    HWY_ALIGN float sines[3][chunkSize] {};   // both channels' main waveforms, the fast sine
    HWY_ALIGN float tapSines[chunkSize][3][6] {};   // per sample: the fast sines, then each channel's
    HWY_ALIGN float saturated[chunkSize][2] {};

    void start() noexcept
    {
        if (! e.smoothedReady)
        {
            e.smoothed = snap;
            e.smoothedReady = true;
        }
        for (int j = 0; j < numGliding; ++j)
        {
            glideNow[j] = e.smoothed.*glidingFields[j];
            glideTarget[j] = snap.*glidingFields[j];
        }
    }

    void finish (const SampleAhead& last) noexcept
    {
        for (int j = 0; j < numGliding; ++j)
            e.smoothed.*glidingFields[j] = glideNow[j];
        e.modulation.modNow = last.modNow;
        e.baseDelayMs = last.baseDelayMs;
    }

    static Modulation oscillatorsOf (const SampleAhead& s) noexcept
    {
        Modulation m;
        m.lfoPhase = s.lfoPhase;
        m.fastPhase = s.fastPhase;
        m.shValue = s.shValue;
        m.shPrevious = s.shPrevious;
        return m;
    }

    Controls smoothedOf (const SampleAhead& s) const noexcept
    {
        Controls c = e.smoothed;
        for (int j = 0; j < numGliding; ++j)
            c.*glidingFields[j] = s.glided[j];
        return c;
    }

    // Inputs, glides, oscillators, the input overload stage and the random draws, in order.
    void stepStates (int from, int count, SampleAhead* q) noexcept
    {
        const hn::CappedTag<float, glideLanes> d;
        const auto glide = hn::Set (d, k.glide);
        const float sampleRate = e.sampleRate;
        auto& modulation = e.modulation;
        for (int m = 0; m < count; ++m)
        {
            const int i = from + m;
            auto& s = q[m];
            const float inL = block.inL != nullptr ? block.inL[i] : 0.0f;
            const float inR = block.inR != nullptr ? block.inR[i] : 0.0f;
            peaks.input = peakWith (peakWith (peaks.input, inL), inR);

            float cv = block.cv != nullptr ? block.cv[i] : 0.0f;
            peaks.cv = peakWith (peaks.cv, cv);
            if (! std::isfinite (cv))
                cv = 0.0f;
            s.cv = std::clamp (cv, -1.0f, 1.0f);

            for (size_t j = 0; j < (size_t) glideLanes; j += hn::Lanes (d))
            {
                auto v = hn::Load (d, glideNow + j);
                v = hn::Add (v, hn::Mul (hn::Sub (hn::Load (d, glideTarget + j), v), glide));
                hn::Store (v, d, glideNow + j);
                hn::StoreU (v, d, s.glided + j);
            }

            const float rate = k.freeRate ? 0.1f * e.ratePower (glideNow[gModFreq], [] (float x) { return std::pow (300.0f, x); })
                                          : k.syncedRate;
            modulation.advance (rate, snap.fast, sampleRate, e.random);
            s.lfoPhase = modulation.lfoPhase;
            s.fastPhase = modulation.fastPhase;
            s.shValue = modulation.shValue;
            s.shPrevious = modulation.shPrevious;

            s.dry[0] = dryValue (inL);
            s.dry[1] = dryValue (inR);
            for (int ch = 0; ch < 2; ++ch)
            {
                BbdLine::WriteArgs a {};
                a.input = s.dry[ch];
                a.inLevel = glideNow[gInLevel];
                a.sampleRate = sampleRate;
                s.input[ch] = e.lines[ch].inputStage (a);
                saturated[m][ch] = e.lines[ch].inputTanhArgument();
            }

            // The clock noise draws, channel 0 first, after the sample-and-hold's.
            for (int ch = 0; ch < 2; ++ch)
                s.noiseDraw[ch] = e.random.next() * k.noiseAmount;
        }
    }

    // The base delay and both channels' modulation; the sines of a stage taken together.
    void modulate (int count, SampleAhead* q) noexcept
    {
        const bool sine = isSineShape (mb.shape);
        for (int m = 0; m < count; ++m)
        {
            auto& s = q[m];
            s.baseDelayMs = orvo::baseDelayMs (snap.syncTime, s.get (gDelayTime), maxMs, k.msPerBeat, e.lawPower);
            const auto at = oscillatorsOf (s);
            for (int ch = 0; ch < 2; ++ch)
            {
                const float f = wrapped (channelPhase (ch, at, snap));
                sines[ch][m] = sine ? twoPi * f : lfoShape (f, mb.shape, at);
            }
            sines[2][m] = fastSineArgument (at, snap);
        }
        for (int row = sine ? 0 : 2; row < 3; ++row)
            sinesOf (sines[row], count);

        for (int m = 0; m < count; ++m)
        {
            auto& s = q[m];
            const auto at = oscillatorsOf (s);
            const auto smoothed = smoothedOf (s);
            auto b = mb;
            b.baseDelayMs = s.baseDelayMs;
            b.cv = s.cv;
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto cm = channelModulation (ch, at, b, snap, smoothed, sines[ch][m], sines[2][m]);
                if (ch == 0)
                    s.modNow = cm.mod;
                s.mixOffset[ch] = cm.mixOffset;
                s.drive[ch] = cm.drive;
                s.colour[ch] = cm.colour;
                s.gain[ch] = feedbackGain (cm.feedback, cm.drive, snap, smoothed, k.resonanceFactor);
                s.phase[ch] = cm.phase;
                s.delayMs[ch] = cm.delayMs;
            }
        }

        tanhOf (&saturated[0][0], 2 * count);
        for (int m = 0; m < count; ++m)
            for (int ch = 0; ch < 2; ++ch)
                q[m].saturated[ch] = saturated[m][ch];

        if (k.ensemble && ! mb.cvConnected)
            tapWaves (count, q);
    }

    // "Ensemble": the taps' waveform values and the fast oscillator's sines at the six offsets.
    void tapWaves (int count, SampleAhead* q) noexcept
    {
        const bool sine = isSineShape (mb.shape);
        for (int m = 0; m < count; ++m)
        {
            auto& s = q[m];
            const auto at = oscillatorsOf (s);
            for (int t = 0; t < 6; ++t)
            {
                tapSines[m][0][t] = twoPi * (s.fastPhase + offsets[t]);
                for (int ch = 0; ch < 2; ++ch)
                {
                    const float f = wrapped (s.phase[ch] + offsets[t]);
                    tapSines[m][1 + ch][t] = twoPi * f;
                    s.tapShapes[ch][t] = sine ? 0.0f : lfoShape (f, mb.shape, at);
                }
            }
        }
        sinesOf (&tapSines[0][0][0], 18 * count);
        for (int m = 0; m < count; ++m)
        {
            auto& s = q[m];
            for (int t = 0; t < 6; ++t)
            {
                s.tapFastSines[t] = tapSines[m][0][t];
                if (sine)
                    for (int ch = 0; ch < 2; ++ch)
                        s.tapShapes[ch][t] = tapSines[m][1 + ch][t];
            }
        }
    }

    // The delay glides and bucket clocks, in order, and the read distances.
    void clock (int count, SampleAhead* q) noexcept
    {
        const float sampleRate = e.sampleRate;
        for (int m = 0; m < count; ++m)
        {
            auto& s = q[m];
            auto b = mb;
            b.cv = s.cv;
            std::copy (s.tapFastSines, s.tapFastSines + 6, b.tapFastSines);
            s.nearest = 1.0e30f;
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& line = e.lines[ch];
                BbdLine::WriteArgs a {};
                a.delayMs = s.delayMs[ch];
                a.maxMs = maxMs;
                a.stages = k.stages;
                a.sampleRate = sampleRate;
                s.timing[ch] = line.clockTiming (a);
                if (k.ensemble)
                    tapDelays (line, s.tapShapes[ch], b, s.get (gCvLevel), sampleRate, s.delays[ch]);
                else
                    s.delays[ch][0] = line.delaySamples;

                const float longest = (float) ((int) line.store.size() - 2);
                for (int t = 0; t < (k.ensemble ? 6 : 1); ++t)
                {
                    const float dist = s.delays[ch][t];
                    s.nearest = std::min (s.nearest, ! (dist >= 1.0f) ? 1.0f : std::min (dist, longest));
                }
            }
        }
    }

    void run (int from, int count, SampleAhead* q) noexcept
    {
        stepStates (from, count, q);
        modulate (count, q);
        clock (count, q);
    }
};

// The part of a line write that depends on the fed-back signal, for both channels: the
// stored samples' tanh arguments.
HWY_INLINE void filterLines (Engine& e, const SampleAhead& q, bool crossReturn, float (&stored)[2]) noexcept
{
    const float feedback[2] = { e.lines[0].feedbackSample, e.lines[1].feedbackSample };
    for (int ch = 0; ch < 2; ++ch)
        stored[ch] = e.lines[ch].filterStage (q.input[ch], q.saturated[ch], q.gain[ch],
                                              feedback[ch ^ (crossReturn ? 1 : 0)], q.noiseDraw[ch], q.timing[ch]);
}

// The loop through the line for a chunk worked out ahead, in groups of up to maxGroup
// samples. Within a group, the reads of every sample reach only stored samples older than
// the group's second write, so all of them can be read after the group's first write; then
// the group's valves run together, and each sample's tone filter and the next sample's
// filter stage follow in order; the tanh of those writes is taken together and they are
// stored before the next group reads. A read closer than that makes a group of one sample,
// which runs exactly in the original order. Gives each sample's wet pair.
HWY_INLINE void throughLines (Engine& e, const Controls& snap, const BlockConstants& k, const SampleAhead* q,
                              int count, meldra::Valve* const* valves, int numValves, float (*wet)[2]) noexcept
{
    constexpr int maxGroup = meldra::HWY_NAMESPACE::ValveRun::maxSamples;
    const float sampleRate = e.sampleRate;
    auto& lines = e.lines;
    const int valvesPerChannel = numValves / 2;

    bool firstWritten = false;   // whether the group's first write was stored with the last group's
    for (int first = 0; first < count;)
    {
        int group = 1;
        float nearest = q[first].nearest;
        while (group < maxGroup && first + group < count)
        {
            const float closer = std::min (nearest, q[first + group].nearest);
            if (closer < (float) (group + 2))
                break;
            nearest = closer;
            ++group;
        }

        if (! firstWritten)
        {
            float stored[2];
            filterLines (e, q[first], k.crossReturn, stored);
            tanhOfPair (stored);
            for (int ch = 0; ch < 2; ++ch)
                lines[ch].storeSample (stored[ch]);
        }

        meldra::HWY_NAMESPACE::ValveRun run;
        float lineOut[maxGroup][2];
        for (int m = 0; m < group; ++m)
        {
            const auto& s = q[first + m];
            for (int ch = 0; ch < 2; ++ch)
            {
                auto& line = lines[ch];
                const int length = (int) line.store.size();
                const int at = line.writeIndex + m < length ? line.writeIndex + m : line.writeIndex + m - length;
                lineOut[m][ch] = k.ensemble ? tapBankLanesAt (line, s.delays[ch], at) : line.readAt (s.delays[ch][0], at);
                for (int v = 0; v < valvesPerChannel; ++v)
                {
                    run.x[m][ch * valvesPerChannel + v] = lineOut[m][ch];
                    run.drive[m][ch * valvesPerChannel + v] = s.drive[ch];
                }
            }
            run.bias[m] = s.get (gBias);
            run.warmth[m] = s.get (gWarmth);
            run.tubeMix[m] = s.get (gTubeMix);
            run.trim[m] = s.get (gTrim);
        }
        meldra::HWY_NAMESPACE::runValvesOver (valves, numValves, run, group, sampleRate);

        // Each sample's tone filter sets the feedback that the next sample's write takes.
        HWY_ALIGN float stored[maxGroup][2] {};
        int writes = 0;
        for (int m = 0; m < group; ++m)
        {
            const auto& s = q[first + m];
            for (int ch = 0, call = 0; ch < 2; ++ch)
            {
                const float returned = k.returnsThroughValve ? run.result[m][call++] : lineOut[m][ch];
                const float output = k.outputsThroughValve ? run.result[m][call++] : lineOut[m][ch];
                wet[first + m][ch] = tonePaths (lines[ch], returned, output, s.colour[ch], snap, sampleRate);
            }
            if (first + m + 1 < count)
                filterLines (e, q[first + m + 1], k.crossReturn, stored[writes++]);
        }
        tanhOf (&stored[0][0], 2 * writes);
        for (int w = 0; w < writes; ++w)
            for (int ch = 0; ch < 2; ++ch)
                lines[ch].storeSample (stored[w][ch]);

        firstWritten = writes == group;
        first += group;
    }
}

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
    ahead.start();

    meldra::Valve* valves[4];
    int numValves = 0;
    for (auto& line : e.lines)
    {
        if (k.returnsThroughValve)
            valves[numValves++] = &line.returnValve;
        if (k.outputsThroughValve)
            valves[numValves++] = &line.outputValve;
    }

    SampleAhead q[chunkSize];
    float wet[chunkSize][2];
    float out[chunkSize][2];
    for (int from = 0; from < n; from += chunkSize)
    {
        const int count = std::min (chunkSize, n - from);
        ahead.run (from, count, q);
        throughLines (e, snap, k, q, count, valves, numValves, wet);

        for (int m = 0; m < count; ++m)
        {
            const auto& s = q[m];
            float right = wet[m][1];
            if (k.invertRight)
                right = -right;
            const auto y = stereoOut ({ wet[m][0], right }, { s.dry[0], s.dry[1] }, { s.mixOffset[0], s.mixOffset[1] },
                                      s.get (gWidth), s.get (gDryWet), s.get (gOutput));
            out[m][0] = y.left;
            out[m][1] = y.right;
        }

        for (int m = 0; m < count; ++m)
        {
            const int i = from + m;
            const float left = out[m][0], right = out[m][1];
            e.analysis.accumulate (left, right, sampleRate);

            float written = left;
            if (block.outR == nullptr)
            {
                written = (left + right) * 0.5f;
                if (block.outL != nullptr)
                    block.outL[i] = written;
                peaks.outL = peakWith (peaks.outL, written);
            }
            else
            {
                if (block.outL != nullptr)
                    block.outL[i] = left;
                block.outR[i] = right;
                peaks.outL = peakWith (peaks.outL, left);
                peaks.outR = peakWith (peaks.outR, right);
            }

            e.analysis.outputTrace.push (written);
            e.analysis.modTrace.push (q[m].modNow);
        }

        ahead.finish (q[count - 1]);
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
