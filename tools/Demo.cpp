/*
 * Synthesises a short phrase of plucked notes and drum hits, saves it and renders it through three
 * presets. demoPhrase mixes pluck and click into one stereo buffer, both drawing on a single Noise
 * generator, so the order of those calls decides the samples. runDemo commits the phrase as
 * dry.wav first, because the later renders take it as their input. A Failure that converts to true
 * ends the run at once.
 */
#include "Demo.h"

#include "AudioFiles.h"
#include "RenderCommand.h"
#include "StagedOutputs.h"
#include "StandardOutput.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace orvoRender
{
namespace
{
constexpr double demoRate = 48000.0;
constexpr double twoPi = 6.283185307179586;

// A linear congruential generator with a fixed seed; its unsigned arithmetic wraps modulo 2^32.
// The state is scaled to -1 .. 1, so 2147483648 gives 0.
struct Noise
{
    juce::uint32 state = 12345;
    float next() noexcept
    {
        state = state * 1664525u + 1013904223u;
        return (float) state * (1.0f / 2147483648.0f) - 1.0f;
    }
};

// A plucked string: a burst of noise circulating in a tuned, slightly lossy loop.
void pluck (juce::AudioBuffer<float>& out, double rate, double startSeconds, double hz,
            float gain, float pan, Noise& noise)
{
    // The loop's length sets the pitch: 48000 / 220 rounds to 218 samples.
    const int period = juce::jmax (2, (int) std::lround (rate / hz));
    std::vector<float> loop ((size_t) period);
    for (auto& s : loop)
        s = noise.next();

    const int start = (int) (startSeconds * rate);
    // Notes are cut at the buffer's end: one starting at 2.75 s gets 1.25 s of its 1.6 s. A start
    // past the end gives a negative length, and nothing is added.
    const int length = juce::jmin (out.getNumSamples() - start, (int) (rate * 1.6));
    // Equal-power panning: the squares of the two gains sum to gain squared. pan must stay within
    // 0 .. 1, or a square root gets a negative argument.
    const float left = gain * std::sqrt (1.0f - pan), right = gain * std::sqrt (pan);

    size_t k = 0;
    for (int i = 0; i < length; ++i)
    {
        const size_t next = (k + 1) % loop.size();
        const float s = loop[k];
        // Averaging neighbours damps the high partials fastest, and 0.996 makes the whole loop
        // decay. The sample is read beforehand because this overwrites its slot for the next pass.
        loop[k] = 0.996f * 0.5f * (loop[k] + loop[next]);
        k = next;

        out.addSample (0, start + i, s * left);
        out.addSample (1, start + i, s * right);
    }
}

// A drum-like hit: a falling sine thump under a short bright noise click.
void click (juce::AudioBuffer<float>& out, double rate, double startSeconds, float gain, Noise& noise)
{
    const int start = (int) (startSeconds * rate);
    const int length = juce::jmin (out.getNumSamples() - start, (int) (rate * 0.25));
    double phase = 0.0;
    float previous = 0.0f;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / rate;
        const double hz = 55.0 + 110.0 * std::exp (-t * 30.0);
        // Phase is accumulated because the pitch changes at every sample, falling from 165 Hz
        // towards 55 Hz.
        phase += twoPi * hz / rate;

        const float n = noise.next();
        const float bright = n - previous;   // a first difference: the click's top end
        previous = n;

        // The click is down to 5 % after 10 ms; the thump still has 3 % left when the 0.25 s end.
        const float s = (float) (std::sin (phase) * std::exp (-t * 14.0))
                        + 0.5f * bright * (float) std::exp (-t * 300.0);
        out.addSample (0, start + i, s * gain);
        out.addSample (1, start + i, s * gain);
    }
}
} // namespace

juce::AudioBuffer<float> demoPhrase (double rate)
{
    juce::AudioBuffer<float> out (2, (int) (rate * 4.0));
    out.clear();
    Noise noise;

    // A minor phrase in eighths at 120 BPM, fanned across the stereo field.
    const double notes[] = { 220.0, 261.63, 329.63, 392.0, 440.0, 392.0, 329.63, 293.66,
                             261.63, 329.63, 220.0, 196.0 };
    // The multiplier scatters neighbouring notes: the first three get pan 0.2, 0.7 and 0.5.
    for (int i = 0; i < (int) std::size (notes); ++i)
        pluck (out, rate, 0.25 * i, notes[i], 0.5f, 0.2f + 0.6f * (float) ((i * 5) % 7) / 6.0f, noise);

    for (int beat = 0; beat < 6; ++beat)
        click (out, rate, 0.5 * beat, beat % 2 == 0 ? 0.6f : 0.35f, noise);

    // Overlapping notes add up, so the mix is scaled to a peak of 0.7; the test avoids dividing by
    // zero on silence.
    const float peak = out.getMagnitude (0, out.getNumSamples());
    if (peak > 0.0f)
        out.applyGain (0.7f / peak);
    return out;
}

Failure runDemo (const juce::File& dir)
{
    if (! dir.isDirectory() && ! dir.createDirectory())
        return Failure::io ("--demo " + dir.getFullPathName() + ": cannot create the folder");

    const auto dry = dir.getChildFile ("dry.wav");
    {
        // The block destroys staged before any render reads dry.wav.
        StagedOutputs staged;
        if (auto failure = staged.check (dry, "--demo"))
            return failure;
        auto& file = staged.open (dry);
        if (auto failure = writeWav (file, demoPhrase (demoRate), demoRate))
            return failure;
        if (auto failure = staged.finish (file))
            return failure;
        if (auto failure = staged.commit())
            return failure;
    }
    if (auto failure = printToStandardOutput (dry.getFullPathName() + "\n"))
        return failure;

    struct ModeRender { const char* file; const char* preset; };
    const ModeRender renders[] = {
        { "delay-tape-drift.wav", "Tape drift" },
        { "flanger-industrial-comb.wav", "Industrial comb" },
        { "ensemble-vintage-ensemble.wav", "Vintage ensemble" },
    };

    for (auto& r : renders)
    {
        RenderOptions options;
        options.input = dry;
        options.output = dir.getChildFile (r.file);
        options.preset = r.preset;
        options.quiet = true;

        if (auto failure = runCommand (options))
            return failure;
        if (auto failure = printToStandardOutput (options.output->getFullPathName() + "\n"))
            return failure;
    }
    return {};
}
} // namespace orvoRender
