#pragma once

#include "processor/PluginProcessor.h"

#include <functional>

namespace orvo::test
{
// Sets a parameter by its plain value, as a host does.
inline void setPlain (OrvoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// A play head that reports a fixed tempo, or none.
struct FixedTempo : juce::AudioPlayHead
{
    std::optional<double> bpm;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (bpm)
            info.setBpm (*bpm);
        return info;
    }
};

// Runs the buffer through the processor in blocks of blockSize, in place.
inline void processInBlocks (OrvoAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = juce::jmin (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        p.processBlock (block, midi);
    }
}

// A buffer of numChannels filled by f (channel, sample).
inline juce::AudioBuffer<float> makeBuffer (int numChannels, int numSamples, const std::function<float (int, int)>& f)
{
    juce::AudioBuffer<float> b (numChannels, numSamples);
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < numSamples; ++i)
            b.setSample (ch, i, f (ch, i));
    return b;
}
} // namespace orvo::test
