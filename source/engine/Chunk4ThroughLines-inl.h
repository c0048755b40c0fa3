// Compiled once per SIMD target, from BlockLoop.cpp. Stage 4 of a chunk: the loop through the
// lines, the only stage that depends on the fed-back signal: the reads (readFrom, tapBankIn, in
// lanes), the valves of up to a chunk of samples together (runValvesOver; Valve::run), the tone
// filters (tonePathsWith) and the next samples' clock steps (stepClockOn), filter stages
// (filterStageOn) and stored tanh, both channels side by side.

#if defined (ORVO_ENGINE_CHUNK4_THROUGH_LINES_INL_H_) == defined (HWY_TARGET_TOGGLE)
 #ifdef ORVO_ENGINE_CHUNK4_THROUGH_LINES_INL_H_
  #undef ORVO_ENGINE_CHUNK4_THROUGH_LINES_INL_H_
 #else
  #define ORVO_ENGINE_CHUNK4_THROUGH_LINES_INL_H_
 #endif

#include "Chunk0Lanes-inl.h"
#include "ReadLanes-inl.h"
#include "Routing.h"
#include "SizelessVectors.h"
#include "ValveLanes-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace orvo
{
namespace HWY_NAMESPACE
{
namespace hn = hwy::HWY_NAMESPACE;

// Which valves the tube path puts to work: both of each line, or one.
enum class ValvePaths { both, returnOnly, outputOnly };

// The fields of both lines that the loop through them changes sample by sample, kept for a
// chunk so that they stay in registers (a line's own fields might alias its store), with
// the two steps that change them: the part of a line write that depends on the fed-back
// signal, with the clock step whose chain overlaps with it there (filter: the stored samples'
// tanh arguments), and the tone filters (tone: the wet pair). Both channels side by side in two
// lanes, each value formed as stepClockOn, filterStageOn and tonePathsWith form it; a target
// without vectors, or with sizeless ones (which can't be members), runs those one channel
// after the other.
struct LineFilters
{
    static constexpr float BbdLine::* fields[] = { &BbdLine::antiAlias1, &BbdLine::antiAlias2, &BbdLine::held, &BbdLine::lastFiltered,
                                                   &BbdLine::reconstruct, &BbdLine::returnTone, &BbdLine::outputTone,
                                                   &BbdLine::feedbackSample, &BbdLine::clockPhase };
    static constexpr int numFields = (int) (sizeof (fields) / sizeof (fields[0]));

 #if HWY_TARGET == HWY_SCALAR || ORVO_SIZELESS_VECTORS
    struct Channel { float antiAlias1, antiAlias2, held, lastFiltered, reconstruct, returnTone, outputTone, feedbackSample, clockPhase; };
    static constexpr float Channel::* own[] = { &Channel::antiAlias1, &Channel::antiAlias2, &Channel::held, &Channel::lastFiltered,
                                                &Channel::reconstruct, &Channel::returnTone, &Channel::outputTone,
                                                &Channel::feedbackSample, &Channel::clockPhase };
    Channel f[2];

    explicit LineFilters (const BbdLine (&lines)[2]) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < numFields; ++j)
                f[ch].*own[j] = lines[ch].*fields[j];
    }

    void copyTo (BbdLine (&lines)[2]) const noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int j = 0; j < numFields; ++j)
                lines[ch].*fields[j] = f[ch].*own[j];
    }

    void filter (const Ahead& a, int m, bool crossReturn, float* stored) noexcept
    {
        const float feedback[2] = { f[0].feedbackSample, f[1].feedbackSample };
        for (int ch = 0; ch < 2; ++ch)
        {
            BbdLine::Timing t { a.clockCoefficients[m][ch], a.clockSteps[m][ch], 0.0f, false };
            stepClockOn (f[ch].clockPhase, t);
            stored[ch] = filterStageOn (f[ch], { a.x[ch][m], a.overload[ch][m] }, a.saturated[m][ch], a.gainPairs[m][ch],
                                        feedback[ch ^ (crossReturn ? 1 : 0)], a.noisePairs[m][ch], t);
        }
    }

    // results: the sample's valve results (each line's return, then output, of those in use);
    // line: the sample's pair of line outputs.
    template <ValvePaths paths>
    void tone (const float* results, const float* line, const Ahead& a, int m, const Controls& snap, float* wet) noexcept
    {
        constexpr bool returns = paths != ValvePaths::outputOnly, outputs = paths != ValvePaths::returnOnly;
        constexpr int valvesPerChannel = returns && outputs ? 2 : 1;
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* channelResults = results + ch * valvesPerChannel;
            const float returned = returns ? channelResults[0] : line[ch];
            const float output = outputs ? channelResults[returns ? 1 : 0] : line[ch];
            wet[ch] = tonePathsWith (f[ch], returned, output, a.toneCoefficient[ch][m], snap);
        }
    }
 #else
    using D = hn::FixedTag<float, 2>;
    using V = hn::Vec<D>;
    enum Field { antiAlias1, antiAlias2, held, lastFiltered, reconstruct, returnTone, outputTone, feedbackSample, clockPhase };
    V v[numFields];

    explicit LineFilters (const BbdLine (&lines)[2]) noexcept
    {
        for (int j = 0; j < numFields; ++j)
        {
            const float pair[2] = { lines[0].*fields[j], lines[1].*fields[j] };
            v[j] = hn::LoadU (D(), pair);
        }
    }

    void copyTo (BbdLine (&lines)[2]) const noexcept
    {
        for (int j = 0; j < numFields; ++j)
        {
            float pair[2];
            hn::StoreU (v[j], D(), pair);
            lines[0].*fields[j] = pair[0];
            lines[1].*fields[j] = pair[1];
        }
    }

    void filter (const Ahead& a, int m, bool crossReturn, float* stored) noexcept
    {
        const D d;
        const auto one = hn::Set (d, 1.0f);
        const auto c = hn::LoadU (d, a.clockCoefficients[m]), inc = hn::LoadU (d, a.clockSteps[m]);

        // The clock edge as stepClockOn places it.
        const auto stepped = hn::Add (v[clockPhase], inc);
        const auto edge = hn::Ge (stepped, one);
        v[clockPhase] = hn::IfThenElse (edge, hn::Sub (stepped, one), stepped);
        const auto phase = v[clockPhase];

        const auto feedback = crossReturn ? hn::Reverse2 (d, v[feedbackSample]) : v[feedbackSample];
        const auto w = hn::Add (hn::LoadU (d, a.filterIn[m]), hn::Mul (hn::LoadU (d, a.gainPairs[m]), feedback));
        const auto scaled = hn::Mul (hn::Set (d, 4.0f), hn::Abs (w));
        const auto n = hn::Mul (hn::LoadU (d, a.noisePairs[m]), hn::IfThenElse (hn::Lt (one, scaled), one, scaled));

        v[antiAlias1] = hn::Add (v[antiAlias1], hn::Mul (hn::Sub (w, v[antiAlias1]), c));
        v[antiAlias2] = hn::Add (v[antiAlias2], hn::Mul (hn::Sub (v[antiAlias1], v[antiAlias2]), c));
        const auto atEdge = hn::Add (v[antiAlias2], hn::Div (hn::Mul (hn::Sub (v[lastFiltered], v[antiAlias2]), phase), inc));
        v[held] = hn::IfThenElse (edge, atEdge, v[held]);
        v[lastFiltered] = v[antiAlias2];

        v[reconstruct] = hn::Add (v[reconstruct], hn::Mul (hn::Sub (v[held], v[reconstruct]), c));
        hn::StoreU (hn::Add (v[reconstruct], hn::Mul (n, hn::Sub (phase, hn::Set (d, 0.5f)))), d, stored);
    }

    template <ValvePaths paths>
    void tone (const float* results, const float* line, const Ahead& a, int m, const Controls& snap, float* wet) noexcept
    {
        const D d;
        V returned, output;
        if constexpr (paths == ValvePaths::both)
        {
            const hn::FixedTag<float, 4> d4;
            const auto r = hn::LoadU (d4, results);
            returned = hn::LowerHalf (d, hn::ConcatEven (d4, r, r));
            output = hn::LowerHalf (d, hn::ConcatOdd (d4, r, r));
        }
        else
        {
            returned = hn::LoadU (d, paths == ValvePaths::returnOnly ? results : line);
            output = hn::LoadU (d, paths == ValvePaths::returnOnly ? line : results);
        }

        const auto tc = hn::LoadU (d, a.tonePairs[m]);
        v[returnTone] = hn::Add (v[returnTone], hn::Mul (hn::Sub (returned, v[returnTone]), tc));
        const auto fed = isStep (snap.filterPath, 1.0f) ? returned : v[returnTone];
        const auto one = hn::Set (d, 1.0f), minusOne = hn::Set (d, -1.0f);
        v[feedbackSample] = hn::IfThenElse (hn::Lt (fed, minusOne), minusOne, hn::IfThenElse (hn::Lt (one, fed), one, fed));

        v[outputTone] = hn::Add (v[outputTone], hn::Mul (hn::Sub (output, v[outputTone]), tc));
        hn::StoreU (isStep (snap.filterPath, 2.0f) ? output : v[outputTone], d, wet);
    }
 #endif
};

// The loop through the line for a chunk worked out ahead, in groups of up to maxGroup
// samples. Within a group, the reads of every sample reach only stored samples older than
// the group's second write, so all of them can be read after the group's first write; then
// the group's valves run together, and each sample's tone filter and the next sample's
// filter stage follow in order; the tanh of those writes is taken together and they are
// stored before the next group reads. A read closer than that makes a group of one sample,
// which runs exactly in the original order. Gives each sample's wet pair.
// valves: each line's return valve, then its output valve, of those the paths use.
template <ValvePaths paths>
HWY_INLINE void throughLinesWith (Engine& e, const Controls& snap, const BlockConstants& k, const Ahead& a,
                                  int count, meldra::Valve* const* valves, float (&wet)[chunkSize][2]) noexcept
{
    constexpr bool returns = paths != ValvePaths::outputOnly, outputs = paths != ValvePaths::returnOnly;
    constexpr int valvesPerChannel = returns && outputs ? 2 : 1;
    constexpr int maxGroup = meldra::HWY_NAMESPACE::ValveRun::maxSamples;
    const float sampleRate = e.sampleRate;
    auto& lines = e.lines;

    LineFilters filters (lines);
    LineStore stores[2] { LineStore (lines[0]), LineStore (lines[1]) };
    bool firstWritten = false;   // whether the group's first write was stored with the last group's
    for (int first = 0; first < count;)
    {
        // When no read of the samples left comes closer than all of them but one, they make
        // one group, as the search below would find; else it looks sample by sample.
        int group = std::min (maxGroup, count - first);
        if (lowestIn (a.nearest, first, first + group) < (float) (group + 1))
        {
            group = 1;
            float nearest = a.nearest[first];
            while (group < maxGroup && first + group < count)
            {
                const float closer = std::min (nearest, a.nearest[first + group]);
                if (closer < (float) (group + 2))
                    break;
                nearest = closer;
                ++group;
            }
        }

        if (! firstWritten)
        {
            float stored[2];
            filters.filter (a, first, k.crossReturn, stored);
            tanhOfPair (stored);
            for (int ch = 0; ch < 2; ++ch)
                stores[ch].storeSample (stored[ch]);
        }

        // The group's reads, a vector of samples at a time; both channels' per sample.
        HWY_ALIGN float lineOut[maxGroup + readPadding][2];
 #if HWY_HAVE_SCALABLE
        const hn::CappedTag<float, readPadding> d;   // a whole scalable vector may outgrow it
 #else
        const hn::ScalableTag<float> d;
 #endif
        static_assert (hn::MaxLanes (d) <= readPadding, "a vector of reads fits the padding");
        for (size_t m = 0; m < (size_t) group; m += hn::Lanes (d))
        {
            const auto readsOf = [&] (int ch)
            {
                const auto slotsAt = [&] (int t)
                {
                    return ReadSlots { a.slotLow[ch][t] + first + m, a.slotFraction[ch][t] + first + m };
                };
                if (k.ensemble)
                {
                    const ReadSlots taps[maxTaps] { slotsAt (0), slotsAt (1), slotsAt (2), slotsAt (3), slotsAt (4), slotsAt (5) };
                    return tapBanksAt (d, stores[ch].data, stores[ch].length, taps);
                }
                return readsAt (d, stores[ch].data, stores[ch].length, slotsAt (0));
            };
            hn::StoreInterleaved2 (readsOf (0), readsOf (1), d, &lineOut[m][0]);
        }

        meldra::HWY_NAMESPACE::ValveRun run;
        for (int m = 0; m < group; ++m)
            for (int ch = 0; ch < 2; ++ch)
                for (int v = 0; v < valvesPerChannel; ++v)
                {
                    run.x[m][ch * valvesPerChannel + v] = lineOut[m][ch];

                    run.drive[m][ch * valvesPerChannel + v] = a.drive[ch][first + m];
                }
        copyFloats (a.smoothed[gBias] + first, run.bias, group);
        copyFloats (a.smoothed[gWarmth] + first, run.warmth, group);
        copyFloats (a.smoothed[gTubeMix] + first, run.tubeMix, group);
        copyFloats (a.smoothed[gTrim] + first, run.trim, group);
        meldra::HWY_NAMESPACE::runValvesOver (valves, 2 * valvesPerChannel, run, group, sampleRate);

        // Each sample's tone filter sets the feedback that the next sample's write takes.
        HWY_ALIGN float stored[maxGroup][2] {};   // whole vectors go through tanhOf
        int writes = 0;
        for (int m = 0; m < group; ++m)
        {
            filters.tone<paths> (run.result[m], lineOut[m], a, first + m, snap, wet[first + m]);
            if (first + m + 1 < count)
                filters.filter (a, first + m + 1, k.crossReturn, stored[writes++]);
        }
        tanhOf (&stored[0][0], 2 * writes);
        for (int ch = 0; ch < 2; ++ch)
            stores[ch].storeSamples (stored, ch, writes);

        firstWritten = writes == group;
        first += group;
    }
    filters.copyTo (lines);
    for (int ch = 0; ch < 2; ++ch)
        lines[ch].writeIndex = stores[ch].writeIndex;
}

// Every tube path puts one or both valves of each line to work.
HWY_INLINE void throughLines (Engine& e, const Controls& snap, const BlockConstants& k, const Ahead& a,
                              int count, meldra::Valve* const* valves, float (&wet)[chunkSize][2]) noexcept
{
    if (k.returnsThroughValve && k.outputsThroughValve)
        throughLinesWith<ValvePaths::both> (e, snap, k, a, count, valves, wet);
    else if (k.returnsThroughValve)
        throughLinesWith<ValvePaths::returnOnly> (e, snap, k, a, count, valves, wet);
    else
        throughLinesWith<ValvePaths::outputOnly> (e, snap, k, a, count, valves, wet);
}

} // namespace HWY_NAMESPACE
} // namespace orvo
HWY_AFTER_NAMESPACE();

#endif
