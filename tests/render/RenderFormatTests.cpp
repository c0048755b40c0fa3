// The audio formats orvo-render reads and writes through libsndfile: every output format
// read back with the frames it should hold, inputs in every encoding rendered, and
// compressed inputs cut short refused.

#include "SoundFiles.h"
#include "ToolProcess.h"

using namespace renderTest;

namespace
{
juce::String path (const juce::File& f)   { return f.getFullPathName(); }

struct Folder
{
    Folder()   { writeAudio (dir / "in.wav", testSignal (2, 48000.0, 0.3), 48000.0); }

    juce::String operator[] (const char* name) const   { return path (dir / name); }

    TempFolder dir;
};

// sox's own reading of a file: what it prints on stderr and the samples per channel it counts.
struct SoxRead
{
    juce::String warnings;
    juce::int64 samples = -1;
};

SoxRead readWithSox (const juce::File& file)
{
    SoxRead read;
    juce::ChildProcess length, decode;
    if (length.start (juce::StringArray { "sox", "--i", "-s", path (file) }))
        read.samples = length.readAllProcessOutput().trim().getLargeIntValue();
    if (decode.start (juce::StringArray { "sox", "-V2", path (file), "-n" }, juce::ChildProcess::wantStdErr))
        read.warnings = decode.readAllProcessOutput().trim();
    return read;
}

constexpr int renderedFrames = 14400 + 4800;   // 0.3 s of input and a 0.1 s tail at 48 kHz
} // namespace

// Each output extension gives that format, read back through libsndfile with every frame of
// the render and its samples: exact for float, within a step for integers, close for the
// lossy encoders. The Ogg Vorbis file and the float WAV also read in sox, without a warning.
TEST (RenderFormats, EveryOutputReadsBack)
{
    Folder f;
    ASSERT_EQ (runTool ({ f["in.wav"], f["reference.wav"], "--tail", "0.1" }, f.dir.get()).exitCode, 0);
    const auto reference = readSound (f.dir / "reference.wav");
    ASSERT_EQ (reference.samples.getNumSamples(), renderedFrames);

    struct Case { const char* name; juce::StringArray options; int major; int bits; };   // bits 0: float; -1: lossy
    const Case cases[] = {
        { "o.wav", {}, SF_FORMAT_WAV, 0 },                    { "o-16.wav", { "--bits", "16" }, SF_FORMAT_WAV, 16 },
        { "o.w64", {}, SF_FORMAT_W64, 0 },                    { "o.caf", {}, SF_FORMAT_CAF, 0 },
        { "o-24.caf", { "--bits", "24" }, SF_FORMAT_CAF, 24 }, { "o.aif", {}, SF_FORMAT_AIFF, 24 },
        { "o.flac", {}, SF_FORMAT_FLAC, 24 },                 { "o.ogg", {}, SF_FORMAT_OGG, -1 },
        { "o-q9.ogg", { "--quality", "9" }, SF_FORMAT_OGG, -1 }, { "o.opus", {}, SF_FORMAT_OGG, -1 },
        { "o.mp3", {}, SF_FORMAT_MPEG, -1 },                  { "o-q2.mp3", { "--quality", "2" }, SF_FORMAT_MPEG, -1 },
        { "o-q0.mp3", { "--quality", "0" }, SF_FORMAT_MPEG, -1 }, { "o-q0.opus", { "--quality", "0" }, SF_FORMAT_OGG, -1 },
        { "o-q10.ogg", { "--quality", "10" }, SF_FORMAT_OGG, -1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto args = juce::StringArray { f["in.wav"], f[c.name], "--tail", "0.1" };
        args.addArray (c.options);
        const auto run = runTool (args, f.dir.get());
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto back = readSound (f.dir / c.name);
        ASSERT_TRUE (back.opened);
        const int major = back.format & SF_FORMAT_TYPEMASK;
        EXPECT_EQ (major == SF_FORMAT_WAVEX ? SF_FORMAT_WAV : major, c.major);
        EXPECT_EQ (back.sampleRate, 48000);
        ASSERT_EQ (back.samples.getNumChannels(), 2);
        EXPECT_EQ (back.samples.getNumSamples(), renderedFrames);

        for (int ch = 0; ch < 2; ++ch)
            if (c.bits >= 0)
                EXPECT_LE (maxDifference (back.samples, ch, reference.samples, ch), c.bits == 0 ? 0.0f : std::ldexp (1.0f, 1 - c.bits));
            else
                EXPECT_LT (relativeError (reference.samples, back.samples, ch), c.options.contains ("0") ? 1.0 : 0.25)
                    << "channel " << ch;   // the smallest files keep least; a shifted or garbled signal reads about 1.4
    }

    // Quality changes what the encoder keeps.
    EXPECT_GT ((f.dir / "o-q9.ogg").getSize(), (f.dir / "o.ogg").getSize());
    EXPECT_LT ((f.dir / "o-q2.mp3").getSize(), (f.dir / "o.mp3").getSize());

    for (auto* name : { "o.ogg", "o.wav" })
    {
        SCOPED_TRACE (name);
        const auto sox = readWithSox (f.dir / name);
        EXPECT_EQ (sox.samples, renderedFrames);
        EXPECT_EQ (sox.warnings, "");
    }
}

// Whatever libsndfile reads renders: other containers, compressed and companded encodings,
// mono. Float samples in any container give the very render of the float WAV.
TEST (RenderFormats, EveryInputRenders)
{
    TempFolder dir;
    const auto signal = testSignal (2, 48000.0, 0.3);
    juce::AudioBuffer<float> mono (1, signal.getNumSamples());
    mono.copyFrom (0, 0, signal, 0, 0, signal.getNumSamples());

    struct Case { const char* name; int format; bool monoInput; bool sameAsFloatWav; };
    const Case cases[] = {
        { "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, false, true },
        { "float.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, false, true },
        { "float.caf", SF_FORMAT_CAF | SF_FORMAT_FLOAT, false, true },
        { "float.rf64", SF_FORMAT_RF64 | SF_FORMAT_FLOAT, false, true },
        { "float.aiff", SF_FORMAT_AIFF | SF_FORMAT_FLOAT, false, true },
        { "double.wav", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, false, true },
        { "pcm24.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_24, false, false },
        { "alaw.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, false, false },
        { "ulaw.aiff", SF_FORMAT_AIFF | SF_FORMAT_ULAW, false, false },
        { "msadpcm.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, false, false },
        { "imaadpcm.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, false, false },
        { "pcm16.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, false, false },
        { "vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, false, false },
        { "mono.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, true, false },
        { "opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, false, false },
        { "layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, false, false },
    };

    juce::AudioBuffer<float> floatRender;
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        writeSound (dir / c.name, c.format, c.monoInput ? mono : signal, 48000);

        const auto out = dir.get().getChildFile (juce::String (c.name) + ".out.wav");
        const auto run = runTool ({ path (dir / c.name), path (out), "--tail", "0.1" }, dir.get());
        ASSERT_EQ (run.exitCode, 0) << run.output;

        // Block encodings (ADPCM) hold whole blocks: the input is what the library reads of it.
        const auto rendered = readSound (out);
        ASSERT_EQ (rendered.samples.getNumChannels(), 2);
        EXPECT_EQ (rendered.samples.getNumSamples(), readSound (dir / c.name).samples.getNumSamples() + 4800);

        if (floatRender.getNumSamples() == 0)
            floatRender = rendered.samples;
        if (c.sameAsFloatWav)
            EXPECT_TRUE (identical (rendered.samples, floatRender));
        else
            EXPECT_LT (relativeError (floatRender, rendered.samples, 0), c.monoInput ? 0.8 : 0.5);   // garbage or a shift reads about 1.4
    }
}

// A compressed file cut short, as by a copy or a download that stopped, is refused with one
// line naming it and what is missing, and nothing is written.
TEST (RenderFormats, CutShortCompressedInputsAreRefused)
{
    TempFolder dir;
    const auto signal = testSignal (2, 48000.0, 2.0);

    struct Case { const char* name; int format; const char* says; };
    const Case cases[] = {
        { "vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, "end-of-stream mark" },
        { "opus.opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, "file is malformed" },
        { "layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "of its 96000 sample frames are missing" },
        { "pcm24.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "of its 96000 sample frames are missing" },
        { "pcm16.caf", SF_FORMAT_CAF | SF_FORMAT_PCM_16, "malformed" },
        { "float.w64", SF_FORMAT_W64 | SF_FORMAT_FLOAT, "of its 96000 sample frames are missing" },
    };

    for (auto& c : cases)
    {
        writeSound (dir / c.name, c.format, signal, 48000);
        cutCopy (dir / c.name, dir.get().getChildFile (juce::String ("cut-") + c.name), 0.5);
    }
    const auto before = dir.names();

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto cut = dir.get().getChildFile (juce::String ("cut-") + c.name);
        const auto run = runChild ({ path (cut), path (dir / "out.wav") }, dir.get());
        EXPECT_EQ (run.exitCode, 1) << run.output;

        const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
        ASSERT_EQ (lines.size(), 1) << run.output;
        EXPECT_TRUE (lines[0].startsWith ("orvo-render: input " + path (cut) + ": ")) << run.output;
        EXPECT_TRUE (lines[0].contains (c.says)) << run.output;
        EXPECT_EQ (dir.names(), before);

        // The whole file renders.
        EXPECT_EQ (runTool ({ path (dir / c.name), path (dir / "whole.wav"), "--tail", "0" }, dir.get()).exitCode, 0);
        EXPECT_EQ (readSound (dir / "whole.wav").samples.getNumSamples(), 96000);
        (dir / "whole.wav").deleteFile();
    }
}

// Options that do not fit the output's format are usage errors, before anything runs.
TEST (RenderFormats, OptionsMustFitTheFormat)
{
    Folder f;
    const auto before = f.dir.names();
    struct Case { juce::StringArray args; const char* names; };
    const Case cases[] = {
        { { f["in.wav"], f["o.ogg"], "--bits", "24" }, "--bits 24: Ogg Vorbis output has no bit depth" },
        { { f["in.wav"], f["o.mp3"], "--bits", "16" }, "--bits 16: MP3" },
        { { f["in.wav"], f["o.flac"], "--quality", "5" }, "--quality: FLAC output is lossless" },
        { { f["in.wav"], f["o.ogg"], "--quality", "11" }, "--quality" },
        { { f["in.wav"], f["o.opus"], "--quality", "x" }, "--quality" },
        { { f["in.wav"], f["o.wav"], "--format", "flac" }, "--format needs --out-dir" },
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runTool (c.args, f.dir.get());
        EXPECT_EQ (run.exitCode, 2) << run.output;
        const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
        ASSERT_EQ (lines.size(), 1) << run.output;
        EXPECT_TRUE (lines[0].contains (c.names) && lines[0].endsWith ("(see --help)")) << run.output;
        EXPECT_EQ (f.dir.names(), before);
    }
}
