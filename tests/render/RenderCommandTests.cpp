/*
 * Exercises the render tool's command line from outside: settings, states, presets, JSON analysis,
 * demo, panel picture and error reports. Most tests build a Fixture, a temporary folder with an
 * input and a CV file, and run the tool with that folder as its working directory. They then judge
 * the exit code, the printed lines and the files left behind. Where two renders must be equal, a
 * further render that must differ usually stands beside them, so that an ignored option cannot
 * pass.
 */
#include "RenderTestSupport.h"

#include "engine/Controls.h"

#include <juce_graphics/juce_graphics.h>

using namespace renderTest;

namespace
{
juce::String path (const juce::File& f)   { return f.getFullPathName(); }

struct Fixture
{
    Fixture()
    {
        writeAudio (dir / "in.wav", testSignal (2, 48000.0, 0.3), 48000.0);
        writeAudio (dir / "cv.wav", testSignal (1, 48000.0, 0.3), 48000.0);
    }

    // Puts IN and OUT before the options and returns the run unchecked, so each test decides what
    // exit code it expects. Calls with the same outName overwrite each other, so the samples have
    // to be read between them.
    Run render (juce::StringArray options, const char* outName = "out.wav") const
    {
        options.insert (0, path (dir / "in.wav"));
        options.insert (1, path (dir / outName));
        return runTool (options, dir.get());
    }

    TempFolder dir;
};

// If the text does not parse, the failure is recorded and result stays void. Looking up a property
// in it then gives null, which the caller has to check before going on.
juce::var parseJsonFile (const juce::File& f)
{
    juce::var result;
    EXPECT_TRUE (juce::JSON::parse (f.loadFileAsString(), result).wasOk()) << path (f);
    return result;
}
} // namespace

// Settings given with --set survive --save-state and come back with --state: the same
// parameter values (shown by --list-params) and the same samples.
TEST (RenderCommand, SetAndStateRoundTrip)
{
    Fixture f;
    // The values cover the ways a setting can be written: a number, a choice by its text in
    // another case, a choice by index, a switch as a word, and a negative number.
    const auto set = f.render ({ "--set", "delayTime=0.25", "--set", "effectMode=vintage ensemble", "--set", "cvSource=3",
                                 "--set", "phaseInvert=off", "--set", "bias=-0.5", "--set", "syncTime=2",
                                 "--tail", "0.2", "--save-state", path (f.dir / "a.state") }, "set.wav");
    ASSERT_EQ (set.exitCode, 0) << set.output;

    // No --set here, so whatever matches the first render has come from the state file. The state
    // is saved again to compare the two files.
    const auto restored = f.render ({ "--state", path (f.dir / "a.state"), "--tail", "0.2", "--list-params",
                                      "--save-state", path (f.dir / "b.state") }, "restored.wav");
    ASSERT_EQ (restored.exitCode, 0) << restored.output;

    // The defaults, as a control: had neither --set nor --state any effect, the first two renders
    // would still be identical.
    const auto plain = f.render ({ "--tail", "0.2" }, "plain.wav");
    ASSERT_EQ (plain.exitCode, 0) << plain.output;

    EXPECT_TRUE (identical (readAudio (f.dir / "set.wav").samples, readAudio (f.dir / "restored.wav").samples));
    EXPECT_FALSE (identical (readAudio (f.dir / "set.wav").samples, readAudio (f.dir / "plain.wav").samples));

    // Only what was asked for: no temporary file is left behind.
    EXPECT_EQ (f.dir.names(), juce::StringArray ({ "a.state", "b.state", "cv.wav", "in.wav", "plain.wav", "restored.wav", "set.wav" }));

    // Comparing the bytes of the two states also covers parameters that make no audible difference
    // in this render.
    juce::MemoryBlock a, b;
    f.dir.get().getChildFile ("a.state").loadFileAsData (a);
    f.dir.get().getChildFile ("b.state").loadFileAsData (b);
    EXPECT_EQ (a, b);

    // The "current" column, the last on each parameter's line.
    const std::pair<const char*, const char*> shown[] = {
        { "delayTime", "0.25" }, { "effectMode", "Vintage Ensemble" }, { "cvSource", "Sample & Hold" },
        { "phaseInvert", "Off" }, { "bias", "-0.500" }, { "syncTime", "2" }, { "feedback", "0.32" },
    };
    const auto lines = juce::StringArray::fromLines (restored.output);
    // The newline before and the space after tie the match to a whole ID at the start of a line,
    // so an ID inside another word does not count.
    for (auto* id : orvo::controlIds)
        EXPECT_TRUE (restored.output.contains ("\n" + juce::String (id) + " ")) << id << " is not listed";

    // feedback was not set above; it is in the list to show that an untouched parameter also comes
    // back with its value.
    for (auto& [id, text] : shown)
    {
        // Stays empty when no line starts with the ID, and the check below then fails instead of
        // being skipped.
        juce::String current;
        for (auto& line : lines)
            if (line.startsWith (juce::String (id) + " "))
                current = line.trimEnd();
        // The two spaces separate the columns and make the whole value count: without them the
        // expected "2" would also match a line ending in 12.
        EXPECT_TRUE (current.endsWith (juce::String ("  ") + text)) << id << " should read " << text << ": " << current;
    }
}

// --json holds every published value as a finite number and both traces as 256 ordered pairs.
TEST (RenderCommand, JsonHoldsTheAnalysis)
{
    Fixture f;
    struct Case { juce::StringArray options; bool cvConnected; };
    // The same render without and with a CV file; the flag is what cvConnected must say.
    const Case cases[] = { { { "--tail", "0" }, false }, { { "--tail", "0", "--cv", path (f.dir / "cv.wav") }, true } };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.options.joinIntoString (" "));
        auto options = c.options;
        options.addArray ({ "--json", path (f.dir / "analysis.json") });
        const auto run = f.render (options);
        ASSERT_EQ (run.exitCode, 0) << run.output;

        const auto json = parseJsonFile (f.dir / "analysis.json");
        // The object belongs to json, so json has to outlive this pointer.
        auto* published = json["published"].getDynamicObject();
        ASSERT_NE (published, nullptr);

        for (const char* name : { "tubeGlow", "modValue", "inputPeak", "cvPeak", "outPeakL", "outPeakR",
                                  "outLevel", "correlation", "sideAmount", "delayMs" })
        {
            const auto& v = published->getProperty (name);
            // isDouble also rejects a number written without a decimal point, which JUCE parses as
            // an integer, and a null or text in place of a value that is not finite.
            EXPECT_TRUE (v.isDouble() && std::isfinite ((double) v)) << name << " = " << v.toString();
        }
        EXPECT_EQ ((bool) published->getProperty ("cvConnected"), c.cvConnected);
        // Works both ways: with the CV file the peak must exceed 0.1, without it the peak must
        // not.
        EXPECT_EQ ((double) published->getProperty ("cvPeak") > 0.1, c.cvConnected);
        // Holds only because the tail is 0.
        EXPECT_GT ((double) published->getProperty ("outPeakL"), 0.01) << "the render ends on the signal, not silence";

        for (const char* trace : { "outputTrace", "modTrace" })
        {
            // Null when the entry is missing or is not an array, hence the check before it is
            // used.
            auto* points = json[trace].getArray();
            ASSERT_NE (points, nullptr) << trace;
            ASSERT_EQ (points->size(), 256) << trace;

            bool anyNonZero = false;
            for (auto& point : *points)
            {
                // Has to stop the test on failure, since both elements are read next.
                ASSERT_EQ (point.size(), 2) << trace;
                const double lo = point[0], hi = point[1];
                EXPECT_TRUE (lo >= -1.0 && hi <= 1.0) << trace;
                // A trace of zeros lies within the range too, so at least one value in it must
                // differ from zero.
                anyNonZero = anyNonZero || std::abs (lo) > 0.0 || std::abs (hi) > 0.0;
            }
            EXPECT_TRUE (anyNonZero) << trace << " is empty";
        }
    }
}

// A factory preset by ID or by name (any case) and a preset file saved from it all give the same render.
TEST (RenderCommand, PresetsByIdNameAndFile)
{
    Fixture f;
    // The path is given without an extension on purpose; the tool has to add .xml. The saved file
    // is then the source for the last of the runs below.
    const auto byName = f.render ({ "--preset", "Industrial comb", "--tail", "0.2", "--save-preset", path (f.dir / "comb") }, "name.wav");
    ASSERT_EQ (byName.exitCode, 0) << byName.output;
    ASSERT_TRUE ((f.dir / "comb.xml").existsAsFile()) << "the preset file takes the .xml extension";

    const juce::StringArray others[] = {
        { "--preset", "13" },
        { "--preset", "INDUSTRIAL COMB" },
        { "--preset-file", "comb.xml" },   // relative to the working folder
    };
    // The other runs write to other.wav, so name.wav stays as the reference.
    const auto reference = readAudio (f.dir / "name.wav").samples;
    for (auto& options : others)
    {
        SCOPED_TRACE (options.joinIntoString (" "));
        auto all = options;
        all.addArray ({ "--tail", "0.2" });
        const auto run = f.render (all, "other.wav");
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_TRUE (identical (readAudio (f.dir / "other.wav").samples, reference));
    }

    // Without a preset the render must differ, or the matches above would only show that --preset
    // does nothing.
    const auto plain = f.render ({ "--tail", "0.2" }, "plain.wav");
    EXPECT_FALSE (identical (readAudio (f.dir / "plain.wav").samples, reference));

    const auto list = runTool ({ "--list-presets" }, f.dir.get());
    EXPECT_EQ (list.exitCode, 0);
    // The space before the ID and the newline after the name keep a longer ID or a longer name
    // from matching.
    EXPECT_TRUE (list.output.contains (" 13  Industrial comb\n")) << list.output;
}

// Every failure is one line on stderr naming what is at fault, exit 2 for usage and 1 for
// files, and leaves the output folder exactly as it was: no new file, no temporary, no clobbering.
TEST (RenderCommand, FailuresWriteNothing)
{
    Fixture f;
    (f.dir / "folder.wav").createDirectory();
    (f.dir / "notes.txt").replaceWithText ("not audio");
    (f.dir / "bad.state").replaceWithText ("VC2! but not a state");
    (f.dir / "bad.xml").replaceWithText ("<NOTPARAMETERS/>");
    juce::AudioBuffer<float> threeChannels (3, 100);
    // JUCE does not clear a new buffer, so without this the file would hold arbitrary samples.
    threeChannels.clear();
    writeAudio (f.dir / "three.wav", threeChannels, 48000.0);
    // A valid file, but at 44.1 kHz while in.wav is at 48 kHz: the CV must have the input's rate.
    writeAudio (f.dir / "cv44.wav", testSignal (1, 44100.0, 0.1), 44100.0);

    const auto in = path (f.dir / "in.wav"), out = path (f.dir / "out.wav");
    const auto json = path (f.dir / "out.json");

    // names is the text the error line has to contain: the option, value or file at fault.
    struct Case { juce::StringArray args; int exitCode; juce::String names; };
    // Usage errors come first, then file errors. Some need more than one argument to be wrong:
    // --json and --save-state may not share a path, and --json needs a render to describe. "12x"
    // checks that a number followed by other characters is refused, not read as 12.
    const Case cases[] = {
        { {}, 2, "IN OUT" },
        { { in }, 2, "OUT" },
        { { in, out, "extra" }, 2, "extra" },
        { { in, out, "--frobnicate" }, 2, "--frobnicate" },
        { { in, out, "-x" }, 2, "-x" },
        { { in, out, "--block" }, 2, "--block" },
        { { in, out, "--block", "0" }, 2, "--block" },
        { { in, out, "--block", "12x" }, 2, "--block" },
        { { in, out, "--bits", "20" }, 2, "--bits" },
        { { in, out, "--tail", "-1" }, 2, "--tail" },
        { { in, out, "--tempo", "0" }, 2, "--tempo" },
        { { in, out, "--set", "delayTime" }, 2, "--set" },
        { { in, out, "--set", "noSuchThing=1" }, 2, "noSuchThing" },
        { { in, out, "--set", "feedback=1.5" }, 2, "feedback" },
        { { in, out, "--set", "feedback=loud" }, 2, "feedback" },
        { { in, out, "--set", "effectMode=3" }, 2, "effectMode" },
        { { in, out, "--set", "effectMode=Chorus" }, 2, "effectMode" },
        { { in, out, "--set", "phaseInvert=maybe" }, 2, "phaseInvert" },
        { { in, out, "--preset", "No such preset" }, 2, "No such preset" },
        { { in, out, "--json", json, "--save-state", json }, 2, "out.json" },
        { { "--json", json }, 2, "--json" },
        { { path (f.dir / "missing.wav"), out }, 1, "missing.wav" },
        { { path (f.dir / "notes.txt"), out }, 1, "notes.txt" },
        { { path (f.dir / "three.wav"), out }, 1, "three.wav" },
        { { in, out, "--cv", path (f.dir / "missing-cv.wav") }, 1, "missing-cv.wav" },
        { { in, out, "--cv", path (f.dir / "cv44.wav") }, 1, "cv44.wav" },
        { { in, out, "--state", path (f.dir / "bad.state") }, 1, "bad.state" },
        { { in, out, "--state", path (f.dir / "missing.state") }, 1, "missing.state" },
        { { in, out, "--preset-file", path (f.dir / "bad.xml") }, 1, "bad.xml" },
        { { in, path ((f.dir / "no-folder").getChildFile ("out.wav")) }, 1, "no-folder" },
        { { in, path (f.dir / "folder.wav") }, 1, "folder.wav: is a folder" },
        { { in, out, "--json", path ((f.dir / "no-folder").getChildFile ("a.json")) }, 1, "no-folder" },
    };

    // The order matters: the pass without an output file must come first, because the second pass
    // creates out.wav and nothing removes it.
    for (bool outputExists : { false, true })
    {
        if (outputExists)
            (f.dir / "out.wav").replaceWithText ("an older render");
        // Taken after out.wav may have been added, so each pass is compared with its own starting
        // point.
        const auto before = f.dir.names();

        for (auto& c : cases)
        {
            SCOPED_TRACE ((outputExists ? "over an existing file: " : "") + c.args.joinIntoString (" "));
            const auto run = runTool (c.args, f.dir.get());
            EXPECT_EQ (run.exitCode, c.exitCode) << run.output;

            const auto lines = juce::StringArray::fromLines (run.output.trimEnd());
            // It is enough to record a failure here: JUCE's StringArray gives an empty string for
            // an index out of range, so lines[0] is harmless when nothing was printed.
            EXPECT_EQ (lines.size(), 1) << run.output;
            EXPECT_TRUE (lines[0].startsWith ("orvo-render: ") && lines[0].contains (c.names)) << run.output;

            EXPECT_EQ (f.dir.names(), before);
            if (outputExists)
            {
                // The listing stays the same when a file is overwritten, so the content is checked
                // too.
                EXPECT_EQ ((f.dir / "out.wav").loadFileAsString(), "an older render");
            }
        }
    }
}

// The demo writes a dry phrase and one render per mode, prints their paths, and each render
// is its own sound: not the dry phrase, not another mode, finite and inside the soft limit.
TEST (RenderCommand, DemoWritesDryAndOneRenderPerMode)
{
    TempFolder dir;
    // Not created here; the tool has to make the folder.
    const auto demo = dir / "demo";
    const auto run = runTool ({ "--demo", path (demo) }, dir.get());
    ASSERT_EQ (run.exitCode, 0) << run.output;

    const auto paths = juce::StringArray::fromLines (run.output.trimEnd());
    // The dry phrase and one render for each of the three modes.
    ASSERT_EQ (paths.size(), 4) << run.output;
    EXPECT_EQ (juce::File (paths[0]).getFileName(), "dry.wav");

    // Kept in the order of paths, so renders[i] belongs to paths[i] and renders[0] is the dry
    // phrase.
    juce::Array<juce::AudioBuffer<float>> renders;
    for (auto& p : paths)
    {
        SCOPED_TRACE (p);
        ASSERT_TRUE (juce::File (p).isAChildOf (demo));
        const auto audio = readAudio (juce::File (p));
        EXPECT_EQ (audio.sampleRate, 48000.0);
        EXPECT_EQ (audio.samples.getNumChannels(), 2);
        EXPECT_TRUE (allFinite (audio.samples));
        // The peak over both channels. The lower bound rules out near silence; the upper one must
        // hold strictly, so a sample at full scale fails.
        const float peak = audio.samples.getMagnitude (0, audio.samples.getNumSamples());
        EXPECT_GT (peak, 0.1f);
        EXPECT_LT (peak, 1.0f);
        renders.add (audio.samples);
    }

    const double drySeconds = renders[0].getNumSamples() / 48000.0;
    EXPECT_TRUE (drySeconds >= 2.0 && drySeconds <= 8.0) << drySeconds;

    // Compares each pair once: four files give six pairs, three of them against the dry phrase.
    // The left channels must differ by more than 0.05 at some sample, well above rounding. The
    // 120000 frames are 2.5 s at 48 kHz.
    for (int a = 1; a < renders.size(); ++a)
    {
        EXPECT_EQ (renders[a].getNumSamples(), renders[0].getNumSamples() + 120000) << "dry plus the 2.5 s tail";
        for (int b = 0; b < a; ++b)
            EXPECT_GT (maxDifference (renders[a], 0, renders[b], 0), 0.05f) << paths[a] << " against " << paths[b];
    }
}

// --panel-png pictures the panel at the given scale, also without a render.
TEST (RenderCommand, PanelPicture)
{
    Fixture f;
    struct Case { juce::StringArray args; int width, height; };
    // The first case adds the picture to a render at the default scale; the second has no IN or
    // OUT and halves the scale, so 1290 by 780 becomes 645 by 390.
    const Case cases[] = {
        { { path (f.dir / "in.wav"), path (f.dir / "out.wav"), "--tail", "0", "--panel-png", path (f.dir / "panel.png") }, 1290, 780 },
        { { "--preset", "Vintage ensemble", "--panel-png", path (f.dir / "panel.png"), "--scale", "0.5" }, 645, 390 },
    };

    // Both cases write panel.png. Their sizes differ, so a picture left by the first cannot pass
    // for the second.
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.args.joinIntoString (" "));
        const auto run = runTool (c.args, f.dir.get());
        ASSERT_EQ (run.exitCode, 0) << run.output;

        // A file that cannot be read gives a null image with width and height 0, which fails the
        // size checks.
        const auto image = juce::ImageFileFormat::loadFrom (f.dir / "panel.png");
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
    }
}
