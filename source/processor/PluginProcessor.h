#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Engine.h"

#include <array>
#include <atomic>

// The plug-in object: buses, the 38 parameters, the state blob, and the
// adapter from the host's buffer to the engine. The editor and panel reach it
// only through `apvts` and the published analysis values.
class OrvoAudioProcessor : public juce::AudioProcessor
{
public:
    // The LV2 wrapper enables every bus and reads every port, so a disabled
    // "CV In" would look connected and an unconnected port would crash it:
    // under LV2 the processor declares only the main buses.
    explicit OrvoAudioProcessor (WrapperType wrapper = wrapperType_Undefined);
    ~OrvoAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using AudioProcessor::processBlock; // single precision only
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout&) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState apvts;

    // The parameter tree is not thread-safe, and hosts save and restore state on any
    // thread while the panel reads and writes the tree's root. Everything that touches
    // apvts.state outside the tree's own parameter updates holds this lock; the audio
    // thread never takes it. Falls back to a lock of its own for another processor's tree.
    static juce::CriticalSection& treeLock (juce::AudioProcessorValueTreeState&);

    // A parameter's raw value by the field it fills in the engine's record, through the
    // pointer looked up once at construction: no search by ID.
    float plainValue (float orvo::Controls::* field) const noexcept
    {
        static constexpr orvo::Controls layout {};
        return rawParams[(size_t) (&(layout.*field) - &layout.delayTime)]->load();
    }

    // Published for the panel; written only by the audio thread.
    const orvo::AnalysisFeed& analysis() const noexcept     { return engine.analysis; }

    // Engine state, for tests and tools that inspect it between blocks.
    const orvo::Engine& getEngine() const noexcept          { return engine; }

private:
    static BusesProperties busesFor (WrapperType wrapper);
    void snapToCanonicalValues();

    juce::CriticalSection treeMutex;
    std::array<std::atomic<float>*, orvo::Controls::size> rawParams {};
    orvo::Engine engine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrvoAudioProcessor)
};
