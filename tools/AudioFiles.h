#pragma once

#include "Failure.h"

#include "panel/StagedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <optional>

namespace orvoRender
{
// Opens a WAV, AIFF or FLAC file of one or two channels. role names the file in
// messages ("input", "--cv"). An I/O failure naming what is wrong: missing, a folder,
// unreadable, an encoding the readers do not take, or a file shorter than its header says.
Failure openAudio (const juce::File&, const juce::String& role, std::unique_ptr<juce::AudioFormatReader>& reader);

// The formats an output file may have, chosen by its extension.
struct OutputFormat
{
    enum class Kind { wav, aiff, flac };

    Kind kind = Kind::wav;
    int bits = 32;                       // 16 or 24 integer; 32 is floating point (WAV only)

    juce::String name() const;           // "WAV", "AIFF", "FLAC"
};

// The format for a file name (.wav, .aif, .aiff, .flac, in any case) at the given bits or
// the format's default (WAV 32-bit float, the others 24-bit). A usage failure for any
// other extension, or bits the format cannot hold; role names the file in messages.
Failure outputFormatFor (const juce::File&, std::optional<int> bits, const juce::String& role, OutputFormat& format);

// A writer into a staged file. The writer owns only a view of the file: the staged file
// keeps every write error for its finish().
Failure createWriter (orvo::StagedFile&, const OutputFormat&, double sampleRate, int numChannels,
                      std::unique_ptr<juce::AudioFormatWriter>& writer);

// Call after the writer is gone: gives a 32-bit float WAV the extended fmt chunk that
// non-integer WAV files should carry, in the room the framework's writer leaves for it.
void completeHeader (orvo::StagedFile&, const OutputFormat&);

// Writes a whole buffer as a 32-bit float WAV file into a staged file (the demo's dry phrase).
Failure writeWav (orvo::StagedFile&, const juce::AudioBuffer<float>&, double sampleRate);
} // namespace orvoRender
