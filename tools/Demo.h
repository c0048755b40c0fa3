#pragma once

#include "Failure.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace orvoRender
{
// A few seconds of dry stereo music made here from nothing: plucked-string tones
// over a drum-like click. Deterministic: the same samples on every run.
juce::AudioBuffer<float> demoPhrase (double sampleRate);

// Writes dir/dry.wav and one render per mode with a fitting factory preset,
// creating dir when needed, and prints the paths on stdout.
Failure runDemo (const juce::File& dir);
} // namespace orvoRender
