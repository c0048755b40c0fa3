#pragma once

#include "Failure.h"

#include "panel/StagedFile.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

struct sf_private_tag;

namespace orvoRender
{
// An audio file to read, through libsndfile: every format it reads (WAV, RF64, W64,
// AIFF, CAF, FLAC, Ogg Vorbis, Opus, MP3, …), one or two channels.
class AudioInput
{
public:
    AudioInput() = default;
    ~AudioInput();

    // role names the file in messages ("input", "--cv"). An I/O failure naming what is
    // wrong: missing, a folder, unreadable, not audio, too many channels, or cut short
    // (the header promises more sample frames than the file holds).
    Failure open (const juce::File&, const juce::String& role);

    int channels() const noexcept          { return numChannels; }
    double sampleRate() const noexcept     { return rate; }
    juce::int64 frames() const noexcept    { return length; }

    // The next n frames into the first channels of dest; past the end, silence. A failure
    // when the data stops before the length the file promised.
    Failure read (float* const* dest, int n);

    const juce::String& description() const noexcept   { return described; }

private:
    Failure countFrames();
    Failure shortfall (juce::int64 present, const juce::String& detail) const;

    sf_private_tag* file = nullptr;
    juce::String described;
    int numChannels = 0, format = 0;
    double rate = 0.0;
    juce::int64 length = 0, position = 0;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (AudioInput)
};

// The formats an output file may have, chosen by its extension (or --format).
struct OutputFormat
{
    enum class Kind { wav, aiff, flac, w64, caf, ogg, opus, mp3 };

    Kind kind = Kind::wav;
    int bits = 32;                       // 16 or 24 integer, 32 floating point; 0 for the lossy ones
    std::optional<double> quality;       // 0 … 10, best at 10; lossy only; unset: the encoder's default

    juce::String name() const;           // "WAV", "FLAC", "Ogg Vorbis", …
    juce::String extension() const;      // ".wav", ".flac", ".ogg", …
    bool lossy() const noexcept          { return kind == Kind::ogg || kind == Kind::opus || kind == Kind::mp3; }
};

// The extensions and --format names orvo-render writes, for messages and help.
juce::String writableExtensions();
juce::String formatNames();

// The format for a file name (its extension, in any case) or a --format name, at the given
// bits or the format's default. A usage failure for an unknown extension, bits the format
// cannot hold, or a quality for a lossless format; role names the file in messages.
Failure outputFormatFor (const juce::File&, std::optional<int> bits, std::optional<double> quality,
                         const juce::String& role, OutputFormat& format);
Failure outputFormatNamed (const juce::String& name, std::optional<int> bits, std::optional<double> quality,
                           OutputFormat& format);

// The writable format an input file has, as --format would name it; empty when there is none.
juce::String formatNameOf (const juce::File& input);

// A file being written into a staged file. libsndfile writes through our own calls, so
// every write error (a full disk, a size limit) is kept by the staged file.
class AudioOutput
{
public:
    AudioOutput() = default;
    ~AudioOutput();

    // A WAV is written as RF64 that the library turns into a plain WAV at the end unless
    // its data passed 4 GB.
    Failure open (orvo::StagedFile&, const OutputFormat&, double sampleRate, int numChannels);

    // False once a write has failed; the staged file or the library holds the reason.
    bool write (const float* const* channels, int n);

    // Completes the file (its header); call before the staged file is finished.
    Failure close();

    juce::String error() const;

private:
    orvo::StagedFile* staged = nullptr;
    sf_private_tag* file = nullptr;
    OutputFormat format;
    int numChannels = 0;
    std::vector<float> interleaved;

    JUCE_DECLARE_NON_COPYABLE (AudioOutput)
};

// Writes a whole buffer as a 32-bit float WAV file into a staged file (the demo's dry phrase).
Failure writeWav (orvo::StagedFile&, const juce::AudioBuffer<float>&, double sampleRate);
} // namespace orvoRender
