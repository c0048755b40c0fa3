#include "BbdLine.h"

#include "Step.h"
#include "Tanh.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

static constexpr float twoPi = 6.283185307179586f;
static float expOf (float x) noexcept   { return std::exp (x); }

void BbdLine::prepare (float sampleRate)
{
    *this = BbdLine {};
    store.assign ((size_t) (int) (sampleRate * 0.3f) + 8, 0.0f);
}

float maxDelayMs (float effectMode, float range) noexcept
{
    if (isStep (effectMode, 1.0f))
        return 10.0f;
    return ! isStep (range, 0.0f) ? 200.0f : 20.0f;
}

float baseDelayMs (float syncTime, float delayTime, float maxMs, float msPerBeat, FloatMemo& lawPower) noexcept
{
    if (! isStep (syncTime, 0.0f))
    {
        const float t = std::exp2 (syncTime - 7.0f) * msPerBeat;
        return t < 0.15f ? 0.15f : std::min (t, maxMs);
    }

    return 0.15f + (maxMs - 0.15f) * lawPower (delayTime, [] (float x) { return std::pow (x, 1.35f); });
}

void BbdLine::write (const WriteArgs& a, Random& random) noexcept
{
    const auto in = inputStage (a);
    const float saturated = orvo::tanh (inputTanhArgument());
    const float noiseDraw = random.next() * a.noiseAmount;
    const auto timing = clockTiming (a);
    storeSample (orvo::tanh (filterStage (in, saturated, a.feedbackGain, a.feedbackValue, noiseDraw, timing)));
}

BbdLine::Input BbdLine::inputStage (const WriteArgs& a) noexcept
{
    const float sr = a.sampleRate;

    // Input overload: above an envelope of 0.65 the line hears a darker, saturated copy.
    const float x = a.input * a.inLevel * 1.6f;
    const float rate = std::abs (x) > inputEnvelope ? 520.0f : 9.0f;
    inputEnvelope += (std::abs (x) - inputEnvelope) * rate / sr;
    const float k = std::clamp ((inputEnvelope - 0.65f) * 1.6f, 0.0f, 1.0f);
    inputLowpass += (x - inputLowpass) * inputCoefficient (k, sr, [] (float overload, float atRate)
    {
        const float fc = std::min (20000.0f / (1.0f + 4.0f * overload), 0.44f * atRate);
        return 1.0f - std::exp (-twoPi * fc / atRate);
    });
    return { x, k };
}

BbdLine::Timing BbdLine::clockTiming (const WriteArgs& a) noexcept
{
    const float sr = a.sampleRate;
    const float seconds = a.delayMs < 0.15f ? 0.00015f : std::min (a.delayMs, a.maxMs) / 1000.0f;
    const float target = seconds * sr;
    if (delaySamples <= 0.0f)   // never negative: 0 means that no delay has been set
        delaySamples = target;
    else
        delaySamples += (target - delaySamples) * delayGlide (sr, [] (float rate) { return std::min (1.0f, 500.0f / rate); });

    const float fclk = (float) a.stages * sr / std::max (1.0f, delaySamples);
    Timing t;
    t.c = 1.0f - clockExp (-twoPi * std::min (0.21f * fclk / sr, 0.43f), expOf);

    // Clock edge, placed between this sample and the last one.
    t.inc = std::min (fclk / sr, 1.0f);
    clockPhase += t.inc;
    t.edge = clockPhase >= 1.0f;
    if (t.edge)
        clockPhase -= 1.0f;
    t.clockPhase = clockPhase;
    return t;
}

float BbdLine::filterStage (Input in, float saturated, float feedbackGain, float feedbackValue,
                            float noiseDraw, const Timing& t) noexcept
{
    const float y = in.x + in.k * (saturated - in.x);
    const float w = y + feedbackGain * feedbackValue;
    const float n = noiseDraw * std::min (4.0f * std::abs (w), 1.0f);

    antiAlias1 += (w - antiAlias1) * t.c;
    antiAlias2 += (antiAlias1 - antiAlias2) * t.c;
    if (t.edge)
        held = antiAlias2 + (lastFiltered - antiAlias2) * t.clockPhase / t.inc;
    lastFiltered = antiAlias2;

    reconstruct += (held - reconstruct) * t.c;
    return reconstruct + n * (t.clockPhase - 0.5f);
}

void BbdLine::storeSample (float sample) noexcept
{
    store[(size_t) writeIndex] = sample;
    writeIndex = writeIndex + 1 < (int) store.size() ? writeIndex + 1 : 0;
}

float BbdLine::readAt (float d, int at) const noexcept
{
    const int length = (int) store.size();
    const float r = ! (d >= 1.0f) ? 1.0f : std::min (d, (float) (length - 2)); // NaN reads the newest sample
    float pos = (float) at - r;
    if (pos < 0.0f)
        pos += (float) length;

    // pos lies in 0 .. L (L itself only by rounding), so one wrap each is enough.
    int i = (int) pos;
    if (i >= length)
        i -= length;
    const int j = i + 1 < length ? i + 1 : 0;
    const float f = pos - std::floor (pos);
    return store[(size_t) i] + (store[(size_t) j] - store[(size_t) i]) * f;
}

} // namespace orvo
