// Cost of one full frame of the front panel at scale 1, in milliseconds of wall time:
// the painted faceplate alone, and the whole panel with its controls as the window draws it.

#include <benchmark/benchmark.h>

#include "look/Faceplate.h"
#include "panel/OrvoPanel.h"
#include "processor/PluginProcessor.h"

namespace
{
// A processor that has run a loud block, so lamps, valve and scopes show something.
struct LoudProcessor
{
    OrvoAudioProcessor processor;

    LoudProcessor()
    {
        processor.prepareToPlay (48000.0, 2048);
        juce::AudioBuffer<float> buffer (2, 2048);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 2048; ++i)
                buffer.setSample (ch, i, 0.8f * std::sin (0.03f * (float) i + (float) ch));
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }
};

void faceplateFrame (benchmark::State& state)
{
    LoudProcessor loud;
    juce::Image image (juce::Image::ARGB, 1290, 780, true);

    for (auto _ : state)
    {
        juce::Graphics g (image);
        paintFaceplate (g, loud.processor, false);
        benchmark::DoNotOptimize (image.getPixelAt (640, 390));
    }
}
BENCHMARK (faceplateFrame)->Unit (benchmark::kMillisecond)->UseRealTime();

void panelFrame (benchmark::State& state)
{
    LoudProcessor loud;
    OrvoPanel panel (loud.processor);
    panel.setSize (1290, 780);

    for (auto _ : state)
    {
        auto image = panel.createComponentSnapshot (panel.getLocalBounds(), true, 1.0f);
        benchmark::DoNotOptimize (image.getPixelAt (640, 390));
    }
}
BENCHMARK (panelFrame)->Unit (benchmark::kMillisecond)->UseRealTime();
}
