// The scalar per-sample engine as it stood before the vector engine: every stage
// in its plain order, with the library's sin, exp, exp2, pow and atan and the
// engine's tanh evaluated in double (held to the correctly rounded value by its own
// sweep). Only the tests use it.

#include "ReferenceEngine.h"

#include "engine/Step.h"
#include "engine/Tanh.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace reference
{
namespace
{
constexpr float twoPi = 6.283185307179586f;

// A linear congruential generator whose state wraps at 32 bits, scaled to -1 to 1. From 101 the
// first state is 1182021248, which gives about -0.4496. Line noise and the sample-and-hold draw
// from the same sequence, so a changed order of calls changes both.
struct Random
{
    uint32_t state = 101;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) state * (1.0f / 2147483648.0f) - 1.0f;
    }
};

// A glide step that takes the target once a step no longer changes the value.
float glided (float s, float x, float c) noexcept
{
    // Near the target a step can be smaller than float spacing and leave s stuck. From 1 towards
    // 1.00001 with c = 0.002 the step is 2e-8, too small to change 1, so x is returned.
    const float n = s + (x - s) * c;
    uint32_t a, b;
    std::memcpy (&a, &n, sizeof (a));
    std::memcpy (&b, &s, sizeof (b));
    return a == b ? x : n;
}

// The same towards a target that may move: it arrives only at one that held still since lastX.
float glided (float s, float x, float lastX, float c) noexcept
{
    uint32_t now, before;
    std::memcpy (&now, &x, sizeof (now));
    std::memcpy (&before, &lastX, sizeof (before));
    return now == before ? glided (s, x, c) : s + (x - s) * c;
}

// One tube stage with memory: an input level that shifts the bias, two smoothing stages and a slow
// DC estimate. Each path of each channel needs its own instance.
struct Valve
{
    float level = 0.0f, lastInput = 0.0f, stage1 = 0.0f, stage2 = 0.0f, dcLevel = 0.0f;

    float run (float x, float drive, const orvo::Controls& c, float sampleRate) noexcept
    {
        const float delta = x - lastInput;
        const float r = 30.0f / sampleRate;
        const float b = c.bias + 0.1f * drive;
        const float inputGain = 1.0f + 8.0f * drive;
        const float shaperGain = 1.0f + 2.0f * drive;
        float s = 0.0f;
        for (int k = 1; k <= 4; ++k)
        {
            // Four sub-steps walk in a straight line from the previous input to this one. From 0
            // to 1 they visit 0.25, 0.5, 0.75 and 1, which softens the aliasing of the shaper.
            const float u = k == 4 ? lastInput + delta : lastInput + delta * (float) k / 4.0f;
            level += (std::abs (u) - level) * r;
            const float a = b - 0.08f * level;
            // Subtracting tanh (a) makes zero input give zero output whatever the bias; the bias
            // then only makes the two halves of the wave bend differently.
            const float v = orvo::tanh (inputGain * u / (1.0f + 2.0f * c.warmth * level) + a) - orvo::tanh (a);
            const float z = std::atan (shaperGain * v) * (1.0f - 0.12f * v);
            stage1 += (z - stage1) * 0.42f;
            stage2 += (stage1 - stage2) * 0.45f;
            s += 0.25f * stage2;
        }
        lastInput = x;
        // The lopsided curve produces an offset, which this slow follower tracks so that the next
        // line can subtract it.
        dcLevel += (s - dcLevel) * 45.0f / sampleRate;
        return x + c.tubeMix * ((s - dcLevel) * c.trim - x);
    }
};

// One channel's delay line as a ring buffer, with the filters around it. The store must be sized
// before the first write, since indices are taken modulo its length.
struct Line
{
    std::vector<float> store;
    int writeIndex = 0;
    float antiAlias1 = 0.0f, antiAlias2 = 0.0f, reconstruct = 0.0f, clockPhase = 0.0f, held = 0.0f,
          lastFiltered = 0.0f, delaySamples = 0.0f, lastTarget = 0.0f, outputTone = 0.0f, returnTone = 0.0f, feedbackSample = 0.0f;
    Valve outputValve, returnValve;
    float inputLowpass = 0.0f, inputEnvelope = 0.0f;

    void write (float input, float feedbackGain, float feedbackValue, float delayMs, float maxMs, int stages,
                float noiseAmount, float inLevel, float sr, Random& random) noexcept
    {
        const float x = input * inLevel * 1.6f;
        // The envelope rises fast and falls slowly, so loud input engages the compression below
        // quickly and releases it gradually.
        const float rate = std::abs (x) > inputEnvelope ? 520.0f : 9.0f;
        inputEnvelope += (std::abs (x) - inputEnvelope) * rate / sr;
        // Zero up to an envelope of 0.65 and one from 1.275; an envelope of 0.9 gives 0.4. As k
        // grows, the cutoff below falls from 20 kHz to 4 kHz and the saturated signal replaces the
        // plain one.
        const float k = std::clamp ((inputEnvelope - 0.65f) * 1.6f, 0.0f, 1.0f);
        const float fc = std::min (20000.0f / (1.0f + 4.0f * k), 0.44f * sr);
        inputLowpass += (x - inputLowpass) * (1.0f - std::exp (-twoPi * fc / sr));
        const float y = x + k * (orvo::tanh (1.35f * inputLowpass) - x);

        const float w = y + feedbackGain * feedbackValue;
        // Noise follows the signal and fades out below a magnitude of 0.25, so a silent line stays
        // silent. The random draw happens even when the amount is zero, which keeps the sequence
        // independent of that setting.
        const float n = random.next() * noiseAmount * std::min (4.0f * std::abs (w), 1.0f);

        const float seconds = delayMs < 0.15f ? 0.00015f : std::min (delayMs, maxMs) / 1000.0f;
        const float target = seconds * sr;
        // Zero marks a line not yet written since prepare: it jumps to its target instead of
        // sweeping up. Targets are at least 0.15 ms, so a running line does not return to zero.
        if (orvo::isStep (delaySamples, 0.0f))
            delaySamples = target;
        else
            delaySamples = glided (delaySamples, target, lastTarget, std::min (1.0f, 500.0f / sr));
        lastTarget = target;

        // The clock moves a sample through all stages in the delay time. With 4096 stages and 200
        // ms it runs at 20480 Hz, and the filters then cut near 4300 Hz, so longer delays sound
        // darker.
        const float fclk = (float) stages * sr / std::max (1.0f, delaySamples);
        const float c = 1.0f - std::exp (-twoPi * std::min (0.21f * fclk / sr, 0.43f));
        antiAlias1 += (w - antiAlias1) * c;
        antiAlias2 += (antiAlias1 - antiAlias2) * c;

        // Capped at one tick per sample, so a single subtraction is enough to wrap the phase.
        const float inc = std::min (fclk / sr, 1.0f);
        clockPhase += inc;
        if (clockPhase >= 1.0f)
        {
            clockPhase -= 1.0f;
            // The tick fell between two samples, and clockPhase / inc tells how far back. With inc
            // 0.4 and phase 0.9, the sum 1.3 leaves 0.3, so the held value lies 75% of the way
            // back to the previous one.
            held = antiAlias2 + (lastFiltered - antiAlias2) * clockPhase / inc;
        }
        lastFiltered = antiAlias2;
        reconstruct += (held - reconstruct) * c;
        store[(size_t) writeIndex] = orvo::tanh (reconstruct + n * (clockPhase - 0.5f));
        writeIndex = (writeIndex + 1) % (int) store.size();
    }

    // Distances count back from the slot to be written next, so after a write a distance of 1 is
    // the newest sample.
    float read (float d) const noexcept
    {
        const int length = (int) store.size();
        // Written as a negated test so that NaN also becomes 1. The upper limit keeps both
        // interpolation slots inside the stored history.
        const float r = ! (d >= 1.0f) ? 1.0f : std::min (d, (float) (length - 2));
        // Whole slots from the write index, the weight from the distance's own fraction.
        const float whole = std::ceil (r);
        // For a distance of 2.25, whole is 3 and f is 0.75: a quarter of the sample three back
        // plus three quarters of the one two back. Adding length keeps the index from going
        // negative.
        const int i = (writeIndex - (int) whole + length) % length;
        const int j = (i + 1) % length;
        const float f = whole - r;
        return store[(size_t) i] + (store[(size_t) j] - store[(size_t) i]) * f;
    }
};

struct Modulation
{
    float lfoPhase = 0.0f, fastPhase = 0.0f, shValue = 0.0f, shPrevious = 0.0f;
};

// Expects a phase f from 0 up to 1. Shape 4 slides from the previous random value to the current
// one over a cycle, where shape 5 holds the current one.
float lfoShape (float f, int shape, const Modulation& m) noexcept
{
    switch (shape)
    {
        case 1:  return 1.0f - 4.0f * std::abs (f - 0.5f);
        case 2:  return 2.0f * f - 1.0f;
        case 3:  return f < 0.5f ? 1.0f : -1.0f;
        case 4:  return m.shPrevious + (m.shValue - m.shPrevious) * f;
        case 5:  return m.shValue;
        default: return std::sin (twoPi * f);
    }
}

// Identity below 0.9, then a tanh knee that approaches 1. The factors 0.1 and 10 cancel in the
// slope, so the curve joins without a corner; an input of 1 gives about 0.976.
float softLimit (float y) noexcept
{
    const float a = std::abs (y);
    if (a < 0.9f)
        return y;
    return std::copysign (0.9f + 0.1f * orvo::tanh (10.0f * (a - 0.9f)), y);
}

// Non-finite input becomes zero here, because a NaN that entered the recursive filters would stay
// in them.
float dryValue (float x) noexcept   { return std::isfinite (x) ? std::clamp (x, -8.0f, 8.0f) : 0.0f; }
} // namespace

struct Engine::State
{
    float sampleRate = 48000.0f;
    Random random;
    Line lines[2];
    Modulation modulation;
    orvo::Controls smoothed = orvo::defaultControls();
    bool smoothedReady = false;
};

// The engine owns its state through a raw pointer, and the header deletes copying so that it is
// freed once. The lines are still empty here, so prepare must come before process.
Engine::Engine() : state (new State) {}
Engine::~Engine()   { delete state; }

// Rebuilds everything, the random seed included, so equal input after a prepare gives equal
// output. 300 ms of store covers the longest 200 ms delay plus the ensemble taps' spread.
void Engine::prepare (float sampleRate)
{
    *state = State {};
    state->sampleRate = sampleRate;
    for (auto& line : state->lines)
        line.store.assign ((size_t) (int) (sampleRate * 0.3f) + 8, 0.0f);
}

void Engine::process (const orvo::Controls& snap, float tempo, const Block& block) noexcept
{
    auto& s = *state;
    auto& smoothed = s.smoothed;
    const float sampleRate = s.sampleRate;
    auto& m = s.modulation;

    tempo = std::isnan (tempo) ? 120.0f : std::clamp (tempo, 1.0f, 999.0f);
    const float beatsPerSecond = tempo / 60.0f;
    const float msPerBeat = 60000.0f / tempo;
    // Each step of sync doubles the rate: at 120 BPM, step 4 gives 2 Hz and step 5 gives 4 Hz.
    const float syncedRate = std::exp2 (snap.sync - 4.0f) * beatsPerSecond;
    const bool flanger = orvo::isStep (snap.effectMode, 1.0f), ensemble = orvo::isStep (snap.effectMode, 2.0f);
    const float modeDepth = flanger ? 3.0f : (ensemble ? 4.0f : 1.2f);
    const float resonanceFactor = 1.0f + 0.28f * snap.resonance;
    const float noiseAmount = 0.0002f * snap.imperfection;
    const bool crossReturn = ! orvo::isStep (snap.cross, 0.0f);
    const int stages = ! orvo::isStep (snap.range, 0.0f) ? 4096 : 1024;
    // Tube path 1 leaves the return without a valve, 2 leaves the output without one, and other
    // values run both.
    const bool returnRuns = ! orvo::isStep (snap.tubePath, 1.0f), outputRuns = ! orvo::isStep (snap.tubePath, 2.0f);
    const float glide = std::min (1.0f, 100.0f / sampleRate);
    const int shape = (int) snap.shape, target = (int) snap.target;
    const bool cvConnected = block.cv != nullptr;
    const float offsets[6] = { snap.offset1, snap.offset2, snap.offset3, snap.offset4, snap.offset5, snap.offset6 };

    // The fields that glide per sample. The rest of smoothed keeps the values of the first
    // snapshot after prepare, so settings not listed here must be read from snap.
    float orvo::Controls::* const gliding[] = {
        &orvo::Controls::delayTime, &orvo::Controls::feedback, &orvo::Controls::overdrive, &orvo::Controls::colour,
        &orvo::Controls::modFreq, &orvo::Controls::cvLevel, &orvo::Controls::width, &orvo::Controls::bias,
        &orvo::Controls::warmth, &orvo::Controls::tubeMix, &orvo::Controls::trim, &orvo::Controls::amount,
        &orvo::Controls::inLevel, &orvo::Controls::dryWet, &orvo::Controls::output
    };

    for (int i = 0; i < block.numSamples; ++i)
    {
        const float inL = block.inL != nullptr ? block.inL[i] : 0.0f;
        const float inR = block.inR != nullptr ? block.inR[i] : 0.0f;
        float cv = block.cv != nullptr ? block.cv[i] : 0.0f;
        if (! std::isfinite (cv))
            cv = 0.0f;

        // The first sample takes the whole snapshot, so playback starts at the current settings
        // rather than gliding from the defaults.
        if (! s.smoothedReady)
        {
            smoothed = snap;
            s.smoothedReady = true;
        }
        for (auto field : gliding)
            smoothed.*field = glided (smoothed.*field, snap.*field, glide);

        // Modulation clock.
        float rate = orvo::isStep (snap.sync, 0.0f) ? 0.1f * std::pow (300.0f, smoothed.modFreq) : syncedRate;
        // The free-running knob spans 0.1 to 30 Hz by itself; synced rates can fall outside and
        // are limited here. At most 30 Hz also means the phase wraps no more than once a sample.
        rate = rate < 0.1f ? 0.1f : std::min (rate, 30.0f);
        m.lfoPhase += rate / sampleRate;
        if (m.lfoPhase >= 1.0f)
        {
            m.lfoPhase -= 1.0f;
            m.shPrevious = m.shValue;
            m.shValue = s.random.next();
        }
        m.fastPhase += snap.fast / sampleRate;
        m.fastPhase -= std::floor (m.fastPhase);

        // Delay time.
        const float maxMs = flanger ? 10.0f : (! orvo::isStep (snap.range, 0.0f) ? 200.0f : 20.0f);
        float baseDelayMs;
        if (! orvo::isStep (snap.syncTime, 0.0f))
        {
            // Step 7 is one beat and each step down halves it: at 120 BPM, step 5 gives 125 ms.
            // The result is still held to the range's maximum.
            const float t = std::exp2 (snap.syncTime - 7.0f) * msPerBeat;
            baseDelayMs = t < 0.15f ? 0.15f : std::min (t, maxMs);
        }
        else
        {
            baseDelayMs = 0.15f + (maxMs - 0.15f) * std::pow (smoothed.delayTime, 1.35f);
        }

        const float dry[2] = { dryValue (inL), dryValue (inR) };
        // Both channels' feedback is copied before either runs. With crossed returns, channel 1
        // would otherwise get channel 0's new sample while channel 0 got channel 1's old one.
        const float feedback[2] = { s.lines[0].feedbackSample, s.lines[1].feedbackSample };
        cv = std::clamp (cv, -1.0f, 1.0f);

        float wet[2] {}, mixOffset[2] {};
        for (int ch = 0; ch < 2; ++ch)
        {
            auto& line = s.lines[ch];

            // Channel modulation.
            const float phase = m.lfoPhase + snap.phase + (float) ch * snap.stereo;
            float o = lfoShape (phase - std::floor (phase), shape, m);
            if (orvo::isStep (snap.cvSource, 0.0f))
                o = 0.8f * o + 0.2f * std::sin (twoPi * m.fastPhase);
            else if (orvo::isStep (snap.cvSource, 2.0f))
                o = 0.7f * o + 0.3f * std::sin (twoPi * 0.1f * m.fastPhase);
            else if (orvo::isStep (snap.cvSource, 3.0f))
                o = m.shValue;
            const float mod = cvConnected ? cv : o;
            const float am = smoothed.amount * mod;
            // The amount reaches a single destination: 1 feedback, 2 colour, 3 drive, 4 delay
            // time, 5 mix. Other targets route it nowhere.
            const auto routed = [&] (int t) { return target == t ? am : 0.0f; };
            const float feedbackAmount = std::clamp (smoothed.feedback + routed (1), 0.0f, 1.0f);
            const float colour = std::clamp (smoothed.colour + routed (2), 0.0f, 1.0f);
            const float drive = std::clamp (smoothed.overdrive + routed (3), 0.0f, 1.0f);
            mixOffset[ch] = routed (5);
            const float timeOffset = target == 4 ? am * maxMs : 0.0f;
            const float delayMs = baseDelayMs + timeOffset + mod * smoothed.cvLevel * modeDepth;

            // Feedback gain.
            float g = feedbackAmount * 1.18f;
            if (returnRuns)
            {
                // Estimates the return valve's gain for small signals and divides the feedback by
                // it, so drive does not also raise the loop gain. Drive 0.5 with full tube mix and
                // trim 1 gives 5 * 2 = 10. The floor of 1 below keeps the division from boosting
                // feedback.
                float v = 1.0f + smoothed.tubeMix * ((1.0f + 8.0f * drive) * (1.0f + 2.0f * drive) * smoothed.trim - 1.0f);
                v = std::max (v, 1.0f);
                g = g / v;
            }
            if (flanger)
            {
                g = g * resonanceFactor;
                if (! orvo::isStep (snap.negative, 0.0f))
                    g = -g;
            }

            // The write comes before the read: it advances the write index and updates
            // delaySamples, and the reads below depend on both. It also limits delayMs, which
            // modulation may have pushed out of range.
            line.write (dry[ch], g, feedback[ch ^ (crossReturn ? 1 : 0)], delayMs, maxMs, stages,
                        noiseAmount, smoothed.inLevel, sampleRate, s.random);

            // Line read, or the tap bank.
            float lineOut;
            if (ensemble)
            {
                lineOut = 0.0f;
                for (int t = 0; t < 6; ++t)
                {
                    float mi;
                    if (cvConnected)
                    {
                        mi = smoothed.cvLevel * 1.7f * cv;
                    }
                    else
                    {
                        const float p = phase + offsets[t];
                        mi = smoothed.cvLevel * (1.7f * lfoShape (p - std::floor (p), shape, m)
                                                 + 0.35f * std::sin (twoPi * (m.fastPhase + offsets[t])));
                    }
                    // Taps sit 0.65 ms apart before modulation, so the last is 3.25 ms behind the
                    // first, or 156 samples at 48 kHz.
                    const float d = line.delaySamples + (0.65f * (float) t + mi) * sampleRate / 1000.0f;
                    lineOut += line.read (d) / 6.0f;
                }
            }
            else
            {
                lineOut = line.read (line.delaySamples);
            }

            // Paths.
            const float r = returnRuns ? line.returnValve.run (lineOut, drive, smoothed, sampleRate) : lineOut;
            const float out = outputRuns ? line.outputValve.run (lineOut, drive, smoothed, sampleRate) : lineOut;
            // Colour runs from 18 Hz to 21.6 kHz, with 0.5 near 624 Hz. Above 0.995 the
            // coefficient becomes 1 and the filter passes its input unchanged.
            const float fc = 18.0f * std::pow (1200.0f, colour);
            const float tc = colour > 0.995f ? 1.0f : 1.0f - std::exp (-twoPi * std::min (fc / sampleRate, 0.45f));
            line.returnTone += (r - line.returnTone) * tc;
            // Used on the next sample. The clamp bounds what the loop can feed back. Both tone
            // filters keep running when bypassed, so their state is current when the path changes.
            line.feedbackSample = std::clamp (orvo::isStep (snap.filterPath, 1.0f) ? r : line.returnTone, -1.0f, 1.0f);
            line.outputTone += (out - line.outputTone) * tc;
            wet[ch] = orvo::isStep (snap.filterPath, 2.0f) ? out : line.outputTone;
            if (ch == 1 && ensemble && ! orvo::isStep (snap.phaseInvert, 0.0f))
                wet[ch] = -wet[ch];
        }

        // Stereo out.
        const float mid = (wet[0] + wet[1]) * 0.5f;
        // Width 1 returns the wet channels as they were and 0 makes them mono. Wet 0.6 and 0.2 at
        // width 2 become 0.8 and 0.
        const float side = (wet[0] - wet[1]) * 0.5f * smoothed.width;
        const auto mix = [&] (float dryValue, float wetValue, float offset)
        {
            const float mm = std::clamp (smoothed.dryWet + offset, 0.0f, 1.0f);
            return softLimit (((1.0f - mm) * dryValue + mm * wetValue) * smoothed.output);
        };
        const float yL = mix (dry[0], mid + side, mixOffset[0]);
        const float yR = mix (dry[1], mid - side, mixOffset[1]);

        // Without a right output the two channels are averaged into the left. With no outputs at
        // all the state still advances.
        if (block.outR == nullptr)
        {
            if (block.outL != nullptr)
                block.outL[i] = (yL + yR) * 0.5f;
        }
        else
        {
            if (block.outL != nullptr)
                block.outL[i] = yL;
            block.outR[i] = yR;
        }
    }
}

} // namespace reference
