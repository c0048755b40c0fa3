// Cost of the front panel's drawing, in milliseconds of wall time at scale 1:
// the painted faceplate alone, a full frame of the editor as the window draws it,
// and a refresh tick (what it invalidates, painted as the window would) while audio
// plays and while nothing changes. "/layered" is the panel's own drawing, "/reference"
// its reference drawing that paints every part afresh (the drawing before the still
// picture was kept). "/cold" frames redraw the kept picture too, as after a resize.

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
    juce::Image image { juce::Image::ARGB, 1290, 780, true }; // as the X window and pictures
    RepaintRecorder* recorder = new RepaintRecorder();

    explicit Window (bool layered)
    {
        editor.getPanel().setLayeredDrawing (layered);
        editor.setSize (1290, 780);
        editor.setCachedComponentImage (recorder);
        editor.setVisible (true);
        editor.getPanel().timerCallback();
        paint (editor.getLocalBounds());
    }

    void paint (const juce::RectangleList<int>& clip)
    {
        juce::RectangleList<int> inside (clip);
        inside.clipTo (editor.getLocalBounds().getIntersection (image.getBounds()));
        if (inside.isEmpty())
            return;

        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, inside);
        juce::Graphics g (context);
        editor.paintEntireComponent (g, true);
    }

    // One refresh tick and the repaint it asks for. Returns the invalidated area.
    // Kept out of line so that a profiler can count exactly the ticks.
    __attribute__ ((noinline)) int tick()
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

void fullFrame (benchmark::State& state, bool layered, bool cold)
{
    Window window (layered);

    for (auto _ : state)
    {
        if (cold)
        {
            // Alternating between two sizes makes every frame draw the kept picture afresh.
            state.PauseTiming();
            window.editor.setSize (1290, window.editor.getHeight() == 780 ? 781 : 780);
            state.ResumeTiming();
        }
        window.paint (window.editor.getLocalBounds());
        benchmark::DoNotOptimize (window.image.getPixelAt (640, 390));
    }
}
BENCHMARK_CAPTURE (fullFrame, layered, true, false)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (fullFrame, layered/cold, true, true)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (fullFrame, reference, false, false)->Unit (benchmark::kMillisecond)->UseRealTime();

void tickWhileAudioPlays (benchmark::State& state, bool layered)
{
    Window window (layered);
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
BENCHMARK_CAPTURE (tickWhileAudioPlays, layered, true)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (tickWhileAudioPlays, reference, false)->Unit (benchmark::kMillisecond)->UseRealTime();

// A knob whose body changes (as when the mouse enters or leaves it): the still picture
// redraws that knob's area, and the window repaints it. Hiding and showing the knob
// takes the same way through the drawing as its accent changing.
void knobBodyChange (benchmark::State& state, bool layered)
{
    Window window (layered);
    auto& slider = window.editor.getPanel().getControl (2).slider;

    for (auto _ : state)
    {
        window.recorder->regions.clear();
        slider.setVisible (! slider.isVisible());
        const auto regions = window.recorder->regions;
        window.paint (regions);
    }
}
BENCHMARK_CAPTURE (knobBodyChange, layered, true)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (knobBodyChange, reference, false)->Unit (benchmark::kMillisecond)->UseRealTime();

void idleTick (benchmark::State& state, bool layered)
{
    Window window (layered);
    window.tick();
    double pixels = 0.0;

    for (auto _ : state)
        pixels += window.tick();

    state.counters["pixels"] = pixels / (double) state.iterations();
}
BENCHMARK_CAPTURE (idleTick, layered, true)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE (idleTick, reference, false)->Unit (benchmark::kMillisecond)->UseRealTime();
}
