/*
 * Sizes the line, derives its base delay and writes one sample. In write, the input and clock
 * steps come first because the filter step needs both results; prepare must have run, since the
 * store starts empty.
 */
#include "BbdLine.h"

#include "Step.h"
#include "Tanh.h"
#include "TwoPi.h"

#include <algorithm>
#include <cmath>

namespace orvo
{

void BbdLine::prepare (float sampleRate)
{
    *this = BbdLine {};
    // 0.3 s leaves room beyond the longest delay, 200 ms.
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
        // A syncTime of 7 is one beat: with 500 ms beats, 5 gives 125 ms.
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

} // namespace orvo
