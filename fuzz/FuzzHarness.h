#pragma once

#include "engine/Controls.h"
#include "panel/PresetFile.h"
#include "processor/ParameterXml.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

// One processor for a whole fuzzing run. Constructing a processor per input cost
// more than everything the input itself exercised; instead the processor is brought
// back after each input to what a freshly constructed one holds, and the render runs
// only for value sets it has not rendered before. The tests run the same harness
// against fresh processors to show the two agree.
namespace orvo::fuzz
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// The plain values the engine reads, in its own order.
using Values = std::array<float, Controls::size>;

inline bool sameBits (const Values& a, const Values& b)
{
    return std::memcmp (a.data(), b.data(), sizeof (float) * a.size()) == 0;
}

inline Values valuesOf (const OrvoAudioProcessor& p)
{
    Values v {};
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = p.apvts.getRawParameterValue (controlIds[i])->load();
    return v;
}

// The short render every check uses: a fixed sine pair through one block.
inline juce::AudioBuffer<float> renderBlock (OrvoAudioProcessor& p)
{
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < blockSize; ++i)
            buffer.setSample (ch, i, std::sin (0.05f * (float) (i + 7 * ch)));
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    return buffer;
}

// The ways outside input reaches the processor.
inline void applyState (OrvoAudioProcessor& p, const uint8_t* data, size_t size)
{
    p.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
}

// The bytes become the contents of `file`, which is then loaded as a preset. Written
// with the C library: the framework's file stream syncs to disk on every close.
inline void applyPresetFile (OrvoAudioProcessor& p, const juce::File& file, const uint8_t* data, size_t size)
{
    auto* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    if (out == nullptr)
        return;
    const bool written = std::fwrite (data, 1, size, out) == size;
    if (std::fclose (out) != 0 || ! written)
        return;
    presetFile::load (p.apvts, file);
}

// A file for one run, deleted with the object; in memory where the system has a folder for that.
inline juce::TemporaryFile scratchFile()
{
    const juce::File shm ("/dev/shm");
    const auto folder = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
    return juce::TemporaryFile (folder.getChildFile ("orvo-fuzz.xml"));
}

class Harness : private juce::ValueTree::Listener
{
public:
    Harness()
    {
        for (int i = 0; i < Controls::size; ++i)
        {
            raw[(size_t) i] = processor.apvts.getRawParameterValue (controlIds[i]);
            range[(size_t) i] = processor.apvts.getParameter (controlIds[i])->getNormalisableRange();
        }
        processor.apvts.state.addListener (this);
        reset();
        defaults = values();
    }

    ~Harness() override { processor.apvts.state.removeListener (this); }

    OrvoAudioProcessor& get() noexcept { return processor; }

    Values values() const noexcept
    {
        Values v {};
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = raw[i]->load();
        return v;
    }

    // What a freshly constructed processor holds: an empty parameter tree read the way
    // host state is read, so every parameter takes its default through the processor's
    // own path and the tree keeps nothing else (no factoryProgram, no foreign content).
    void reset()
    {
        orvo::parameterXml::replaceState (processor.apvts, juce::XmlElement ("PARAMETERS"));
        treeTouched = false;
    }

    // A render from a freshly prepared engine, as a fresh processor would give.
    juce::AudioBuffer<float> render()
    {
        processor.prepareToPlay (sampleRate, blockSize);
        return renderBlock (processor);
    }

    // One fuzzer input. Aborts (a finding) when a value leaves its range or the render
    // leaves +-1; `inspect` then sees the processor as the input left it. The reset comes
    // after the input, not before: an input then leaves as much memory held as it found,
    // and libFuzzer runs every input that ends holding more a second time, looking for leaks.
    template <typename Apply, typename Inspect>
    void run (Apply&& apply, Inspect&& inspect)
    {
        apply (processor);

        const auto v = values();
        for (size_t i = 0; i < v.size(); ++i)
            if (! std::isfinite (v[i]) || v[i] < range[i].start || v[i] > range[i].end)
                std::abort();

        if (! rendered (v))
        {
            const auto buffer = render();
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (const float y = buffer.getSample (ch, i); ! std::isfinite (y) || std::abs (y) > 1.0f)
                        std::abort();
        }

        inspect (processor);

        // An input that changed neither the tree nor a value left nothing to undo.
        if (treeTouched || ! sameBits (v, defaults))
            reset();

        // Every new name the input used would stay in the framework's identifier pool
        // until its own sweep (every 30 s), making each lookup slower and each such
        // input end holding more memory than it found.
        juce::StringPool::getGlobalPool().garbageCollect();
    }

    template <typename Apply>
    void run (Apply&& apply)
    {
        run (std::forward<Apply> (apply), [] (OrvoAudioProcessor&) {});
    }

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { treeTouched = true; }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override            { treeTouched = true; }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override     { treeTouched = true; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override             { treeTouched = true; }
    void valueTreeRedirected (juce::ValueTree&) override                              { treeTouched = true; }

    // The render depends only on the values, so a set rendered before proves nothing new.
    // Sets seen are kept in a table made once, one set per slot: true when v is there,
    // otherwise v takes the slot.
    bool rendered (const Values& v)
    {
        uint64_t hash = 14695981039346656037ull;
        for (auto byte : std::string_view (reinterpret_cast<const char*> (v.data()), sizeof (float) * v.size()))
            hash = (hash ^ (uint8_t) byte) * 1099511628211ull;

        auto& slot = renderedSets[(size_t) (hash % renderedSets.size())];
        if (sameBits (slot, v))
            return true;
        slot = v;
        return false;
    }

    OrvoAudioProcessor processor;
    std::array<std::atomic<float>*, Controls::size> raw {};
    std::array<juce::NormalisableRange<float>, Controls::size> range {};
    Values defaults {};
    // Starts with sets no input can leave (NaN fails the range check first).
    std::vector<Values> renderedSets = std::vector<Values> (4096, notRendered());
    bool treeTouched = true;

    static Values notRendered()
    {
        Values v;
        v.fill (std::numeric_limits<float>::quiet_NaN());
        return v;
    }
};

// Parameters and timers need a message manager; a static initialiser double-frees at exit.
inline void initialiseOnce()
{
    static auto* gui = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (gui);
}

} // namespace orvo::fuzz

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
