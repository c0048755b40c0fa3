#include "AudioFiles.h"

#include "FileChecks.h"
#include "StandardOutput.h"

#include <sndfile.h>

#include <cstring>
#include <mutex>

namespace orvoRender
{
namespace
{
juce::String seconds (juce::int64 frames, double rate)
{
    return juce::String ((double) frames / rate, 2) + " s";
}

// libsndfile's error texts read "Error : flac decoder lost sync."; in our line they follow a colon.
juce::String libraryText (const char* text)
{
    auto t = juce::String::fromUTF8 (text).trim();
    if (t.startsWithIgnoreCase ("error :"))
        t = t.fromFirstOccurrenceOf (":", false, false).trim();
    t = t.trimCharactersAtEnd (".");
    // Lowers the first letter only, so names further into the text keep their capitals; an empty
    // text stays empty.
    return t.substring (0, 1).toLowerCase() + t.substring (1);
}

juce::String logOf (SNDFILE* file)
{
    // Zeroed, with the last byte held back from the library, so the text ends in a null; a log
    // longer than the buffer loses its end.
    char log[16384] = {};
    sf_command (file, SFC_GET_LOG_INFO, log, sizeof (log) - 1);
    return juce::String::fromUTF8 (log);
}

// Bytes per sample of the uncompressed encodings, 0 for the others.
int bytesPerSample (int format)
{
    // The 0 tells promisedFrames that bytes cannot be turned into frames by division, and it falls
    // back on a proportion.
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8: case SF_FORMAT_PCM_U8: case SF_FORMAT_ULAW: case SF_FORMAT_ALAW:  return 1;
        case SF_FORMAT_PCM_16:   return 2;
        case SF_FORMAT_PCM_24:   return 3;
        case SF_FORMAT_PCM_32: case SF_FORMAT_FLOAT:  return 4;
        case SF_FORMAT_DOUBLE:   return 8;
        default:                 return 0;
    }
}

// A number after text in a line of libsndfile's log, or -1.
juce::int64 numberAfter (const juce::String& line, const char* text)
{
    if (! line.contains (text))
        return -1;
    const auto digits = line.fromFirstOccurrenceOf (text, false, false).trimStart().initialSectionContainingOnly ("0123456789");
    // -1 rather than 0 when no digits follow, because 0 is a count the log may really hold.
    return digits.isEmpty() ? -1 : digits.getLargeIntValue();
}

// How many sample frames the header promised, when libsndfile found the file shorter. The
// library shortens the length to what is there and says so in its log: "data : 384000
// (should be 199942)" for a chunk longer than the file, "Frame count read from 'COMM' chunk
// (48000) not equal to ..." for AIFF. Nothing when the log reports no such mismatch.
std::optional<juce::int64> promisedFrames (SNDFILE* file, const SF_INFO& info)
{
    // Byte counts, with -1 for a chunk the log does not complain about.
    juce::int64 dataMissing = -1, containerMissing = -1, dataPresent = -1;

    for (auto& line : juce::StringArray::fromLines (logOf (file)))
    {
        // This count is in frames already, so it needs no conversion and ends the search.
        if (const auto counted = numberAfter (line, "Frame count read from 'COMM' chunk ("); counted > info.frames)
            return counted;

        const auto claimed = numberAfter (line, " : "), actual = numberAfter (line, "(should be ");
        // Skips lines without both numbers, and those where the file holds at least as much as its
        // header claims.
        if (claimed < 0 || actual < 0 || claimed <= actual)
            continue;

        const auto chunk = line.upToFirstOccurrenceOf (":", false, false).trim();
        if (chunk == "data" || chunk == "SSND")
        {
            dataMissing = claimed - actual;
            dataPresent = actual;
        }
        else if (chunk.equalsIgnoreCase ("RIFF") || chunk == "FORM" || chunk == "RF64")
        {
            containerMissing = claimed - actual;
        }
    }

    // The data chunk's own gap is preferred: the container's size also covers the other chunks, so
    // it only stands in when the data chunk reported nothing.
    const auto missingBytes = dataMissing >= 0 ? dataMissing : containerMissing;
    if (missingBytes <= 0)
        return std::nullopt;

    const auto frameBytes = (juce::int64) (bytesPerSample (info.format) * info.channels);
    // Rounds up, since a frame cut in the middle is missing too. For 16-bit stereo, 384000 claimed
    // and 199942 present leave 184058 bytes missing: 46015 frames of 4 bytes, which with the 49985
    // found make the full 96000.
    if (frameBytes > 0)
        return info.frames + (missingBytes + frameBytes - 1) / frameBytes;
    // With 1000 frames found in 500 bytes and 500 bytes missing, the promise comes to 2000 frames.
    // Without a size for the data present there is nothing to scale by, and no promise is
    // returned.
    if (dataPresent > 0)   // a compressed encoding: in proportion
        return info.frames + (info.frames * missingBytes + dataPresent - 1) / dataPresent;
    return std::nullopt;
}

// libsndfile keeps the error and the log of an open that failed in one place for the whole
// process; the batch's workers open files at once, so each open and its reading of them
// hold this.
std::mutex failedOpenState;

struct FlacLength { juce::int64 frames; double rate; };

// What a FLAC file's stream info claimed, from the log of an open that failed: the library
// logs the block ("FLAC Stream Metadata", "Sample rate : 48000", "Frames      : 48000")
// before the rest of the metadata turns out to be cut. Nothing without a length.
std::optional<FlacLength> flacStreamInfo (const juce::String& log)
{
    juce::int64 frames = -1, rate = -1;
    bool inStreamInfo = false;
    for (auto& line : juce::StringArray::fromLines (log))
    {
        if (line.startsWith ("FLAC Stream Metadata"))
            inStreamInfo = true;
        else if (inStreamInfo && line.trimStart().startsWith ("Sample rate"))
            rate = numberAfter (line, ":");
        else if (inStreamInfo && line.trimStart().startsWith ("Frames"))
            frames = numberAfter (line, ":");
    }
    if (frames > 0 && rate > 0)
        return FlacLength { frames, (double) rate };
    return std::nullopt;
}

bool isMpeg (int format)   { return (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG; }
} // namespace

// Also closes a file that open() refused after sf_open had succeeded, as those returns leave it
// open.
AudioInput::~AudioInput()
{
    if (file != nullptr)
        sf_close (file);
}

// Expects length to hold the full promised count and rate to be set, so callers assign both first.
// With length 96000, 49985 frames present and a rate of 48000, it reports 46015 missing, 0.96 s of
// 2.00 s.
Failure AudioInput::shortfall (juce::int64 present, const juce::String& detail) const
{
    const auto missing = length - present;
    return Failure::io (described + ": cut short: " + juce::String (missing) + " of its " + juce::String (length)
                        + " sample frames are missing (" + seconds (missing, rate) + " of " + seconds (length, rate) + ")"
                        + (detail.isNotEmpty() ? "; " + detail : juce::String()));
}

Failure AudioInput::open (const juce::File& source, const juce::String& role)
{
    described = role + " " + source.getFullPathName();

    if (const auto problem = inputProblem (source); problem.isNotEmpty())
        return Failure::io (described + ": " + problem);

    SF_INFO info {};
    juce::String why, log;
    {
        const QuietStandardError quiet;
        const std::scoped_lock lock (failedOpenState);
        file = sf_open (source.getFullPathName().toRawUTF8(), SFM_READ, &info);
        if (file == nullptr)
        {
            why = libraryText (sf_strerror (nullptr));
            log = logOf (nullptr);
        }
    }

    if (file == nullptr)
    {
        // A FLAC file cut inside its metadata: its stream info still says how long it was.
        if (const auto streamInfo = flacStreamInfo (log))
        {
            length = streamInfo->frames;
            rate = streamInfo->rate;
            return shortfall (0, why);
        }
        return Failure::io (described + ": not a readable audio file (" + why + ")");
    }

    numChannels = info.channels;
    rate = info.samplerate;
    format = info.format;
    length = info.frames;

    if (numChannels < 1 || numChannels > 2)
        return Failure::io (described + ": has " + juce::String (numChannels) + " channels; mono or stereo only");

    if (! (rate >= 1000.0 && rate <= 768000.0))
        return Failure::io (described + ": unusable sample rate " + juce::String (rate));

    if (const auto promised = promisedFrames (file, info))
    {
        const auto present = length;
        length = *promised;
        return shortfall (present, {});
    }

    // A length the library cannot tell without decoding (an Ogg stream that does not end
    // cleanly, a FLAC stream without its total) and an MP3 length, which the decoder may
    // only estimate, are counted before the render.
    if (length <= 0 || length == SF_COUNT_MAX || isMpeg (format))
        return countFrames();
    return {};
}

// Decodes the whole file once, throwing the samples away, and then rewinds it. On success length
// is the exact count that read() works to, so this must run before the first read().
Failure AudioInput::countFrames()
{
    const QuietStandardError quiet;
    const auto claimed = length;
    constexpr int chunk = 8192;
    interleaved.resize ((size_t) (chunk * numChannels));

    juce::int64 counted = 0;
    for (sf_count_t n; (n = sf_readf_float (file, interleaved.data(), chunk)) > 0;)
        counted += n;

    // The loop ends the same way on an error as at the end of the file; only the error state tells
    // them apart.
    if (sf_error (file) != SF_ERR_NO_ERROR)
        return Failure::io (described + ": unreadable after " + juce::String (counted) + " sample frames ("
                            + libraryText (sf_strerror (file)) + ")");

    // Looked for once the stream has been read to its end. This kind of cut is recognised from the
    // log text, not from an error code.
    if (logOf (file).contains ("without an End-Of-Stream flag"))
        return Failure::io (described + ": cut short: the stream stops without its end-of-stream mark after "
                            + juce::String (counted) + " sample frames (" + seconds (counted, rate) + ")");

    // An MP3 whose header gives its length (the encoder's info frame) holds it to that;
    // without one the decoder's estimate may be off by a frame or two.
    if (isMpeg (format) && claimed > counted && claimed - counted > juce::jmax ((juce::int64) 2304, claimed / 100))
    {
        // The allowance is 2304 frames or 1 % of the claim, whichever is larger. A claim of 480000
        // allows 4800: a count of 470000 fails here, while 476000 is accepted and becomes the
        // length.
        length = claimed;
        return shortfall (counted, {});
    }

    length = counted;
    // Counting left the file at its end, and without this the first read() would find nothing.
    if (sf_seek (file, 0, SEEK_SET) != 0)
        return Failure::io (described + ": cannot go back to its start (" + libraryText (sf_strerror (file)) + ")");
    return {};
}

// Fills all n samples of each channel, with silence after the last frame, and going past the end
// is no failure. With length 1000, position 900 and n 512, it reads 100 frames and zeroes 412.
// Fewer frames than the length promised is a failure.
Failure AudioInput::read (float* const* dest, int n)
{
    const int wanted = (int) juce::jlimit ((juce::int64) 0, (juce::int64) n, length - position);
    int got = 0;

    if (wanted > 0)
    {
        interleaved.resize ((size_t) (wanted * numChannels));
        got = (int) sf_readf_float (file, interleaved.data(), wanted);
        got = juce::jmax (0, got);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < got; ++i)
                dest[ch][i] = interleaved[(size_t) (i * numChannels + ch)];
    }

    // Runs before the shortfall check, so the caller's buffers hold no stale samples even when
    // this fails.
    for (int ch = 0; ch < numChannels; ++ch)
        std::fill (dest[ch] + got, dest[ch] + n, 0.0f);

    // Moved on first, so that shortfall() counts the frames of this block as present.
    position += got;
    if (got < wanted)
        return shortfall (position, sf_error (file) != SF_ERR_NO_ERROR ? libraryText (sf_strerror (file)) : juce::String());
    return {};
}

//==============================================================================
namespace
{
// One output format: how users name it, how the library knows it, and which bit depths it takes.
// lossySubtype and defaultBits are each 0 where they do not apply.
struct FormatRow
{
    OutputFormat::Kind kind;
    const char* name;             // as --format takes it
    const char* title;            // in messages
    const char* extensions;       // the first one is what --format writes
    int major, lossySubtype;
    bool floatOk;                 // 32-bit float as well as 16/24 integer
    int defaultBits;
};

// Lookups compare with a lower-case extension including its dot, so entries must be written that
// way. Ogg Vorbis and Opus share a major format and differ in the subtype. WAV is listed as RF64
// so that it can grow past 4 GB; AudioOutput::open asks for plain RIFF when it does not.
const FormatRow formatRows[] = {
    { OutputFormat::Kind::wav,  "wav",  "WAV",        ".wav",        SF_FORMAT_RF64, 0, true, 32 },
    { OutputFormat::Kind::aiff, "aiff", "AIFF",       ".aiff .aif",  SF_FORMAT_AIFF, 0, false, 24 },
    { OutputFormat::Kind::flac, "flac", "FLAC",       ".flac",       SF_FORMAT_FLAC, 0, false, 24 },
    { OutputFormat::Kind::w64,  "w64",  "W64",        ".w64",        SF_FORMAT_W64,  0, true, 32 },
    { OutputFormat::Kind::caf,  "caf",  "CAF",        ".caf",        SF_FORMAT_CAF,  0, true, 32 },
    { OutputFormat::Kind::ogg,  "ogg",  "Ogg Vorbis", ".ogg .oga",   SF_FORMAT_OGG,  SF_FORMAT_VORBIS, false, 0 },
    { OutputFormat::Kind::opus, "opus", "Opus",       ".opus",       SF_FORMAT_OGG,  SF_FORMAT_OPUS, false, 0 },
    { OutputFormat::Kind::mp3,  "mp3",  "MP3",        ".mp3",        SF_FORMAT_MPEG, SF_FORMAT_MPEG_LAYER_III, false, 0 },
};

// A kind without a row gets the first one, WAV, so the reference returned is valid for any value.
const FormatRow& rowOf (OutputFormat::Kind kind)
{
    for (auto& r : formatRows)
        if (r.kind == kind)
            return r;
    return formatRows[0];
}

int libraryFormat (const OutputFormat& f)
{
    const auto& row = rowOf (f.kind);
    if (f.lossy())
        return row.major | row.lossySubtype;
    // Any depth other than 16 or 24 selects 32-bit float; withBitsAndQuality has by then refused
    // 32 for the formats that cannot hold it.
    return row.major | (f.bits == 16 ? SF_FORMAT_PCM_16 : f.bits == 24 ? SF_FORMAT_PCM_24 : SF_FORMAT_FLOAT);
}

// The common end of both lookups, by extension and by name. It fills format in as it goes, so
// after a failure format may be half set and should not be used.
Failure withBitsAndQuality (const FormatRow& row, std::optional<int> bits, std::optional<double> quality, OutputFormat& format)
{
    format.kind = row.kind;
    format.quality = quality;

    if (format.lossy())
    {
        format.bits = 0;
        if (bits)
            return Failure::usage ("--bits " + juce::String (*bits) + ": " + row.title
                                   + " output has no bit depth (--quality sets its quality)");
    }
    else
    {
        format.bits = bits.value_or (row.defaultBits);
        if (format.bits == 32 && ! row.floatOk)
            return Failure::usage ("--bits 32: " + juce::String (row.title)
                                   + " output takes 16 or 24 bits (32-bit floating point is WAV, W64 and CAF only)");
        if (quality)
            return Failure::usage ("--quality: " + juce::String (row.title)
                                   + " output is lossless; --quality applies to Ogg Vorbis, Opus and MP3");
    }

    // Whether this build of the library writes it (MP3 needs its encoder).
    SF_INFO probe {};
    probe.samplerate = 48000;
    probe.channels = 2;
    probe.format = libraryFormat (format);
    if (! sf_format_check (&probe))
        return Failure::io (juce::String (row.title) + " output: the installed libsndfile cannot write it");
    return {};
}

// A float WAV's header as the library writes it names its sample format in an extensible
// fmt chunk; common readers (sox) then warn that the plain chunk lacks its extension size.
// Rewritten in place as the plain float fmt chunk with a zero extension size, the rest of
// its room a JUNK chunk: the data stays where it is.
void plainFloatFormatChunk (orvo::StagedFile& staged)
{
    char header[128] = {};
    // A header that cannot be read back is left as the library wrote it, as is one with a
    // different layout.
    if (! staged.readBack (0, header, sizeof (header)))
        return;

    const auto at = [&header] (int offset, const char* text) { return std::memcmp (header + offset, text, 4) == 0; };
    if (! (at (0, "RIFF") && at (8, "WAVE")))
        return;

    // Goes on only while a chunk header and 40 bytes of content fit in what was read, so the fmt
    // fields below stay inside the buffer.
    for (int chunk = 12; chunk + 8 + 40 <= (int) sizeof (header);)
    {
        const auto size = (int) juce::ByteOrder::littleEndianInt (header + chunk + 4);
        if (at (chunk, "fmt "))
        {
            const char* fmt = header + chunk + 8;
            // The tag 0xfffe marks an extensible chunk; the real sample format stands in the two
            // bytes at offset 24, where 3 means float.
            const bool extensibleFloat = size == 40 && juce::ByteOrder::littleEndianShort (fmt) == 0xfffe
                                         && juce::ByteOrder::littleEndianShort (fmt + 24) == 3;
            if (! extensibleFloat)
                return;

            // Both layouts fill 48 bytes: the old chunk is 8 + 40, the new ones are 8 + 18 and 8 +
            // 14. The sizes are little-endian and below 256, so setting their lowest byte is
            // enough. Bytes 24 and 25 stay zero as the extension size.
            char mended[48] = {};
            std::memcpy (mended, "fmt ", 4);
            mended[4] = 18;
            std::memcpy (mended + 8, fmt, 16);
            mended[8] = 3;          // the float tag
            mended[9] = 0;
            std::memcpy (mended + 26, "JUNK", 4);
            mended[30] = 14;
            staged.overwrite (chunk, mended, sizeof (mended));
            return;
        }
        // RIFF chunks start at even offsets, so an odd size is followed by one byte of padding.
        chunk += 8 + size + (size & 1);
    }
}

// libsndfile writes through these: every byte goes into the staged file, which keeps any error.
sf_count_t stagedLength (void* user)   { return static_cast<orvo::StagedFile*> (user)->size(); }
sf_count_t stagedTell (void* user)     { return static_cast<orvo::StagedFile*> (user)->getPosition(); }

// Turns the offset into an absolute position from the start, the current place or the end. A
// position the staged file refuses gives -1.
sf_count_t stagedSeek (sf_count_t offset, int whence, void* user)
{
    auto& staged = *static_cast<orvo::StagedFile*> (user);
    const auto base = whence == SEEK_CUR ? staged.getPosition() : whence == SEEK_END ? staged.size() : 0;
    return staged.setPosition (base + offset) ? staged.getPosition() : -1;
}

// All or nothing: a failed write reports 0 bytes, which libsndfile sees as a short write, and the
// reason is kept in the staged file.
sf_count_t stagedWrite (const void* data, sf_count_t count, void* user)
{
    return static_cast<orvo::StagedFile*> (user)->write (data, (size_t) count) ? count : 0;
}

// Cuts the request to what lies ahead: 40 bytes asked for at position 90 of 100 give 10. readBack
// takes an explicit offset, so the position is moved separately.
sf_count_t stagedRead (void* dest, sf_count_t count, void* user)
{
    auto& staged = *static_cast<orvo::StagedFile*> (user);
    const auto from = staged.getPosition();
    const auto n = juce::jlimit ((juce::int64) 0, (juce::int64) count, staged.size() - from);
    if (n <= 0 || ! staged.readBack (from, dest, (size_t) n) || ! staged.setPosition (from + n))
        return 0;
    return n;
}

// The order is fixed by libsndfile's struct: length, seek, read, write, tell.
SF_VIRTUAL_IO stagedIo { stagedLength, stagedSeek, stagedRead, stagedWrite, stagedTell };
} // namespace

juce::String OutputFormat::name() const        { return rowOf (kind).title; }
juce::String OutputFormat::extension() const   { return juce::StringArray::fromTokens (rowOf (kind).extensions, false)[0]; }

juce::String writableExtensions()
{
    juce::StringArray all;
    for (auto& r : formatRows)
        all.addTokens (r.extensions, false);
    return all.joinIntoString (", ");
}

juce::String formatNames()
{
    juce::StringArray all;
    for (auto& r : formatRows)
        all.add (r.name);
    return all.joinIntoString ("|");
}

// Case does not matter, so ".WAV" finds the WAV row. A missing or unknown extension is a usage
// error that lists the accepted ones.
Failure outputFormatFor (const juce::File& target, std::optional<int> bits, std::optional<double> quality,
                         const juce::String& role, OutputFormat& format)
{
    const auto extension = target.getFileExtension().toLowerCase();

    for (auto& r : formatRows)
        if (extension.isNotEmpty() && juce::StringArray::fromTokens (r.extensions, false).contains (extension))
            return withBitsAndQuality (r, bits, quality, format);

    return Failure::usage (role + " " + target.getFullPathName() + ": "
                           + (extension.isEmpty() ? juce::String ("no extension") : "unknown extension '" + extension + "'")
                           + "; the output format comes from it: " + writableExtensions());
}

Failure outputFormatNamed (const juce::String& name, std::optional<int> bits, std::optional<double> quality, OutputFormat& format)
{
    for (auto& r : formatRows)
        if (name.equalsIgnoreCase (r.name))
            return withBitsAndQuality (r, bits, quality, format);
    return Failure::usage ("--format: '" + name + "' is not one of " + formatNames());
}

// Gives the table's name, not the extension: ".AIF" yields "aiff" and ".oga" yields "ogg". An
// extension outside the table yields an empty string.
juce::String formatNameOf (const juce::File& input)
{
    const auto extension = input.getFileExtension().toLowerCase();
    for (auto& r : formatRows)
        if (extension.isNotEmpty() && juce::StringArray::fromTokens (r.extensions, false).contains (extension))
            return r.name;
    return {};
}

// Reached with an open file when close() was not called, as after a failed write. sf_close may
// still write through the callbacks, so the staged file must outlive this object.
AudioOutput::~AudioOutput()
{
    if (file != nullptr)
        sf_close (file);
}

Failure AudioOutput::open (orvo::StagedFile& target, const OutputFormat& f, double sampleRate, int channels)
{
    staged = &target;
    format = f;
    numChannels = channels;

    SF_INFO info {};
    info.samplerate = (int) std::lround (sampleRate);
    info.channels = channels;
    info.format = libraryFormat (f);

    const auto cannot = [&] (const juce::String& why)
    {
        return Failure::io ("output " + target.destination().getFullPathName() + ": cannot write " + f.name() + " at "
                            + juce::String (info.samplerate) + " Hz, " + juce::String (channels) + " channel(s)"
                            + (why.isNotEmpty() ? " (" + why + ")" : juce::String()));
    };

    if (! sf_format_check (&info))
        return cannot ("the installed libsndfile does not write it");

    juce::String why;
    {
        const std::scoped_lock lock (failedOpenState);
        file = sf_open_virtual (&stagedIo, SFM_WRITE, &info, staged);
        if (file == nullptr)
            why = libraryText (sf_strerror (nullptr));
    }
    if (file == nullptr)
        return cannot (target.error().isNotEmpty() ? target.error() : why);

    // A WAV stays a plain RIFF file unless its data passes 4 GB.
    if (f.kind == OutputFormat::Kind::wav)
        sf_command (file, SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    if (f.kind == OutputFormat::Kind::mp3)
    {
        int mode = SF_BITRATE_MODE_VARIABLE;
        sf_command (file, SFC_SET_BITRATE_MODE, &mode, sizeof (mode));
    }

    if (f.quality)
    {
        // The library's compression level: 0 is the best quality. LAME's scale stops short of 10.
        double level = 1.0 - *f.quality / 10.0;
        if (f.kind == OutputFormat::Kind::mp3)
            level = juce::jmin (level, 0.999);
        if (sf_command (file, SFC_SET_COMPRESSION_LEVEL, &level, sizeof (level)) != SF_TRUE)
            return cannot ("it takes no quality setting");
    }
    return {};
}

bool AudioOutput::write (const float* const* channels, int n)
{
    interleaved.resize ((size_t) (n * numChannels));
    for (int ch = 0; ch < numChannels; ++ch)
        for (int i = 0; i < n; ++i)
            interleaved[(size_t) (i * numChannels + ch)] = channels[ch][i];

    // The staged file's error is checked too, so a failed disk write stops the render even if the
    // library reports the full count.
    return sf_writef_float (file, interleaved.data(), n) == n && staged->error().isEmpty();
}

// The staged file's error comes first, as the library's own text would only describe its
// consequence. The last line covers a failure that neither of them explains.
juce::String AudioOutput::error() const
{
    if (staged != nullptr && staged->error().isNotEmpty())
        return staged->error();
    if (file != nullptr && sf_error (file) != SF_ERR_NO_ERROR)
        return libraryText (sf_strerror (file));
    return "the " + format.name() + " writer failed";
}

// Must be called for a complete result: the destructor closes the file too, but reports no error
// and leaves the float header unchanged. A second call does nothing and succeeds.
Failure AudioOutput::close()
{
    if (file == nullptr)
        return {};

    const int closed = sf_close (file);
    // The handle is gone whatever sf_close returned, and clearing it keeps the destructor from
    // closing it again.
    file = nullptr;

    if (closed != 0 || staged->error().isNotEmpty())
        return Failure::io ("output " + staged->destination().getFullPathName() + ": "
                            + (staged->error().isNotEmpty() ? staged->error() : libraryText (sf_error_number (closed))));

    // Has to follow sf_close, which may write the header once more and would undo the change.
    if (format.kind == OutputFormat::Kind::wav && format.bits == 32)
        plainFloatFormatChunk (*staged);
    return {};
}

Failure writeWav (orvo::StagedFile& staged, const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    // Left at its defaults, which decide the kind and bit depth written here.
    OutputFormat format;
    AudioOutput out;
    if (auto failure = out.open (staged, format, sampleRate, buffer.getNumChannels()))
        return failure;
    // On this return the destructor of out closes the library's handle.
    if (! out.write (buffer.getArrayOfReadPointers(), buffer.getNumSamples()))
        return Failure::io ("output " + staged.destination().getFullPathName() + ": " + out.error());
    return out.close();
}
} // namespace orvoRender
