// What orvo-render does when writing goes wrong or would destroy something: a full disk,
// links, an output that is an input, devices, interruption; and the formats it writes
// and the inputs it refuses. All on the built tool and real files.

#include "ToolProcess.h"

#include <map>
#include <sys/stat.h>
#include <thread>

using namespace renderTest;

namespace
{
juce::String path (const juce::File& f)   { return f.getFullPathName(); }

// Every name in a folder (one level, links not followed) and the bytes of every regular file.
std::map<juce::String, std::string> snapshot (const juce::File& folder)
{
    std::map<juce::String, std::string> files;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto f = entry.getFile();
        struct stat info;
        std::string bytes = "(not a regular file)";
        if (::lstat (path (f).toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
        {
            juce::MemoryBlock data;
            f.loadFileAsData (data);
            bytes.assign (static_cast<const char*> (data.getData()), data.getSize());
        }
        files[f.getRelativePathFrom (folder)] = bytes;
    }
    return files;
}

juce::StringArray namesIn (const std::map<juce::String, std::string>& files)
{
    juce::StringArray names;
    for (auto& [name, bytes] : files)
        names.add (name);
    return names;
}

void expectOneLine (const Run& run, const juce::StringArray& parts)
{
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    EXPECT_EQ (lines.size(), 1) << run.output;
    EXPECT_TRUE (lines[0].startsWith ("orvo-render: ")) << run.output;
    for (auto& part : parts)
        EXPECT_TRUE (lines[0].contains (part)) << "'" << part << "' missing from: " << run.output;
}

// A run that must fail: its exit code, the parts its one line names, how the child is set up.
struct Refusal
{
    juce::StringArray args;
    int exitCode;
    juce::StringArray message;
    ChildSetup setup = {};
};

// Runs each case in folder and checks that it failed as described and changed nothing there.
template <size_t n>
void expectRefusals (const juce::File& folder, const Refusal (&cases)[n])
{
    const auto before = snapshot (folder);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runChild (c.args, folder, c.setup);
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        expectOneLine (run, c.message);
        EXPECT_EQ (snapshot (folder), before);
    }
}

bool isCharacterDevice (const char* p)
{
    struct stat info;
    return ::stat (p, &info) == 0 && S_ISCHR (info.st_mode);
}

struct Folder
{
    Folder()
    {
        writeAudio (dir / "in.wav", testSignal (2, 48000.0, 0.3), 48000.0);
        writeAudio (dir / "tiny.wav", testSignal (1, 48000.0, 0.01), 48000.0);
        writeAudio (dir / "cv.wav", testSignal (1, 48000.0, 0.3), 48000.0);
    }

    juce::String operator[] (const char* name) const   { return path (dir / name); }

    TempFolder dir;
};

// A WAV file of one second of zeros whose fmt chunk names the given encoding.
void writeEncodedWav (const juce::File& f, int formatTag, int bits)
{
    juce::MemoryOutputStream out;
    const int channels = 1, rate = 8000, blockAlign = juce::jmax (1, channels * bits / 8);
    const int dataBytes = rate * blockAlign;
    out.write ("RIFF", 4);
    out.writeInt (4 + 8 + 18 + 8 + dataBytes);
    out.write ("WAVEfmt ", 8);
    out.writeInt (18);
    out.writeShort ((short) formatTag);
    out.writeShort ((short) channels);
    out.writeInt (rate);
    out.writeInt (rate * blockAlign);
    out.writeShort ((short) blockAlign);
    out.writeShort ((short) bits);
    out.writeShort (0);
    out.write ("data", 4);
    out.writeInt (dataBytes);
    out.writeRepeatedByte (0, (size_t) dataBytes);
    ASSERT_TRUE (f.replaceWithData (out.getData(), out.getDataSize()));
}

void cutShort (const juce::File& from, const juce::File& to, juce::int64 bytes)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (from.loadFileAsData (data));
    ASSERT_TRUE (to.replaceWithData (data.getData(), (size_t) bytes));
}

// The first frames of a stereo test signal, as a FLAC file (the writer's frames hold 4096 samples).
void writeFlac (const juce::File& f, int frames)
{
    const auto signal = testSignal (2, 48000.0, 2.0);
    juce::AudioBuffer<float> part (2, frames);
    for (int ch = 0; ch < 2; ++ch)
        part.copyFrom (ch, 0, signal, ch, 0, frames);
    writeAudio (f, part, 48000.0, "flac");
}

// A copy of a file with bytes appended.
void appended (const juce::File& from, const juce::File& to, const juce::MemoryBlock& extra)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (from.loadFileAsData (data));
    data.append (extra.getData(), extra.getSize());
    ASSERT_TRUE (to.replaceWithData (data.getData(), data.getSize()));
}

// A copy of a FLAC file whose stream info claims no total length (as a stream written
// where the encoder could not seek back may).
void withoutTotal (const juce::File& from, const juce::File& to)
{
    juce::MemoryBlock data;
    ASSERT_TRUE (from.loadFileAsData (data));
    auto* b = static_cast<juce::uint8*> (data.getData());
    ASSERT_EQ (std::string_view (reinterpret_cast<const char*> (b), 4), "fLaC");
    ASSERT_EQ (b[4] & 0x7f, 0);   // the stream info comes first
    b[8 + 13] &= 0xf0;
    std::memset (b + 8 + 14, 0, 4);
    ASSERT_TRUE (to.replaceWithData (data.getData(), data.getSize()));
}
} // namespace

// A write that fails part way (here through a file size limit, as on a full disk) is an
// error naming the file and the reason; the old file stays, and no partial file is left.
// Standard output that cannot be written is an error too.
TEST (RenderFiles, FailedWritesKeepTheOldFiles)
{
    Folder f;
    for (const char* name : { "out.wav", "out.flac", "out.aiff", "s.state", "j.json", "p.xml", "pic.png" })
        ASSERT_TRUE ((f.dir / name).replaceWithText ("an older file"));

    const Refusal cases[] = {
        { { f["in.wav"], f["out.wav"], "--tail", "0" }, 1, { "output", "out.wav", "file too large" }, ChildSetup::limitedTo (20000) },
        { { f["in.wav"], f["out.flac"] }, 1, { "output", "out.flac", "file too large" }, ChildSetup::limitedTo (8000) },
        { { f["in.wav"], f["out.aiff"] }, 1, { "output", "out.aiff", "file too large" }, ChildSetup::limitedTo (8000) },
        { { "--save-state", f["s.state"] }, 1, { "--save-state", "s.state", "file too large" }, ChildSetup::limitedTo (200) },
        { { f["tiny.wav"], "small.wav", "--tail", "0", "--bits", "16", "--json", f["j.json"] }, 1, { "--json", "j.json", "file too large" }, ChildSetup::limitedTo (4096) },
        { { "--save-preset", f["p"] }, 1, { "--save-preset", "p.xml", "file too large" }, ChildSetup::limitedTo (500) },
        { { "--panel-png", f["pic.png"], "--scale", "0.5" }, 1, { "--panel-png", "pic.png", "file too large" }, ChildSetup::limitedTo (4096) },
        { { "--list-params" }, 1, { "standard output", "no space left on device" }, ChildSetup::printingTo ("/dev/full") },
        { { "--list-presets" }, 1, { "standard output", "no space left on device" }, ChildSetup::printingTo ("/dev/full") },
        { { "--help" }, 1, { "standard output", "no space left on device" }, ChildSetup::printingTo ("/dev/full") },
    };
    expectRefusals (f.dir.get(), cases);
}

// Links are written through, an output that is an input (however it is spelled) is refused
// before anything runs, and only regular files are ever replaced.
TEST (RenderFiles, OutputTargets)
{
    Folder f;
    const auto sub = f.dir / "sub";
    ASSERT_TRUE (sub.createDirectory());
    ASSERT_TRUE (sub.getChildFile ("old.wav").replaceWithText ("an older render"));
    ASSERT_TRUE (sub.getChildFile ("old.wav").createSymbolicLink (f.dir / "link.wav", false));
    ASSERT_TRUE (sub.getChildFile ("new.wav").createSymbolicLink (f.dir / "dangling.wav", false));
    ASSERT_TRUE ((f.dir / "in.wav").createSymbolicLink (f.dir / "in-link.wav", false));
    ASSERT_EQ (::link (f["in.wav"].toRawUTF8(), f["in-hard.wav"].toRawUTF8()), 0);
    ASSERT_TRUE (juce::File ("/dev/full").createSymbolicLink (f.dir / "full.wav", false));
    ASSERT_EQ (::mkfifo (f["fifo.wav"].toRawUTF8(), 0600), 0);
    ASSERT_TRUE ((f.dir / "folder.json").createDirectory());
    ASSERT_TRUE ((f.dir / "Lead 1.xml").replaceWithText ("<PARAMETERS/>"));

    const auto state = f["st.state"];
    ASSERT_EQ (runTool ({ "--save-state", state }, f.dir.get()).exitCode, 0);
    ASSERT_EQ (runTool ({ "--save-preset", f["p"] }, f.dir.get()).exitCode, 0);

    const auto subBefore = snapshot (sub);
const Refusal failing[] = {
        { { f["in.wav"], f["in.wav"] }, 2, { "output", "the same file as input" } },
        { { f["in.wav"], path (sub) + "/../in.wav" }, 2, { "the same file as input" } },
        { { f["in.wav"], f["in-link.wav"] }, 2, { "in-link.wav", "the same file as input" } },
        { { f["in-link.wav"], f["in-hard.wav"] }, 2, { "in-hard.wav", "the same file as input" } },
        { { f["in.wav"], f["out.wav"], "--state", state, "--save-state", state }, 2, { "--save-state", "the same file as --state" } },
        { { f["in.wav"], f["cv.wav"], "--cv", f["cv.wav"] }, 2, { "output", "the same file as --cv" } },
        { { f["in.wav"], f["out.wav"], "--cv", f["cv.wav"], "--json", f["cv.wav"] }, 2, { "--json", "the same file as --cv" } },
        { { "--preset-file", f["p.xml"], "--save-preset", f["p"] }, 2, { "--save-preset", "the same file as --preset-file" } },
        { { f["in.wav"], f["out.wav"], "--json", f["j.json"], "--save-state", f["j.json"] }, 2, { "--save-state", "the same file as --json" } },
        { { f["in.wav"], f["out.wav"], "--json", f["link.wav"], "--save-state", path (sub.getChildFile ("old.wav")) }, 2, { "the same file as --json" } },
        { { f["in.wav"], f["full.wav"] }, 1, { "full.wav", "is a character device, not a regular file" } },
        { { f["in.wav"], f["fifo.wav"] }, 1, { "fifo.wav", "is a FIFO, not a regular file" } },
        { { "--save-state", "/dev/full" }, 1, { "--save-state /dev/full", "character device" } },
        { { f["in.wav"], f["out.wav"], "--json", "/dev/null" }, 1, { "--json /dev/null", "character device" } },
        { { f["in.wav"], f["out.wav"], "--json", f["folder.json"] }, 1, { "folder.json", "is a folder" } },
    };
    expectRefusals (f.dir.get(), failing);
    EXPECT_EQ (snapshot (sub), subBefore);
    EXPECT_TRUE (isCharacterDevice ("/dev/full"));
    EXPECT_TRUE (isCharacterDevice ("/dev/null"));

    // Through links: the file at the end is written, the link stays a link.
    struct Written { juce::StringArray args; const char* link; const char* written; };
    const Written written[] = {
        { { f["in.wav"], f["link.wav"], "--tail", "0" }, "link.wav", "sub/old.wav" },
        { { f["in.wav"], f["dangling.wav"], "--tail", "0" }, "dangling.wav", "sub/new.wav" },
    };
    for (auto& c : written)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runChild (c.args, f.dir.get());
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE ((f.dir / c.link).isSymbolicLink());
        EXPECT_EQ (readAudio (f.dir.get().getChildFile (c.written)).samples.getNumSamples(), 14400);
    }
    EXPECT_EQ (namesIn (snapshot (sub)), juce::StringArray ({ "new.wav", "old.wav" }));

    // A typed preset name gets .xml appended, never replacing the file that shares its start.
    const auto run = runChild ({ "--save-preset", f["Lead 1.2"] }, f.dir.get());
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE ((f.dir / "Lead 1.2.xml").existsAsFile());
    EXPECT_EQ ((f.dir / "Lead 1.xml").loadFileAsString(), "<PARAMETERS/>");
}

// SIGINT, SIGTERM and SIGHUP during a render: one line, the exit code 128 + signal,
// no staged file left, the old outputs as they were.
TEST (RenderFiles, InterruptedRenderLeavesNothing)
{
    Folder f;
    ASSERT_TRUE ((f.dir / "out.wav").replaceWithText ("an older render"));
    ASSERT_TRUE ((f.dir / "j.json").replaceWithText ("{}"));
    const auto before = snapshot (f.dir.get());

    struct Case { int signal; int exitCode; const char* name; };
    const Case cases[] = { { SIGINT, 130, "SIGINT" }, { SIGTERM, 143, "SIGTERM" }, { SIGHUP, 129, "SIGHUP" } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Ten minutes of tail: far longer than the test waits.
        ToolProcess child ({ f["tiny.wav"], f["out.wav"], "--tail", "600", "--json", f["j.json"] }, f.dir.get());
        ASSERT_TRUE (child.started());

        // Signalled only once the render is under way: its staged file exists.
        bool rendering = false;
        for (int i = 0; i < 1000 && ! rendering; ++i)
        {
            for (auto& name : namesIn (snapshot (f.dir.get())))
                rendering = rendering || name.contains (".partial-");
            if (! rendering)
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
        ASSERT_TRUE (rendering) << "no render started";

        child.signal (c.signal);
        const auto run = child.finish();
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        expectOneLine (run, { "interrupted", c.name });
        EXPECT_EQ (snapshot (f.dir.get()), before);
    }
}

// OUT's extension chooses the format; what is written reads back through the framework's
// readers as that format with the samples of the float render. Other extensions are refused.
TEST (RenderFiles, OutputExtensionChoosesTheFormat)
{
    Folder f;
    ASSERT_EQ (runTool ({ f["in.wav"], f["reference.wav"], "--tail", "0.1" }, f.dir.get()).exitCode, 0);
    const auto reference = readAudio (f.dir / "reference.wav");

    struct Case { const char* name; const char* bits; const char* format; int readBits; bool floating; };
    const Case cases[] = {
        { "o.wav", nullptr, "WAV", 32, true },     { "o-16.WAV", "16", "WAV", 16, false },
        { "o-24.wav", "24", "WAV", 24, false },    { "o.aif", nullptr, "AIFF", 24, false },
        { "o.aiff", "16", "AIFF", 16, false },     { "o.flac", nullptr, "FLAC", 24, false },
        { "o-16.flac", "16", "FLAC", 16, false },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::StringArray args { f["in.wav"], f[c.name], "--tail", "0.1" };
        if (c.bits != nullptr)
            args.addArray ({ "--bits", c.bits });
        const auto run = runTool (args, f.dir.get());
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto audio = readAudio (f.dir / c.name);
        EXPECT_TRUE (audio.formatName.startsWith (c.format)) << audio.formatName;
        EXPECT_EQ (audio.bitsPerSample, c.readBits);
        EXPECT_EQ (audio.floatingPoint, c.floating);
        ASSERT_EQ (audio.samples.getNumSamples(), reference.samples.getNumSamples());
        const float step = c.floating ? 0.0f : std::ldexp (1.0f, 1 - c.readBits);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_LE (maxDifference (audio.samples, ch, reference.samples, ch), step) << "channel " << ch;
    }

    // The float WAV's fmt chunk carries the extension size (zero) that non-integer WAV files need.
    juce::MemoryBlock bytes;
    ASSERT_TRUE ((f.dir / "o.wav").loadFileAsData (bytes));
    const auto* b = static_cast<const char*> (bytes.getData());
    ASSERT_GT (bytes.getSize(), 100u);
    const auto fmt = std::string_view (b, bytes.getSize()).find ("fmt ");
    ASSERT_NE (fmt, std::string_view::npos);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (b + fmt + 4), 18u);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + fmt + 8), 3);
    EXPECT_EQ (juce::ByteOrder::littleEndianShort (b + fmt + 24), 0);
    // The room the library's extensible fmt chunk took is kept as a JUNK chunk before the data.
    EXPECT_EQ (std::string_view (b + fmt + 26, 4), "JUNK");

    const Refusal refused[] = {
        { { f["in.wav"], f["o.mp4"] }, 2, { "o.mp4", "unknown extension '.mp4'" } },
        { { f["in.wav"], f["o.txt"] }, 2, { "o.txt", "unknown extension" } },
        { { f["in.wav"], f["noextension"] }, 2, { "noextension", "no extension" } },
        { { f["in.wav"], f["o2.flac"], "--bits", "32" }, 2, { "--bits 32", "FLAC" } },
        { { f["in.wav"], f["o2.aiff"], "--bits", "32" }, 2, { "--bits 32", "AIFF" } },
    };
    expectRefusals (f.dir.get(), refused);
}

// Each input the tool cannot use is refused with a line that says what is wrong with it.
TEST (RenderFiles, BadInputsAreNamed)
{
    Folder f;
    writeAudio (f.dir / "long.wav", testSignal (2, 48000.0, 1.0), 48000.0);
    writeAudio (f.dir / "long.aiff", testSignal (2, 48000.0, 1.0), 48000.0, "aiff");
    cutShort (f.dir / "long.wav", f.dir / "cut.wav", 200000);          // 24987 of 48000 frames left
    cutShort (f.dir / "long.aiff", f.dir / "cut.aiff", 150000);        // 24991 of 48000 frames left
    // A FLAC file cut inside its last frame, and one cut where a frame ends: long-2s.flac
    // cut to the length of short.flac, which holds 11 whole frames of the same signal.
    writeFlac (f.dir / "long.flac", 48000);
    writeFlac (f.dir / "short.flac", 11 * 4096);
    writeFlac (f.dir / "long-2s.flac", 96000);
    cutShort (f.dir / "long.flac", f.dir / "cut.flac", (f.dir / "long.flac").getSize() - 100);   // in the last frame, of 2944
    cutShort (f.dir / "long-2s.flac", f.dir / "cut-at-frame.flac", (f.dir / "short.flac").getSize());
    {
        // Past the stream info, the cut file is short.flac byte for byte: it ends where a frame does.
        juce::MemoryBlock whole, cut;
        ASSERT_TRUE ((f.dir / "short.flac").loadFileAsData (whole));
        ASSERT_TRUE ((f.dir / "cut-at-frame.flac").loadFileAsData (cut));
        constexpr size_t pastStreamInfo = 4 + 4 + 34;
        ASSERT_EQ (cut.getSize(), whole.getSize());
        ASSERT_EQ (std::memcmp (static_cast<const char*> (cut.getData()) + pastStreamInfo,
                                static_cast<const char*> (whole.getData()) + pastStreamInfo, whole.getSize() - pastStreamInfo), 0);
    }
    cutShort (f.dir / "long.flac", f.dir / "cut-in-metadata.flac", 60);   // the stream info, then part of the next block
    withoutTotal (f.dir / "cut.flac", f.dir / "cut-no-total.flac");
    juce::MemoryBlock tag;
    tag.append ("TAG", 3);
    tag.setSize (128, true);
    appended (f.dir / "long.flac", f.dir / "tagged.flac", tag);
    writeEncodedWav (f.dir / "alaw.wav", 6, 8);
    writeEncodedWav (f.dir / "mulaw.wav", 7, 8);
    writeEncodedWav (f.dir / "adpcm.wav", 2, 4);
    writeEncodedWav (f.dir / "ima.wav", 0x11, 4);
    writeEncodedWav (f.dir / "double.wav", 3, 64);
    ASSERT_TRUE ((f.dir / "locked.wav").replaceWithText ("audio nobody may read"));
    ASSERT_EQ (::chmod (f["locked.wav"].toRawUTF8(), 0), 0);
    ASSERT_TRUE ((f.dir / "folder.wav").createDirectory());
    ASSERT_EQ (::mkfifo (f["pipe.wav"].toRawUTF8(), 0600), 0);
    {
        juce::FileOutputStream big (f.dir / "big.state");
        ASSERT_TRUE (big.openedOk());
        big.write ("VC2!", 4);
        ASSERT_TRUE (big.setPosition (9 * 1024 * 1024));
        big.writeByte (0);
    }

    const auto in = f["in.wav"], out = f["out.wav"];
    const Refusal cases[] = {
        { { f["cut.wav"], out }, 1, { "cut.wav", "cut short: 23013 of its 48000 sample frames are missing (0.48 s of 1.00 s)" } },
        { { f["cut.aiff"], out }, 1, { "cut.aiff", "cut short: 23009 of its 48000 sample frames are missing" } },
        { { f["cut.flac"], out }, 1, { "cut.flac", "cut short: 2944 of its 48000 sample frames are missing (0.06 s of 1.00 s)" } },
        { { f["cut-at-frame.flac"], out }, 1, { "cut-at-frame.flac", "cut short: 50944 of its 96000 sample frames are missing (1.06 s of 2.00 s)" } },
        { { f["cut-in-metadata.flac"], out }, 1, { "cut-in-metadata.flac", "cut short: 48000 of its 48000 sample frames are missing" } },
        // These ADPCM headers lack the fields their encodings need (a well-formed ADPCM file renders).
        { { f["adpcm.wav"], out }, 1, { "adpcm.wav", "Malformed 'fmt ' chunk" } },
        { { f["ima.wav"], out }, 1, { "ima.wav", "Malformed 'fmt ' chunk" } },
        { { in, out, "--cv", f["adpcm.wav"] }, 1, { "--cv", "adpcm.wav", "Malformed" } },
        { { f["locked.wav"], "/tmp/orvo-render-never-written.wav" }, 1, { "locked.wav", "permission denied" }, ChildSetup::asNobody() },
        { { f["folder.wav"], out }, 1, { "input", "folder.wav: is a folder" } },
        { { f["pipe.wav"], out }, 1, { "pipe.wav: is a FIFO, not a regular file" } },
        { { in, out, "--state", f["big.state"] }, 1, { "--state", "big.state", "too large" } },
        { { in, out, "--state", f["folder.wav"] }, 1, { "--state", "is a folder" } },
        { { in, out, "--preset-file", f["folder.wav"] }, 1, { "--preset-file", "is a folder" } },
        { { in, out, "--preset-file", f["pipe.wav"] }, 1, { "--preset-file", "is a FIFO" } },
        { { in, out, "--verbose" }, 2, { "unknown option '--verbose'" } },
        { { "--verbose", in, out }, 2, { "unknown option '--verbose'" } },
        { { in, "--verbose", out }, 2, { "unknown option '--verbose'" } },
        { { in, out, "--verbose=3" }, 2, { "unknown option '--verbose'" } },
    };
    expectRefusals (f.dir.get(), cases);

    // Whole files, a tag after the audio, and a file that gives no total to hold it to are read.
    struct Accepted { const char* name; int frames; };
    // A-law, µ-law and 64-bit float samples are read as other tools read them.
    const Accepted accepted[] = { { "long.flac", 48000 }, { "tagged.flac", 48000 }, { "cut-no-total.flac", 11 * 4096 },
                                  { "alaw.wav", 8000 }, { "mulaw.wav", 8000 }, { "double.wav", 8000 } };
    for (auto& c : accepted)
    {
        SCOPED_TRACE (c.name);
        const auto run = runChild ({ f[c.name], out, "--tail", "0" }, f.dir.get());
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_EQ (readAudio (f.dir / "out.wav").samples.getNumSamples(), c.frames);
    }
}
