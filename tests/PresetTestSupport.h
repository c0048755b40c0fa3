#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/Controls.h"

#include <vector>

// A fresh folder under the system's temporary folder, removed with everything in it.
struct PresetTempFolder
{
    PresetTempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("orvo-preset-test", {}, false))
    {
        folder.createDirectory();
    }

    ~PresetTempFolder()                                 { folder.deleteRecursively(); }

    juce::File operator/ (const char* name) const       { return folder.getChildFile (name); }

    const juce::File folder;
};

// The parameter's plain value.
inline float plainValue (juce::AudioProcessorValueTreeState& apvts, const char* id)
{
    return apvts.getRawParameterValue (id)->load();
}

// Sets a parameter as a host would (the value snaps to its range).
inline void setPlain (juce::AudioProcessorValueTreeState& apvts, const char* id, float value)
{
    auto* p = apvts.getParameter (id);
    p->setValueNotifyingHost (p->convertTo0to1 (value));
}

// The 38 plain values in Controls order.
inline orvo::Controls currentControls (juce::AudioProcessorValueTreeState& apvts)
{
    orvo::Controls c {};
    for (int i = 0; i < orvo::Controls::size; ++i)
        c[i] = plainValue (apvts, orvo::controlIds[i]);
    return c;
}

// What the parameter holds after being set to `value`: presets and files go
// through the parameter's own range, which snaps to its interval.
inline float asStored (juce::AudioProcessorValueTreeState& apvts, const char* id, float value)
{
    auto* p = apvts.getParameter (id);
    return p->convertFrom0to1 (p->convertTo0to1 (value));
}

// Moves every parameter away from its default, so that a later write must touch all of them.
inline void moveEveryControl (juce::AudioProcessorValueTreeState& apvts)
{
    for (int i = 0; i < orvo::Controls::size; ++i)
    {
        auto* p = apvts.getParameter (orvo::controlIds[i]);
        p->setValueNotifyingHost (p->getDefaultValue() < 0.5f ? 1.0f : 0.0f);
    }
}

// Records what a host sees of every parameter: gesture starts and ends, and values.
struct HostGestures : juce::AudioProcessorParameter::Listener
{
    enum Kind { begin, value, end };
    struct Event { int index; Kind kind; };

    explicit HostGestures (juce::AudioProcessor& p) : processor (p)
    {
        for (auto* param : processor.getParameters())
            param->addListener (this);
    }

    ~HostGestures() override
    {
        for (auto* param : processor.getParameters())
            param->removeListener (this);
    }

    void parameterValueChanged (int index, float) override              { events.push_back ({ index, value }); }
    void parameterGestureChanged (int index, bool starting) override    { events.push_back ({ index, starting ? begin : end }); }

    int begins() const
    {
        int n = 0;
        for (const auto& e : events)
            n += e.kind == begin ? 1 : 0;
        return n;
    }

    juce::AudioProcessor& processor;
    std::vector<Event> events;
};
