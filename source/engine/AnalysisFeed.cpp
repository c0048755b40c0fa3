#include "AnalysisFeed.h"

#include "Tanh.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

static int decimationFor (double sampleRate, double seconds) noexcept
{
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
    const double k = meanStep (sampleRate, [] (float sr) { return 6.667 / (double) sr; });
    meanSqL += ((double) (yL * yL) - meanSqL) * k;
    meanSqR += ((double) (yR * yR) - meanSqR) * k;
    meanLR  += ((double) (yL * yR) - meanLR) * k;
    const float fall = envelopeFall (sampleRate, [] (float sr) { return 1.0f - 10.0f / sr; });
    outEnvelope = std::max ({ std::abs (yR), std::abs (yL), outEnvelope * fall });
}

void AnalysisFeed::publish (const Peaks& peaks, int numSamples, float sampleRate,
                            float overdrive, float tubeMix, float levels,
                            float modNow, float baseDelayMs) noexcept
{
    auto& p = published;
    const float decay = std::exp (-12.0f * (float) numSamples / sampleRate);
    p.inputPeak.store (std::max (p.inputPeak.load() * decay, peaks.input));
    p.cvPeak.store    (std::max (p.cvPeak.load()    * decay, peaks.cv));
    p.outPeakL.store  (std::max (p.outPeakL.load()  * decay, peaks.outL));
    p.outPeakR.store  (std::max (p.outPeakR.load()  * decay, peaks.outR));

    p.tubeGlow.store (orvo::tanh ((1.0f + 4.0f * overdrive) * (levels * tubeMix)));
    p.modValue.store (modNow);

    const double q = std::sqrt (meanSqL * meanSqR);
    const float correlation = q > 1e-12 ? (float) std::clamp (meanLR / q, -1.0, 1.0) : 0.0f;

    const double t = meanSqL + meanSqR;
    const float side = t > 1e-12 ? (float) std::clamp (0.5 - meanLR / t, 0.0, 1.0) : 0.0f;

    p.delayMs.store (baseDelayMs);
    p.outLevel.store (outEnvelope);
    p.correlation.store (correlation);
    p.sideAmount.store (side);
}

} // namespace orvo
