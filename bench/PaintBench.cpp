// Cost of the front panel's drawing, in milliseconds of wall time at scale 1:
// the painted faceplate alone, a full frame of the editor as the window draws it,
// and a refresh tick (what it invalidates, painted as the window would) while audio
// plays and while nothing changes.

#include <benchmark/benchmark.h>

#include "look/Faceplate.h"
#include "look/PluginEditor.h"
#include "panel/OrvoPanel.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int tickSamples = 1920; // 40 ms of audio between two ticks

// A processor fed with a loud sine, so lamps, valve and scopes show something.
struct LoudProcessor
{
    OrvoAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, tickSamples };
    juce::MidiBuffer midi;
    int phase = 0;

    LoudProcessor()
    {
        processor.prepareToPlay (sampleRate, tickSamples);
        play();
    }

    // The next 40 ms of a sine whose level swells and fades over two seconds.
    void play()
    {
        for (int i = 0; i < tickSamples; ++i, ++phase)
        {
            const float level = 0.45f + 0.4f * std::sin (0.00006f * (float) phase);
            for (int ch = 0; ch < 2; ++ch)
                buffer.setSample (ch, i, level * std::sin (0.03f * (float) phase + (float) ch));
        }
        processor.processBlock (buffer, midi);
    }
};

// Catches every region the panel and its children invalidate, in editor coordinates,
// as the window's peer would receive them.
struct RepaintRecorder : juce::CachedComponentImage
{
    juce::RectangleList<int> regions;

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                              { regions.add ({ 0, 0, 1 << 16, 1 << 16 }); return true; }
    bool invalidate (const juce::Rectangle<int>& area) override { regions.add (area); return true; }
    void releaseResources() override {}
};

// The editor at 1290 x 780 with its window's picture, painted as the window paints it.
struct Window
{
    LoudProcessor loud;
    OrvoAudioProcessorEditor editor { loud.processor };
    juce::Image image { juce::Image::RGB, 1290, 780, true };
    RepaintRecorder* recorder = new RepaintRecorder();

    Window()
    {
        editor.setSize (1290, 780);
        editor.setCachedComponentImage (recorder);
        editor.setVisible (true);
        editor.getPanel().timerCallback();
        paint (editor.getLocalBounds());
    }

    void paint (const juce::RectangleList<int>& clip)
    {
        juce::RectangleList<int> inside (clip);
        inside.clipTo (editor.getLocalBounds());
        if (inside.isEmpty())
            return;

        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, inside);
        juce::Graphics g (context);
        editor.paintEntireComponent (g, true);
    }

    // One refresh tick and the repaint it asks for. Returns the invalidated area.
    int tick()
    {
        recorder->regions.clear();
        editor.getPanel().timerCallback();
        const auto regions = recorder->regions;
        paint (regions);

        int area = 0;
        for (auto& r : regions)
            area += r.getIntersection (editor.getLocalBounds()).getWidth() * r.getIntersection (editor.getLocalBounds()).getHeight();
        return area;
    }
};

void faceplate (benchmark::State& state)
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
BENCHMARK (faceplate)->Unit (benchmark::kMillisecond)->UseRealTime();

void fullFrame (benchmark::State& state)
{
    Window window;

    for (auto _ : state)
    {
        window.paint (window.editor.getLocalBounds());
        benchmark::DoNotOptimize (window.image.getPixelAt (640, 390));
    }
}
BENCHMARK (fullFrame)->Unit (benchmark::kMillisecond)->UseRealTime();

void tickWhileAudioPlays (benchmark::State& state)
{
    Window window;
    double pixels = 0.0;

    for (auto _ : state)
    {
        state.PauseTiming();
        window.loud.play();
        state.ResumeTiming();
        pixels += window.tick();
    }

    state.counters["pixels"] = pixels / (double) state.iterations();
}
BENCHMARK (tickWhileAudioPlays)->Unit (benchmark::kMillisecond)->UseRealTime();

void idleTick (benchmark::State& state)
{
    Window window;
    window.tick();
    double pixels = 0.0;

    for (auto _ : state)
        pixels += window.tick();

    state.counters["pixels"] = pixels / (double) state.iterations();
}
BENCHMARK (idleTick)->Unit (benchmark::kMillisecond)->UseRealTime();
}
