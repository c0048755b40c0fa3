/*
 * Turns the output signal into the panel's meter values. prepare clears the running state;
 * accumulate steps a local copy of the means and envelope for each pair, and keep writes it back,
 * without which those steps are lost. Once per block, publish derives correlation and side share
 * from the means.
 */
#include "AnalysisFeed.h"

#include "Tanh.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

static int decimationFor (double sampleRate, double seconds) noexcept
{
    // A span under half of numPoints samples would round to 0, so 1 is the floor.
    return std::max (1, (int) std::lround (sampleRate * seconds / ScopeTrace::numPoints));
}

void AnalysisFeed::prepare (float sampleRate) noexcept
{
    outputTrace.reset (decimationFor (sampleRate, 0.048));
    modTrace.reset (decimationFor (sampleRate, 2.0));
    outEnvelope = 0.0f;
    meanSqL = meanSqR = meanLR = 0.0;
}

void AnalysisFeed::accumulate (float yL, float yR, float sampleRate) noexcept
{
    const float pair[1][2] = { { yL, yR } };
    accumulate (pair, 1, sampleRate);
}

void AnalysisFeed::accumulate (const float (*pairs)[2], int count, float sampleRate) noexcept
{
    auto r = running (sampleRate);
    for (int i = 0; i < count; ++i)
        r.step (pairs[i][0], pairs[i][1]);
    keep (r);
}

AnalysisFeed::Running AnalysisFeed::running (float sampleRate) noexcept
{
    // Time constants are about 150 ms for the means and 100 ms for the envelope, whatever the
    // rate.
    const double k = meanStep (sampleRate, [] (float sr) { return 6.667 / (double) sr; });
    const float fall = envelopeFall (sampleRate, [] (float sr) { return 1.0f - 10.0f / sr; });
    return { meanSqL, meanSqR, meanLR, k, outEnvelope, fall };
}

void AnalysisFeed::keep (const Running& r) noexcept
{
    meanSqL = r.sqL;
    meanSqR = r.sqR;
    meanLR = r.lr;
    outEnvelope = r.envelope;
}

void AnalysisFeed::publish (const Peaks& peaks, int numSamples, float sampleRate,
                            float overdrive, float tubeMix, float levels,
                            float modNow, float baseDelayMs) noexcept
{
    auto& p = published;
    // Follows elapsed time, not block count: 480 samples at 48 kHz give 0.887, and 0 samples give
    // 1, holding the peaks.
    const float decay = std::exp (-12.0f * (float) numSamples / sampleRate);
    p.inputPeak.store (std::max (p.inputPeak.load() * decay, peaks.input));
    p.cvPeak.store    (std::max (p.cvPeak.load()    * decay, peaks.cv));
    p.outPeakL.store  (std::max (p.outPeakL.load()  * decay, peaks.outL));
    p.outPeakR.store  (std::max (p.outPeakR.load()  * decay, peaks.outR));

    p.tubeGlow.store (orvo::tanh ((1.0f + 4.0f * overdrive) * (levels * tubeMix)));
    p.modValue.store (modNow);

    // Near silence the quotient is meaningless, so 0 is published.
    const double q = std::sqrt (meanSqL * meanSqR);
    const float correlation = q > 1e-12 ? (float) std::clamp (meanLR / q, -1.0, 1.0) : 0.0f;

    // The side signal's share of the energy: equal channels give 0, opposite ones 1, a single live
    // channel 0.5.
    const double t = meanSqL + meanSqR;
    const float side = t > 1e-12 ? (float) std::clamp (0.5 - meanLR / t, 0.0, 1.0) : 0.0f;

    p.delayMs.store (baseDelayMs);
    p.outLevel.store (outEnvelope);
    p.correlation.store (correlation);
    p.sideAmount.store (side);
}

} // namespace orvo
