#include "AudioFiles.h"

#include "FileChecks.h"
#include "FlacEnd.h"

#include <cstring>
#include <string_view>

namespace orvoRender
{
namespace
{
// What a file's header says, read by hand: enough to name an encoding the framework's
// readers refuse and to find where the audio data starts.
struct Header
{
    juce::String unsupported;            // the encoding, when the readers cannot take it
    juce::int64 dataStart = -1;          // WAV and AIFF
};

juce::String wavEncodingName (int tag, int bits)
{
    switch (tag)
    {
        case 1:      return bits == 8 || bits == 16 || bits == 24 || bits == 32 ? juce::String() : juce::String (bits) + "-bit integer";
        case 3:      return bits == 32 ? juce::String() : juce::String (bits) + "-bit floating-point";
        case 2:      return "Microsoft ADPCM";
        case 6:      return "A-law";
        case 7:      return juce::String::fromUTF8 ("\xc2\xb5-law");
        case 0x11:   return "IMA ADPCM";
        case 0x31:   return "GSM 6.10";
        case 0x50:   return "MPEG";
        case 0x55:   return "MP3";
        default:     break;
    }
    if (tag >= 0x674f && tag <= 0x6771)
        return "Ogg Vorbis";
    return "format tag 0x" + juce::String::toHexString (tag).paddedLeft ('0', 4);
}

// Visits the chunks after a 12-byte file header in order until visit returns false;
// visit gets the chunk's name, its length and the stream at the chunk's data.
template <typename Visit>
void forEachChunk (juce::InputStream& in, bool bigEndian, Visit&& visit)
{
    in.setPosition (12);
    while (! in.isExhausted())
    {
        char id[4] = {};
        if (in.read (id, 4) != 4)
            return;
        const auto length = (juce::int64) (juce::uint32) (bigEndian ? in.readIntBigEndian() : in.readInt());
        const auto start = in.getPosition();

        if (! visit (std::string_view (id, 4), length))
            return;
        in.setPosition (start + length + (length & 1));
    }
}

Header readWavHeader (juce::InputStream& in)
{
    Header header;
    forEachChunk (in, false, [&] (std::string_view id, juce::int64 length)
    {
        if (id == "data")
        {
            header.dataStart = in.getPosition();
            return false;
        }

        if (id == "fmt ")
        {
            int tag = (juce::uint16) in.readShort();
            in.skipNextBytes (12);   // channels, rate, bytes per second, block align
            const int bits = in.readShort();
            if (tag == 0xfffe && length >= 40)
            {
                in.skipNextBytes (8);   // extension size, valid bits, channel mask
                tag = (juce::uint16) in.readShort();   // the sub-format GUID starts with the tag
            }
            header.unsupported = wavEncodingName (tag, bits);
        }
        return true;
    });
    return header;
}

Header readAiffHeader (juce::InputStream& in)
{
    Header header;
    char form[4] = {};
    in.setPosition (8);
    in.read (form, 4);
    const bool compressed = std::memcmp (form, "AIFC", 4) == 0;

    forEachChunk (in, true, [&] (std::string_view id, juce::int64 length)
    {
        if (id == "SSND")
        {
            const auto offset = (juce::uint32) in.readIntBigEndian();
            header.dataStart = in.getPosition() + 4 + (juce::int64) offset;   // past the block size
            return false;
        }

        if (id == "COMM")
        {
            in.skipNextBytes (6);   // channels, frames
            const int bits = in.readShortBigEndian();
            in.skipNextBytes (10);  // rate
            char type[5] = {};
            if (compressed && length >= 22)
                in.read (type, 4);

            const juce::String compression (type);
            const bool known = ! compressed || compression.isEmpty()
                               || compression == "NONE" || compression == "twos" || compression == "sowt"
                               || compression.equalsIgnoreCase ("fl32");
            if (! known)
                header.unsupported = compression.equalsIgnoreCase ("fl64") ? "64-bit floating-point"
                                   : compression.equalsIgnoreCase ("ulaw") ? juce::String::fromUTF8 ("\xc2\xb5-law")
                                   : compression.equalsIgnoreCase ("alaw") ? "A-law"
                                   : compression == "ima4" ? "IMA ADPCM"
                                   : "compression '" + compression + "'";
            else if (bits < 1 || bits > 32)
                header.unsupported = juce::String (bits) + "-bit";
        }
        return true;
    });
    return header;
}

Header readHeader (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    char magic[12] = {};
    if (in.read (magic, 12) != 12)
        return {};
    in.setPosition (0);

    if ((std::memcmp (magic, "RIFF", 4) == 0 || std::memcmp (magic, "RF64", 4) == 0) && std::memcmp (magic + 8, "WAVE", 4) == 0)
        return readWavHeader (in);
    if (std::memcmp (magic, "FORM", 4) == 0 && (std::memcmp (magic + 8, "AIFF", 4) == 0 || std::memcmp (magic + 8, "AIFC", 4) == 0))
        return readAiffHeader (in);
    return {};
}

juce::String seconds (juce::int64 frames, double rate)
{
    return juce::String ((double) frames / rate, 2) + " s";
}

juce::String cutShort (const Shortfall& s, double rate)
{
    const juce::String bound = s.atLeast ? "at least " : "";
    return "cut short: " + bound + juce::String (s.missing) + " of its " + juce::String (s.total)
           + " sample frames are missing (" + bound + seconds (s.missing, rate) + " of " + seconds (s.total, rate) + ")";
}
} // namespace

Failure openAudio (const juce::File& file, const juce::String& role, std::unique_ptr<juce::AudioFormatReader>& reader)
{
    const auto path = role + " " + file.getFullPathName();

    if (const auto problem = inputProblem (file); problem.isNotEmpty())
        return Failure::io (path + ": " + problem);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    // Direct initialisation takes both the raw pointer of JUCE 7 and a unique_ptr.
    reader = std::unique_ptr<juce::AudioFormatReader> (formats.createReaderFor (file));

    const auto header = readHeader (file);

    if (reader == nullptr)
    {
        if (header.unsupported.isNotEmpty())
            return Failure::io (path + ": " + header.unsupported + " samples are not supported "
                                "(integer PCM or 32-bit floating point only)");
        return Failure::io (path + ": not a readable WAV, AIFF or FLAC file");
    }

    if (reader->numChannels < 1 || reader->numChannels > 2)
        return Failure::io (path + ": has " + juce::String (reader->numChannels) + " channels; mono or stereo only");

    if (! (reader->sampleRate >= 1000.0 && reader->sampleRate <= 768000.0))
        return Failure::io (path + ": unusable sample rate " + juce::String (reader->sampleRate));

    // The readers fill whatever the file lacks with silence; a file cut short is refused.
    const auto bytesPerFrame = (juce::int64) (reader->numChannels * reader->bitsPerSample / 8);
    if (header.dataStart >= 0 && bytesPerFrame > 0)
    {
        const auto promised = header.dataStart + reader->lengthInSamples * bytesPerFrame;
        const auto missingBytes = promised - file.getSize();
        if (missingBytes > 0)
            return Failure::io (path + ": " + cutShort ({ (missingBytes + bytesPerFrame - 1) / bytesPerFrame, reader->lengthInSamples, false },
                                                        reader->sampleRate));
    }
    else if (const auto shortfall = flacShortfall (file))
        return Failure::io (path + ": " + cutShort (*shortfall, reader->sampleRate));

    return {};
}

juce::String OutputFormat::name() const
{
    return kind == Kind::wav ? "WAV" : kind == Kind::aiff ? "AIFF" : "FLAC";
}

Failure outputFormatFor (const juce::File& file, std::optional<int> bits, const juce::String& role, OutputFormat& format)
{
    const auto extension = file.getFileExtension().toLowerCase();

    if (extension == ".wav")
        format.kind = OutputFormat::Kind::wav;
    else if (extension == ".aif" || extension == ".aiff")
        format.kind = OutputFormat::Kind::aiff;
    else if (extension == ".flac")
        format.kind = OutputFormat::Kind::flac;
    else
        return Failure::usage (role + " " + file.getFullPathName() + ": "
                               + (extension.isEmpty() ? juce::String ("no extension") : "unknown extension '" + extension + "'")
                               + "; the output format comes from it: .wav, .aif, .aiff or .flac");

    const bool isWav = format.kind == OutputFormat::Kind::wav;
    format.bits = bits.value_or (isWav ? 32 : 24);

    if (! isWav && format.bits == 32)
        return Failure::usage ("--bits 32: " + format.name() + " output takes 16 or 24 bits (32-bit floating point is WAV only)");
    return {};
}

Failure createWriter (orvo::StagedFile& file, const OutputFormat& format, double sampleRate, int numChannels,
                      std::unique_ptr<juce::AudioFormatWriter>& writer)
{
    std::unique_ptr<juce::AudioFormat> codec;
    switch (format.kind)
    {
        case OutputFormat::Kind::wav:   codec = std::make_unique<juce::WavAudioFormat>(); break;
        case OutputFormat::Kind::aiff:  codec = std::make_unique<juce::AiffAudioFormat>(); break;
        case OutputFormat::Kind::flac:  codec = std::make_unique<juce::FlacAudioFormat>(); break;
    }

    constexpr int flacDefaultQuality = 5;
    const int quality = format.kind == OutputFormat::Kind::flac ? flacDefaultQuality : 0;
    auto stream = file.createStream();

   #if JUCE_VERSION >= 0x080009
    const auto options = juce::AudioFormatWriterOptions{}
                             .withSampleRate (sampleRate)
                             .withNumChannels (numChannels)
                             .withBitsPerSample (format.bits)
                             .withQualityOptionIndex (quality)
                             .withSampleFormat (format.bits == 32 ? juce::AudioFormatWriterOptions::SampleFormat::floatingPoint
                                                                  : juce::AudioFormatWriterOptions::SampleFormat::integral);
    writer = codec->createWriterFor (stream, options);
   #else
    // The writer owns the stream only when it succeeds.
    writer.reset (codec->createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, format.bits, {}, quality));
    if (writer != nullptr)
        stream.release();
   #endif

    if (writer == nullptr)
        return Failure::io ("cannot write " + format.name() + " to " + file.destination().getFullPathName()
                            + (file.error().isNotEmpty() ? ": " + file.error() : juce::String()));
    return {};
}

void completeHeader (orvo::StagedFile& file, const OutputFormat& format)
{
    if (format.kind != OutputFormat::Kind::wav || format.bits != 32)
        return;

    // The framework writes a plain 16-byte fmt chunk after a 52-byte JUNK chunk kept for
    // a 64-bit header. A float fmt chunk needs the 2-byte extension size as well: taking
    // it from the JUNK chunk keeps the data where it is. Any other layout is left alone.
    constexpr int junkAt = 12, fmtAt = 72, end = 96;
    char header[end];
    if (! file.readBack (0, header, sizeof (header)))
        return;

    const auto at = [&header] (int offset, const char* text) { return std::memcmp (header + offset, text, 4) == 0; };
    const auto number = [&header] (int offset) { return juce::ByteOrder::littleEndianInt (header + offset); };
    if (! (at (0, "RIFF") && at (8, "WAVE") && at (junkAt, "JUNK") && number (junkAt + 4) == 52
           && at (fmtAt, "fmt ") && number (fmtAt + 4) == 16 && juce::ByteOrder::littleEndianShort (header + fmtAt + 8) == 3))
        return;

    char mended[end - junkAt] = {};
    std::memcpy (mended, "JUNK", 4);
    const auto putInt = [&mended] (int offset, juce::uint32 v) { for (int i = 0; i < 4; ++i) mended[offset + i] = (char) ((v >> (8 * i)) & 0xff); };
    putInt (4, 50);
    std::memcpy (mended + 58, "fmt ", 4);
    putInt (62, 18);
    std::memcpy (mended + 66, header + fmtAt + 8, 16);   // the fields as written, then a zero extension size
    file.overwrite (junkAt, mended, sizeof (mended));
}

Failure writeWav (orvo::StagedFile& file, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const OutputFormat format;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer;
        if (auto failure = createWriter (file, format, sampleRate, buffer.getNumChannels(), writer))
            return failure;
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    }
    completeHeader (file, format);
    return {};
}
} // namespace orvoRender
