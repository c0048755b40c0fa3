#pragma once

#include "Failure.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace orvoRender
{
// Opens a WAV, AIFF or FLAC file of one or two channels. role names the file in
// messages ("input", "--cv"). An I/O failure when it is missing, unreadable or not audio.
Failure openAudio (const juce::File&, const juce::String& role, std::unique_ptr<juce::AudioFormatReader>& reader);

// A WAV writer on file at 16 or 24-bit integer or 32-bit float.
Failure createWavWriter (const juce::File&, double sampleRate, int numChannels, int bits,
                         std::unique_ptr<juce::AudioFormatWriter>& writer);

// Writes a whole buffer as a WAV file (used for the demo's dry phrase).
Failure writeWav (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate, int bits);
} // namespace orvoRender
