// Many files at once: every IN rendered into --out-dir by parallel workers, each output the
// very render of that file alone, failures reported per file, interruption leaving nothing.

#include "SoundFiles.h"
#include "ToolProcess.h"

#include <thread>

using namespace renderTest;

namespace
{
juce::String path (const juce::File& f)   { return f.getFullPathName(); }

// Used for the single renders and the batches alike, so a difference between the two can only come
// from batching.
const juce::StringArray settings { "--preset", "Tape drift", "--set", "dryWet=0.6", "--tail", "0.2" };

// A folder with four good inputs that differ in format, and between them in rate and channel
// count, one damaged input, and an empty output folder. The constructor runs for each test, so no
// test sees another's files.
struct Inputs
{
    Inputs()
    {
        writeSound (dir / "a.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, testSignal (2, 48000.0, 0.4), 48000);
        writeSound (dir / "b.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, testSignal (1, 44100.0, 0.3), 44100);
        writeSound (dir / "c.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, testSignal (2, 48000.0, 0.5), 48000);
        writeSound (dir / "d.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16, testSignal (2, 96000.0, 0.2), 96000);
        // long.flac exists only to make cut.flac, the input that the tool must report as cut
        // short. It is deleted so that it does not count among the folder's files.
        writeSound (dir / "long.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, testSignal (2, 48000.0, 1.0), 48000);
        cutCopy (dir / "long.flac", dir / "cut.flac", 0.5);
        (dir / "long.flac").deleteFile();
        out.createDirectory();
    }

    // Gives a path whether or not the file exists, so it also serves for missing.wav and for
    // outputs such as x.json.
    juce::String operator[] (const char* name) const   { return path (dir / name); }

    // name's render alone, with the same settings, as a float WAV.
    juce::AudioBuffer<float> single (const char* name) const
    {
        auto args = juce::StringArray { (*this)[name], path (dir / "single.wav") };
        args.addArray (settings);
        EXPECT_EQ (runTool (args, dir.get()).exitCode, 0) << name;
        // The samples are taken into memory and the file is removed, so a later call whose run
        // fails cannot pick up an earlier result.
        auto samples = readSound (dir / "single.wav").samples;
        (dir / "single.wav").deleteFile();
        return samples;
    }

    TempFolder dir;
    // Must stay declared after dir: members are initialised in declaration order, and this one is
    // built from dir before the constructor's body runs.
    juce::File out = dir / "out";
};

// Lists folders and hidden files as well, so anything stray that the tool leaves directly in the
// folder shows up.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false))
        names.add (f.getFileName());
    // The file system promises no order, so the names are sorted, case-sensitively, to be compared
    // with a fixed list.
    names.sort (false);
    return names;
}
} // namespace

// Whatever the number of workers, each output is bit for bit what rendering that file alone
// gives; a file that fails is reported by name, the others are written, and the exit is 1.
TEST (RenderBatch, EachOutputIsTheSingleRender)
{
    Inputs f;
    const char* good[] = { "a.wav", "b.flac", "c.ogg", "d.aiff" };
    // Keyed by the name without its extension, because the batch writes WAV whatever the input
    // was: b.flac is stored as "b" and compared with out/b.wav.
    std::map<juce::String, juce::AudioBuffer<float>> alone;
    for (auto* name : good)
        alone[juce::File (name).getFileNameWithoutExtension()] = f.single (name);

    // One worker takes the files in turn, three share them, and eight are more than the six
    // inputs.
    for (const char* jobs : { "1", "3", "8" })
    {
        SCOPED_TRACE (juce::String ("-j ") + jobs);
        // Emptied before each round, or outputs left by the previous number of workers could pass
        // for new ones.
        for (auto& file : f.out.findChildFiles (juce::File::findFiles, false))
            file.deleteFile();

        // The two bad inputs stand third and fifth, with good ones after each, so stopping at a
        // failure would leave outputs missing.
        auto args = juce::StringArray { f["a.wav"], f["b.flac"], f["cut.flac"], f["c.ogg"], f["missing.wav"], f["d.aiff"],
                                        "--out-dir", path (f.out), "--format", "wav", "-j", jobs };
        args.addArray (settings);
        const auto run = runTool (args, f.dir.get());
        EXPECT_EQ (run.exitCode, 1) << run.output;

        const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
        // One line per failed file and the summary; lines[2] below relies on there being three.
        ASSERT_EQ (lines.size(), 3) << run.output;
        // Workers may finish in either order, so the two failure lines are looked for anywhere in
        // the text. Only the summary has a fixed place, the last.
        EXPECT_TRUE (lines.joinIntoString ("\n").contains ("input " + f["cut.flac"] + ": cut short")) << run.output;
        EXPECT_TRUE (lines.joinIntoString ("\n").contains ("input " + f["missing.wav"] + ": no such file")) << run.output;
        EXPECT_EQ (lines[2], "orvo-render: 2 of 6 files failed");

        // There must be no cut.wav, not even a partial one, from the damaged input.
        EXPECT_EQ (namesIn (f.out), juce::StringArray ({ "a.wav", "b.wav", "c.wav", "d.wav" }));
        for (auto& [stem, samples] : alone)
            EXPECT_TRUE (identical (readSound (f.out.getChildFile (stem + ".wav")).samples, samples)) << stem;
    }
}

// Without --format each output keeps its input's format; all well, the exit is 0 and nothing is printed.
TEST (RenderBatch, OutputsKeepTheirInputsFormat)
{
    Inputs f;
    auto args = juce::StringArray { f["a.wav"], f["b.flac"], f["c.ogg"], f["d.aiff"], "--out-dir", path (f.out), "--quiet" };
    args.addArray (settings);
    const auto run = runTool (args, f.dir.get());
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.output, "");

    EXPECT_EQ (namesIn (f.out), juce::StringArray ({ "a.wav", "b.flac", "c.ogg", "d.aiff" }));
    const std::pair<const char*, int> formats[] = {
        { "a.wav", SF_FORMAT_WAV }, { "b.flac", SF_FORMAT_FLAC }, { "c.ogg", SF_FORMAT_OGG }, { "d.aiff", SF_FORMAT_AIFF },
    };
    // libsndfile packs container and sample encoding into one number. The mask keeps the container
    // only: float WAV, 0x010006, becomes 0x010000, equal to SF_FORMAT_WAV.
    for (auto& [name, format] : formats)
        EXPECT_EQ (readSound (f.out.getChildFile (name)).format & SF_FORMAT_TYPEMASK, format) << name;
}

// What would destroy a file, or cannot describe a batch, stops it before anything runs.
TEST (RenderBatch, RefusedBeforeAnythingRuns)
{
    Inputs f;
    const auto sub = f.dir / "sub";
    sub.createDirectory();
    // Has the same file name as the a.wav one level up, so given together both would map to
    // out/a.wav.
    writeSound (sub.getChildFile ("a.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, testSignal (1, 48000.0, 0.1), 48000);
    const auto outDir = path (f.out);

    struct Case { juce::StringArray args; int exitCode; const char* says; };
    // The second and third rows aim an output at its own input: a.wav rendered into its own folder
    // is still a.wav, with or without --format wav. Usage errors exit with 2; the missing output
    // folder is a file error and exits with 1.
    const Case cases[] = {
        { { f["a.wav"], path (sub.getChildFile ("a.wav")), "--out-dir", outDir }, 2, "would both be written to" },
        { { f["a.wav"], f["c.ogg"], "--out-dir", path (f.dir.get()) }, 2, "the same file as input" },
        { { path (sub.getChildFile ("a.wav")), "--out-dir", path (sub), "--format", "wav" }, 2, "the same file as input" },
        { { f["a.wav"], "--out-dir", outDir, "--json", f["x.json"] }, 2, "--json describes one render" },
        { { f["a.wav"], "--out-dir", outDir, "--save-state", f["x.state"] }, 2, "--save-state" },
        { { f["a.wav"], "--out-dir", outDir, "--format", "mp4" }, 2, "--format: 'mp4'" },
        { { f["a.wav"], "--out-dir", outDir, "-j", "0" }, 2, "--jobs" },
        { { "--out-dir", outDir }, 2, "at least one IN" },
        { { f["a.wav"], "--out-dir", f["no-such-folder"] }, 1, "no such folder" },
        { { f["a.wav"], "--out-dir", outDir, "--preset", "nothing like it" }, 2, "nothing like it" },
    };

    // Taken once sub and out exist. No case may change it, so a stray x.json or x.state would be
    // noticed.
    const auto before = namesIn (f.dir.get());
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runTool (c.args, f.dir.get());
        EXPECT_EQ (run.exitCode, c.exitCode) << run.output;
        const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
        ASSERT_EQ (lines.size(), 1) << run.output;
        EXPECT_TRUE (lines[0].contains (c.says)) << run.output;
        EXPECT_EQ (namesIn (f.dir.get()), before);
        EXPECT_EQ (namesIn (f.out), juce::StringArray());
    }
}

// Ctrl-C stops every worker: one line, exit 130, no staged file anywhere, old outputs unchanged.
TEST (RenderBatch, InterruptionStopsEveryWorker)
{
    Inputs f;
    // Stands where the render of a.wav would go, to show that an interrupted batch does not
    // replace it.
    ASSERT_TRUE (f.out.getChildFile ("a.wav").replaceWithText ("an older render"));

    // Ten minutes of tail each: far longer than the test waits.
    ToolProcess child ({ f["a.wav"], f["b.flac"], f["c.ogg"], f["d.aiff"], "--out-dir", path (f.out), "--tail", "600", "-j", "4" },
                       f.dir.get());
    ASSERT_TRUE (child.started());

    // Waits until all four staged files are there, so that the signal arrives with every worker in
    // the middle of a render. The limit is 1000 passes with 10 ms sleeps, about ten seconds plus
    // the time for the listings.
    int staged = 0;
    for (int i = 0; i < 1000 && staged < 4; ++i)
    {
        // Each pass counts afresh; carried over, one staged file seen four times would look like
        // four.
        staged = 0;
        for (auto& name : namesIn (f.out))
            staged += name.contains (".partial-") ? 1 : 0;
        if (staged < 4)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    ASSERT_EQ (staged, 4) << "the four renders did not all start";

    child.signal (SIGINT);
    const auto run = child.finish();
    // 130 is the shell convention for death by signal, 128 plus SIGINT's number, 2.
    EXPECT_EQ (run.exitCode, 130) << run.output;
    const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
    ASSERT_EQ (lines.size(), 1) << run.output;
    EXPECT_TRUE (lines[0].contains ("interrupted (SIGINT)") && lines[0].contains ("0 of 4 files were written")) << run.output;

    // The staged files must be gone and nothing new put in place. The name alone would not reveal
    // an overwritten a.wav, so its text is checked as well.
    EXPECT_EQ (namesIn (f.out), juce::StringArray ({ "a.wav" }));
    EXPECT_EQ (f.out.getChildFile ("a.wav").loadFileAsString(), "an older render");
}
