#pragma once

// Small helpers shared by the engine tests: a prepared engine with its own
// control record, deterministic test signals, and a processor driver.

#include "engine/Engine.h"
#include "processor/PluginProcessor.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace enginetest
{

constexpr float rate = 48000.0f;

struct Stereo
{
    std::vector<float> left, right;
};

// A prepared engine and the controls it is fed, rendered block by block.
struct Rig
{
    orvo::Engine engine;
    orvo::Controls snap = orvo::defaultControls();
    float tempo = 120.0f;

    explicit Rig (float sampleRate = rate)   { engine.prepare (sampleRate); }

    // Stereo in, stereo out (or mono out, left only, when monoOut is set).
    Stereo run (const std::vector<float>& inL, const std::vector<float>& inR,
                int blockSize = 512, const std::vector<float>* cv = nullptr, bool monoOut = false)
    {
        Stereo out { std::vector<float> (inL.size()), std::vector<float> (inL.size()) };
        for (size_t start = 0; start < inL.size(); start += (size_t) blockSize)
        {
            orvo::Engine::Block b;
            b.numSamples = (int) std::min ((size_t) blockSize, inL.size() - start);
            b.inL = inL.data() + start;
            b.inR = inR.data() + start;
            b.cv = cv != nullptr ? cv->data() + start : nullptr;
            b.outL = out.left.data() + start;
            b.outR = monoOut ? nullptr : out.right.data() + start;
            engine.process (snap, tempo, b);
        }
        return out;
    }

    Stereo run (const std::vector<float>& mono, int blockSize = 512)   { return run (mono, mono, blockSize); }
    Stereo silence (int n, int blockSize = 512)                      { return run (std::vector<float> ((size_t) n), blockSize); }
};

inline std::vector<float> click (int length, int at = 0, float value = 1.0f)
{
    std::vector<float> v ((size_t) length);
    v[(size_t) at] = value;
    return v;
}

// A deterministic, busy test signal: two detuned saws under a decaying
// envelope that retriggers, plus a little noise; channel 1 is detuned further.
inline std::vector<float> busySignal (int length, int channel, float sampleRate = rate)
{
    std::vector<float> v ((size_t) length);
    uint32_t noise = 12345u + (uint32_t) channel;
    double p1 = 0.0, p2 = 0.0;
    for (int i = 0; i < length; ++i)
    {
        p1 += (110.0 + 0.7 * channel) / sampleRate;
        p2 += (165.4 - 0.5 * channel) / sampleRate;
        p1 -= std::floor (p1);
        p2 -= std::floor (p2);
        noise = noise * 1664525u + 1013904223u;
        const double env = std::exp (-3.0 * std::fmod (i / (double) sampleRate, 0.5));
        const double saws = (2.0 * p1 - 1.0) + (2.0 * p2 - 1.0);
        v[(size_t) i] = (float) (0.4 * env * saws + 0.02 * ((double) noise / 4294967296.0 - 0.5));
    }
    return v;
}

inline bool bitIdentical (const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
}

inline void setParameter (OrvoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

using Settings = std::vector<std::pair<const char*, float>>;

// Renders a stereo signal through a processor in blocks of blockSize; returns L then R.
inline Stereo renderThrough (OrvoAudioProcessor& p, const Stereo& in, int blockSize)
{
    const int total = (int) in.left.size();
    p.prepareToPlay (rate, blockSize);
    Stereo out { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        buffer.setSize (2, n, false, false, true);
        buffer.copyFrom (0, 0, in.left.data() + start, n);
        buffer.copyFrom (1, 0, in.right.data() + start, n);
        p.processBlock (buffer, midi);
        std::memcpy (out.left.data() + start, buffer.getReadPointer (0), (size_t) n * sizeof (float));
        std::memcpy (out.right.data() + start, buffer.getReadPointer (1), (size_t) n * sizeof (float));
    }
    return out;
}

} // namespace enginetest
