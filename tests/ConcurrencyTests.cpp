// The audio thread renders while another thread automates every parameter and saves
// and restores state (hosts do both on any thread), and the message thread applies
// presets, runs the refresh tick and paints the panel. Built with ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include "TestHelpers.h"
#include "look/PluginEditor.h"
#include "panel/FactoryPresets.h"
#include "panel/OrvoPanel.h"

#include <atomic>
#include <thread>

namespace
{
using namespace orvo::test;

TEST (Concurrency, AudioHostAndPanelThreadsTogether)
{
    OrvoAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, hostRounds { 0 };

    std::thread audio ([&]
    {
        auto buffer = makeBuffer (2, 256, [] (int ch, int i) { return 0.5f * std::sin (0.03f * (float) (i + ch)); });
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            p.processBlock (buffer, midi);
            ++blocks;
        }
    });

    std::thread host ([&]
    {
        juce::Random random (42);
        juce::MemoryBlock state;
        while (! stop.load())
        {
            for (auto* param : p.getParameters())
            {
                param->beginChangeGesture();
                param->setValueNotifyingHost (random.nextFloat());
                param->endChangeGesture();
            }
            p.getStateInformation (state);
            p.setStateInformation (state.getData(), (int) state.getSize());
            ++hostRounds;
        }
    });

    {
        OrvoPanel panel (p);
        for (int round = 0; round < 40; ++round)
        {
            factory::applyPreset (p.apvts, 1 + (round * 37) % factory::highestId);
            panel.timerCallback();
            auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 0.5f);
            EXPECT_TRUE (image.isValid());
        }
    }

    stop = true;
    audio.join();
    host.join();
    EXPECT_GT (blocks.load(), 0);
    EXPECT_GT (hostRounds.load(), 0);
}
} // namespace
