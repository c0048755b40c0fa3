/*
 * Runs the orvo-render binary as a child process and loads sound files into float buffers that a
 * test can compare. A test typically makes a TempFolder, writes an input into it with writeAudio
 * or writeSound, hands the paths to runTool, then reads the result back with readAudio or
 * readSound for identical, maxDifference or allFinite. A failed launch or a failed readSound shows
 * in the returned struct, while readAudio and the writers record a GoogleTest failure themselves.
 */
#pragma once

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <sndfile.h>

#include <cmath>
#include <memory>
#include <vector>

// Running the built orvo-render and reading back what it wrote.
namespace renderTest
{
struct Run
{
    // Stays -1 when the child could not be started, so a test that expects 0 fails then too.
    int exitCode = -1;
    juce::String output;   // stdout and stderr together
};

inline Run runTool (const juce::StringArray& args, const juce::File& workingFolder)
{
    // ChildProcess starts in our working folder; relative paths in args are the test's own.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // The current directory belongs to the whole process, so calls on several threads would
    // disturb each other. It is put back only after the child has ended.
    workingFolder.setAsCurrentWorkingDirectory();

    juce::StringArray command { ORVO_RENDER_BINARY };
    command.addArray (args);

    Run run;
    juce::ChildProcess child;
    if (child.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        // Reading comes before waiting: a child that filled the pipe with nobody reading would
        // block and never exit. The 120 seconds therefore count from the end of the output.
        run.output = child.readAllProcessOutput();
        child.waitForProcessToFinish (120000);
        run.exitCode = (int) child.getExitCode();
    }

    previous.setAsCurrentWorkingDirectory();
    return run;
}

// A real folder under the system's temporary folder, removed with everything in it.
class TempFolder
{
public:
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getNonexistentChildFile ("orvo-render-test", ""))
    {
        // The constructor has only picked an unused name so far; the folder exists from here on.
        folder.createDirectory();
    }
    // A copy would name the same folder and delete it at its own end, so hand a TempFolder on by
    // reference.
    ~TempFolder()  { folder.deleteRecursively(); }

    juce::File operator/ (const char* name) const   { return folder.getChildFile (name); }
    const juce::File& get() const                   { return folder; }

    // Lists files and subfolders directly inside, hidden ones included, without descending.
    // Sorting makes the result independent of the file system's order.
    juce::StringArray names() const
    {
        juce::StringArray list;
        for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
            list.add (f.getFileName());
        list.sort (false);
        return list;
    }

private:
    juce::File folder;
};

// Files read and written through libsndfile, as the tool reads and writes them.
struct SoundFile
{
    juce::AudioBuffer<float> samples;
    // format is libsndfile's combined code: mask it with SF_FORMAT_TYPEMASK for the container and
    // SF_FORMAT_SUBMASK for the encoding.
    int sampleRate = 0, format = 0;
    bool opened = false;
};

// A file that does not open is no test failure here: the caller gets opened == false and an empty
// buffer, and decides.
inline SoundFile readSound (const juce::File& file)
{
    SoundFile out;
    SF_INFO info {};
    SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_READ, &info);
    if (f == nullptr)
        return out;

    std::vector<float> interleaved;
    float chunk[4096];
    // The chunk holds 4096 floats, not frames, so a stereo file is read 2048 frames at a time.
    for (sf_count_t n; (n = sf_readf_float (f, chunk, 4096 / info.channels)) > 0;)
        interleaved.insert (interleaved.end(), chunk, chunk + n * info.channels);
    sf_close (f);

    // The length comes from what was decoded, not from the header's frame count. Below, channel 1
    // of frame 3 in a stereo file sits at index 3 * 2 + 1 = 7.
    const int frames = (int) interleaved.size() / info.channels;
    out.samples.setSize (info.channels, frames);
    for (int ch = 0; ch < info.channels; ++ch)
        for (int i = 0; i < frames; ++i)
            out.samples.setSample (ch, i, interleaved[(size_t) (i * info.channels + ch)]);
    out.sampleRate = info.samplerate;
    out.format = info.format;
    out.opened = true;
    return out;
}

// format: libsndfile's major format and encoding, e.g. SF_FORMAT_OGG | SF_FORMAT_VORBIS.
inline void writeSound (const juce::File& file, int format, const juce::AudioBuffer<float>& samples, int rate)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = samples.getNumChannels();
    info.format = format;
    SNDFILE* f = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
    // ASSERT_NE leaves only this function, so the calling test carries on with the failure
    // recorded. With a null handle, sf_strerror describes the failed open.
    ASSERT_NE (f, nullptr) << file.getFullPathName() << ": " << sf_strerror (nullptr);

    std::vector<float> interleaved ((size_t) (samples.getNumSamples() * info.channels));
    for (int ch = 0; ch < info.channels; ++ch)
        for (int i = 0; i < samples.getNumSamples(); ++i)
            interleaved[(size_t) (i * info.channels + ch)] = samples.getSample (ch, i);
    // The count is in frames, not in single floats.
    EXPECT_EQ (sf_writef_float (f, interleaved.data(), samples.getNumSamples()), samples.getNumSamples());
    sf_close (f);
}

struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool floatingPoint = false;
    juce::String formatName;   // the reader's: "WAV file", "AIFF file", "FLAC file"
};

// WAV and AIFF through the framework's own readers, which share no code with libsndfile;
// FLAC, whose codec the programs are built without, through libsndfile.
inline Audio readAudio (const juce::File& file)
{
    Audio audio;
    if (file.hasFileExtension ("flac"))
    {
        auto sound = readSound (file);
        // libsndfile detects the type from the content, so another format under a .flac name must
        // be refused here.
        if (! sound.opened || (sound.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_FLAC)
        {
            ADD_FAILURE() << "cannot read " << file.getFullPathName() << " as FLAC";
            return audio;
        }
        const auto encoding = sound.format & SF_FORMAT_SUBMASK;
        audio.samples = std::move (sound.samples);
        audio.sampleRate = sound.sampleRate;
        // libsndfile's FLAC encodings are 8, 16 and 24 bit integers, so 8 is what remains and
        // floatingPoint stays false.
        audio.bitsPerSample = encoding == SF_FORMAT_PCM_16 ? 16 : encoding == SF_FORMAT_PCM_24 ? 24 : 8;
        audio.formatName = "FLAC file";
        return audio;
    }

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        ADD_FAILURE() << "cannot read " << file.getFullPathName();
        return audio;
    }
    audio.formatName = reader->getFormatName();
    audio.sampleRate = reader->sampleRate;
    audio.bitsPerSample = (int) reader->bitsPerSample;
    audio.floatingPoint = reader->usesFloatingPointData;
    audio.samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
    // Integer samples are converted to floats here; the two flags ask for the left and right
    // channels.
    reader->read (&audio.samples, 0, (int) reader->lengthInSamples, 0, true, true);
    return audio;
}

// format: "wav", "aiff" or "flac"; WAV at 32-bit float, the others at 24 bits.
inline void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& samples, double rate,
                        const juce::String& format = "wav")
{
    if (format == "flac")
    {
        writeSound (file, SF_FORMAT_FLAC | SF_FORMAT_PCM_24, samples, (int) rate);
        return;
    }

    std::unique_ptr<juce::AudioFormat> codec;
    if (format == "aiff") codec = std::make_unique<juce::AiffAudioFormat>();
    else                  codec = std::make_unique<juce::WavAudioFormat>();
    const int bits = format == "wav" ? 32 : 24;

    // FileOutputStream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);

   #if JUCE_VERSION >= 0x080009
    // This overload takes the stream by reference and moves it into the writer on success.
    auto writer = codec->createWriterFor (stream, juce::AudioFormatWriterOptions{}
                                                      .withSampleRate (rate)
                                                      .withNumChannels (samples.getNumChannels())
                                                      .withBitsPerSample (bits)
                                                      .withSampleFormat (bits == 32 ? juce::AudioFormatWriterOptions::SampleFormat::floatingPoint
                                                                                    : juce::AudioFormatWriterOptions::SampleFormat::integral));
   #else
    // The older call owns the raw stream only if it returns a writer; releasing it after a failure
    // would leak it.
    std::unique_ptr<juce::AudioFormatWriter> writer (codec->createWriterFor (stream.get(), rate, (unsigned int) samples.getNumChannels(), bits, {}, 0));
    if (writer != nullptr)
        stream.release();
   #endif

    ASSERT_NE (writer, nullptr) << file.getFullPathName();
    // The writer's destructor completes the header, so the file is ready once this function
    // returns.
    writer->writeFromAudioSampleBuffer (samples, 0, samples.getNumSamples());
}

// A test signal well below the soft limit: a sine per channel at different pitches, with a pluck-like decay.
inline juce::AudioBuffer<float> testSignal (int channels, double rate, double seconds)
{
    juce::AudioBuffer<float> b (channels, (int) (rate * seconds));
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            const double t = i / rate;
            // The decay restarts every 0.25 s, or 12000 samples at 48 kHz, having fallen to
            // exp(-3), about 5 percent. Channel 0 sounds at 330 Hz, channel 1 at 440 Hz, neither
            // above 0.5.
            const double beat = std::fmod (t, 0.25);
            b.setSample (ch, i, (float) (0.5 * std::sin (6.283185307 * (330.0 + 110.0 * ch) * t) * std::exp (-beat * 12.0)));
        }
    return b;
}

// Compares just the overlapping length and gives 0 for empty buffers, so check the lengths
// separately.
inline float maxDifference (const juce::AudioBuffer<float>& a, int channelA, const juce::AudioBuffer<float>& b, int channelB)
{
    float worst = 0.0f;
    for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
        worst = juce::jmax (worst, std::abs (a.getSample (channelA, i) - b.getSample (channelB, i)));
    return worst;
}

// Compares bits, not values: 0.0 and -0.0 differ, while equal NaN patterns match.
inline bool identical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
            return false;
    return true;
}

// Complements identical, which accepts matching NaNs. An empty buffer counts as finite.
inline bool allFinite (const juce::AudioBuffer<float>& a)
{
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            if (! std::isfinite (a.getSample (ch, i)))
                return false;
    return true;
}
} // namespace renderTest
