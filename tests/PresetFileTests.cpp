/*
 * Tests saving the parameter tree to an XML preset file and loading it back. The tests of good
 * files compare all controls after a round trip, including files with a byte-order mark, a
 * lower-case root, foreign content or a missing parameter. The tests of bad input and failed
 * writes compare the whole state text or the old file's bytes, because a refused load or save must
 * leave both as they were. Each test works in its own temporary folder, and counting that folder's
 * entries reveals temporary files left behind by a save.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "panel/FactoryPresets.h"
#include "panel/PresetFile.h"
#include "processor/PluginProcessor.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace
{
// A save writes this property along with the tree, while a load drops it.
const juce::Identifier factoryProgram ("factoryProgram");

// A processor with three parameters, one of each kind, for a preset text small
// enough to check byte for byte.
struct TinyProcessor : juce::AudioProcessor
{
    // layout() is static, as it runs while the object is still being constructed. The null
    // argument means that there is no undo manager.
    TinyProcessor() : apvts (*this, nullptr, "PARAMETERS", layout()) {}

    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        // Nothing moves these parameters before the save, so the state being written holds the
        // defaults: 0.25, index 2 (item C) and on.
        l.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "drive", 1 }, "Drive", 0.0f, 1.0f, 0.25f));
        l.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "mode", 1 }, "Mode", juce::StringArray { "A", "B", "C" }, 2));
        l.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "on", 1 }, "On", true));
        return l;
    }

    // The rest only satisfies the abstract base class. The test uses the parameter tree and never
    // plays audio or asks for a state blob.
    const juce::String getName() const override                        { return "Tiny"; }
    void prepareToPlay (double, int) override                          {}
    void releaseResources() override                                   {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override                       { return 0.0; }
    bool acceptsMidi() const override                                  { return false; }
    bool producesMidi() const override                                 { return false; }
    juce::AudioProcessorEditor* createEditor() override                { return nullptr; }
    bool hasEditor() const override                                    { return false; }
    int getNumPrograms() override                                      { return 1; }
    int getCurrentProgram() override                                   { return 0; }
    void setCurrentProgram (int) override                              {}
    const juce::String getProgramName (int) override                   { return {}; }
    void changeProgramName (int, const juce::String&) override         {}
    void getStateInformation (juce::MemoryBlock&) override             {}
    void setStateInformation (const void*, int) override               {}

    juce::AudioProcessorValueTreeState apvts;
};

// The file's raw bytes (a std::string, so that a failure prints them readably).
std::string bytesOf (const juce::File& f)
{
    // A file that is missing and one that is empty both give an empty string, so a caller that
    // needs to tell them apart, or needs contents at all, has to check.
    juce::MemoryBlock data;
    f.loadFileAsData (data);
    return data.isEmpty() ? std::string() : std::string (static_cast<const char*> (data.getData()), data.getSize());
}

juce::String treeText (juce::AudioProcessorValueTreeState& apvts)
{
    // copyState brings the current parameter values into the tree, so one string covers both the
    // values and the properties such as factoryProgram.
    return apvts.copyState().toXmlString();
}

// A preset text saved from a processor whose every control was moved, as the file's text.
juce::String savedPresetText (const PresetTempFolder& temp)
{
    OrvoAudioProcessor source;
    moveEveryControl (source.apvts);
    const auto f = temp / "moved.xml";
    // EXPECT and not ASSERT, because gtest's fatal checks can only be used in functions that
    // return void. The file also stays behind in temp, which matters to a test that counts
    // entries.
    EXPECT_TRUE (presetFile::save (source.apvts, f));
    return f.loadFileAsString();
}

// Caps the size of files this process may write, so that a write stops part way as
// on a full disk (root ignores permission bits, not this limit).
struct ScopedFileSizeLimit
{
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // The old limit and signal handler are kept for the destructor, since both apply to the
        // whole process and would outlast the test.
        getrlimit (RLIMIT_FSIZE, &saved);
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error that the code under test can handle.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        limit.rlim_cur = bytes;
        // Tells the test whether the limit took effect; without it the write would simply succeed.
        active = setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    ~ScopedFileSizeLimit()
    {
        // The limit goes back first, so SIGXFSZ stays ignored for as long as the small limit is in
        // force.
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }

    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
    bool active = false;
};
} // namespace

TEST (PresetFile, TextFormByteForByte)
{
    TinyProcessor tiny;
    // A long value makes the root's attributes run over one line. The properties are set in a
    // fixed order because that order shows in the text compared below.
    tiny.apvts.state.setProperty ("note", "written by the preset tests to see the attribute wrap", nullptr);
    tiny.apvts.state.setProperty (factoryProgram, 3, nullptr);

    PresetTempFolder temp;
    // Saved without an extension and read back as Tiny.xml.
    ASSERT_TRUE (presetFile::save (tiny.apvts, temp / "Tiny"));

    const auto expected = bytesOf (juce::File (ORVO_TEST_DATA).getChildFile ("preset-text-form.xml"));
    // bytesOf gives an empty string for a reference file that cannot be read, and two empty
    // strings would compare as equal.
    ASSERT_FALSE (expected.empty());
    EXPECT_EQ (bytesOf (temp / "Tiny.xml"), expected);
}

// ".xml" is appended unless the name already ends in it: a dot in a typed name is part of the
// name, so saving never replaces another file that shares the part before a dot.
TEST (PresetFile, XmlExtensionRule)
{
    // Each pair is the typed name and the name written. Case does not matter for the ending, so
    // Loud.XML stays as it is, while ".xml" in the middle, as in v2.xml.bak, does not count as
    // one.
    const std::pair<const char*, const char*> cases[] = {
        { "Lead", "Lead.xml" },         { "Lead 1.2", "Lead 1.2.xml" }, { "Dub return", "Dub return.xml" },
        { "Test.xml", "Test.xml" },     { "Loud.XML", "Loud.XML" },     { "Tape.old", "Tape.old.xml" },
        { "a.b.c", "a.b.c.xml" },       { "Tape.", "Tape..xml" },       { "v2.xml.bak", "v2.xml.bak.xml" },
    };

    PresetTempFolder temp;
    const juce::String old ("<PARAMETERS/>");
    // These are the files that would be hit if the part after the last dot were replaced: "Lead
    // 1.2" would become "Lead 1.xml", "Tape.old" would become "Tape.xml" and "a.b.c" would become
    // "a.b.xml".
    for (const char* neighbour : { "Lead 1.xml", "Tape.xml", "a.b.xml" })
        ASSERT_TRUE ((temp / neighbour).replaceWithText (old));

    OrvoAudioProcessor processor;

    for (const auto& [chosen, written] : cases)
    {
        // The naming rule is checked by itself first, then through a real save, so that both are
        // known to agree.
        EXPECT_EQ (presetFile::withXmlExtension (temp / chosen), temp / written) << chosen;

        ASSERT_TRUE (presetFile::save (processor.apvts, temp / chosen)) << chosen;
        EXPECT_TRUE ((temp / written).existsAsFile()) << chosen;
        // Only where an ending was added may nothing exist under the typed name; for Test.xml and
        // Loud.XML the two names are one file.
        if (juce::String (chosen) != written)
        {
            EXPECT_FALSE ((temp / chosen).exists()) << chosen;
        }
    }

    for (const char* neighbour : { "Lead 1.xml", "Tape.xml", "a.b.xml" })
        EXPECT_EQ ((temp / neighbour).loadFileAsString(), old) << neighbour;
}

// Editors on some systems begin UTF-8 text with a byte-order mark: preset files and the
// state blob's text are read with it as without it.
TEST (PresetFile, LeadingByteOrderMarkIsSkipped)
{
    PresetTempFolder temp;
    OrvoAudioProcessor source;
    factory::applyPreset (source.apvts, 21);
    setPlain (source.apvts, "bias", -0.27f);
    const auto saved = currentControls (source.apvts);
    // The UTF-8 byte-order mark. The array also holds a closing zero, which is why the length 3 is
    // given wherever it is used.
    const char bom[] = "\xef\xbb\xbf";

    ASSERT_TRUE (presetFile::save (source.apvts, temp / "Plain"));
    juce::MemoryBlock withMark (bom, 3);
    juce::MemoryBlock plainBytes;
    ASSERT_TRUE ((temp / "Plain.xml").loadFileAsData (plainBytes));
    withMark.append (plainBytes.getData(), plainBytes.getSize());
    ASSERT_TRUE ((temp / "Marked.xml").replaceWithData (withMark.getData(), withMark.getSize()));

    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    // The blob is two 4-byte integers, the text and one closing zero byte. The text therefore
    // starts at 8 and is 9 bytes shorter than the blob: 1009 bytes hold 1000 of text.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (blob.getData()) + 8, (int) blob.getSize() - 9);
    juce::MemoryBlock markedBlob;
    {
        // The stream may reserve more memory than it fills and trims the block to its real size
        // when it is destroyed, so it has to go out of scope before markedBlob is used.
        juce::MemoryOutputStream out (markedBlob, false);
        // The length field counts the mark as part of the text: 1000 bytes of text give 1003.
        const auto bytes = (juce::uint32) text.getNumBytesAsUTF8() + 3;
        out.writeInt (0x21324356);
        out.writeInt ((int) bytes);
        out.write (bom, 3);
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
    }

    // Gives the two ways of reading one shape, so the loop can treat them alike.
    // setStateInformation returns nothing, so its case reports true and only the comparison of the
    // controls shows whether the blob was read.
    struct Case { const char* what; std::function<bool (OrvoAudioProcessor&)> read; };
    const Case cases[] = {
        { "preset file", [&] (OrvoAudioProcessor& p) { return presetFile::load (p.apvts, temp / "Marked.xml"); } },
        { "state blob",  [&] (OrvoAudioProcessor& p) { p.setStateInformation (markedBlob.getData(), (int) markedBlob.getSize()); return true; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        OrvoAudioProcessor target;
        // Moves the target's controls away from their defaults first; input that was silently
        // ignored would leave these values in place.
        moveEveryControl (target.apvts);
        ASSERT_TRUE (c.read (target));
        const auto loaded = currentControls (target.apvts);
        for (int i = 0; i < orvo::Controls::size; ++i)
            EXPECT_EQ (loaded[i], saved[i]) << orvo::controlIds[i];
    }
}

// A preset name that is a symbolic link is saved through it: the file it names is replaced
// and the link stays a link. A link to a device is refused and the device is left alone.
TEST (PresetFile, SavingThroughSymbolicLinks)
{
    PresetTempFolder temp;
    ASSERT_TRUE ((temp / "store").createDirectory());
    ASSERT_TRUE (temp.folder.getChildFile ("store/Real.xml").replaceWithText ("old"));
    // createSymbolicLink is called on the target and takes the link's path as its argument.
    ASSERT_TRUE (temp.folder.getChildFile ("store/Real.xml").createSymbolicLink (temp / "Link.xml", false));
    ASSERT_TRUE (juce::File ("/dev/null").createSymbolicLink (temp / "Null.xml", false));
    // store/Later.xml does not exist yet, so this link points at nothing until the save creates
    // the file.
    ASSERT_TRUE (temp.folder.getChildFile ("store/Later.xml").createSymbolicLink (temp / "Dangling.xml", false));

    OrvoAudioProcessor processor;
    struct Case { const char* typed; bool saved; const char* written; };
    // Link and Null are typed without an ending, so the extension has to be added before the link
    // can be recognised.
    const Case cases[] = {
        { "Link", true, "store/Real.xml" },
        { "Dangling.xml", true, "store/Later.xml" },
        { "Null", false, nullptr },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        juce::String reason;
        EXPECT_EQ (presetFile::save (processor.apvts, temp / c.typed, &reason), c.saved) << reason;
        EXPECT_TRUE (presetFile::withXmlExtension (temp / c.typed).isSymbolicLink());
        if (c.written != nullptr)
        {
            // The old contents do not start this way, so the check shows that the file behind the
            // link was really written.
            EXPECT_TRUE (temp.folder.getChildFile (c.written).loadFileAsString().startsWith ("<?xml"));
        }
    }

    struct stat device;
    // lstat does not follow links, so this looks at the entry /dev/null itself, which must still
    // be a character device and not a regular file put in its place.
    ASSERT_EQ (::lstat ("/dev/null", &device), 0);
    EXPECT_TRUE (S_ISCHR (device.st_mode));
    // The store folder and three links here, Real.xml and Later.xml inside the store. A temporary
    // file left in either folder would raise its count.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 4);
    EXPECT_EQ ((temp / "store").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (PresetFile, SaveAndLoadRoundTrip)
{
    PresetTempFolder temp;
    OrvoAudioProcessor source;
    factory::applyPreset (source.apvts, 3);
    // Edits on top of the preset, one of them negative, make the saved values differ from what
    // preset 3 alone would give.
    setPlain (source.apvts, "offset2", 0.9f);
    setPlain (source.apvts, "bias", -0.31f);
    const auto saved = currentControls (source.apvts);

    ASSERT_TRUE (presetFile::save (source.apvts, temp / "Test"));

    // The file holds the whole tree with the factory choice.
    const auto xml = juce::parseXML (temp / "Test.xml");
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMETERS");
    EXPECT_EQ (xml->getIntAttribute ("factoryProgram"), 3);
    // Together with the search for each id below, this count leaves room for one child per control
    // and nothing more.
    EXPECT_EQ (xml->getNumChildElements(), orvo::Controls::size);
    for (auto* id : orvo::controlIds)
        EXPECT_NE (xml->getChildByAttribute ("id", id), nullptr) << id;

    OrvoAudioProcessor target;
    moveEveryControl (target.apvts);
    // The target now holds the choice 40 and the file holds 3. The missing property checked at the
    // end shows that a load neither keeps the one nor takes over the other.
    factory::applyPreset (target.apvts, 40);

    ASSERT_TRUE (presetFile::load (target.apvts, temp / "Test.xml"));

    const auto loaded = currentControls (target.apvts);
    for (int i = 0; i < orvo::Controls::size; ++i)
        EXPECT_EQ (loaded[i], saved[i]) << orvo::controlIds[i];

    // A loaded file never carries a factory choice, even when it holds one.
    EXPECT_FALSE (target.apvts.state.hasProperty (factoryProgram));
    EXPECT_EQ (target.apvts.state.getType().toString(), "PARAMETERS");
}

TEST (PresetFile, SavingReplacesAnExistingFileAndChangesNothingElse)
{
    PresetTempFolder temp;
    const auto f = temp / "Over.xml";
    ASSERT_TRUE (f.replaceWithText ("old contents that are much longer than nothing at all"));

    OrvoAudioProcessor processor;
    factory::applyPreset (processor.apvts, 17);
    // Taken before the save, because saving has to leave the processor's own state alone,
    // factoryProgram included.
    const auto before = treeText (processor.apvts);

    ASSERT_TRUE (presetFile::save (processor.apvts, f));
    EXPECT_TRUE (f.loadFileAsString().startsWith ("<?xml"));
    EXPECT_EQ (treeText (processor.apvts), before);
    // The replaced file must be the only entry, so nothing used for writing it may remain.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST (PresetFile, LoadAcceptsAnyCaseOfTheRootAndKeepsForeignContent)
{
    PresetTempFolder temp;
    // The first replacement does not touch the closing tag, which starts with "</". The second one
    // handles that and adds the foreign child just before it.
    const auto text = savedPresetText (temp)
                          .replace ("<PARAMETERS", "<parameters note=\"kept\"")
                          .replace ("</PARAMETERS>", "<EXTRA what=\"kept too\"/></parameters>");
    const auto f = temp / "lower.xml";
    ASSERT_TRUE (f.replaceWithText (text));

    OrvoAudioProcessor moved;
    // The expected values come from a second processor moved in the same way, so moveEveryControl
    // has to give the same values on each run.
    moveEveryControl (moved.apvts);
    const auto expected = currentControls (moved.apvts);

    OrvoAudioProcessor target;
    ASSERT_TRUE (presetFile::load (target.apvts, f));

    const auto loaded = currentControls (target.apvts);
    for (int i = 0; i < orvo::Controls::size; ++i)
        EXPECT_EQ (loaded[i], expected[i]) << orvo::controlIds[i];

    // The root is lower-case in the file but must get the tree's own spelling back.
    EXPECT_EQ (target.apvts.state.getType().toString(), "PARAMETERS");
    EXPECT_EQ (target.apvts.state.getProperty ("note").toString(), "kept");
    EXPECT_TRUE (target.apvts.state.getChildWithName ("EXTRA").isValid());
}

TEST (PresetFile, MissingParamFallsBackToItsDefault)
{
    PresetTempFolder temp;
    auto xml = juce::parseXML (savedPresetText (temp));
    ASSERT_NE (xml, nullptr);
    auto* feedback = xml->getChildByAttribute ("id", "feedback");
    ASSERT_NE (feedback, nullptr);
    // The second argument also deletes the element, so the feedback pointer must not be used after
    // this.
    xml->removeChildElement (feedback, true);

    const auto f = temp / "nofeedback.xml";
    ASSERT_TRUE (xml->writeTo (f));

    OrvoAudioProcessor moved;
    moveEveryControl (moved.apvts);
    auto expected = currentControls (moved.apvts);
    // The parameter's default, neither the moved value that the preset was saved with nor the 0.9
    // that the target is given below.
    expected.feedback = 0.32f;

    OrvoAudioProcessor target;
    // Without this the target would hold the default already, and a load that left feedback alone
    // would pass.
    setPlain (target.apvts, "feedback", 0.9f);
    ASSERT_TRUE (presetFile::load (target.apvts, f));

    const auto loaded = currentControls (target.apvts);
    for (int i = 0; i < orvo::Controls::size; ++i)
        EXPECT_FLOAT_EQ (loaded[i], expected[i]) << orvo::controlIds[i];
}

TEST (PresetFile, RejectedFilesChangeNothing)
{
    PresetTempFolder temp;
    const auto folder = temp / "a folder.xml";
    folder.createDirectory();

    const juce::String goodText = savedPresetText (temp);
    const auto goodBytes = goodText.toStdString();
    auto oversized = goodBytes;
    // Blanks in front of the closing tag keep the XML well formed, so the size is the only ground
    // for refusing it. With maxFileBytes added to a complete preset, the file is over the limit.
    oversized.insert (oversized.rfind ("</PARAMETERS>"), (size_t) presetFile::maxFileBytes, ' ');

    struct Case { const char* name; std::string bytes; bool create; };
    // Most of these break a single thing. wrongroot.xml is valid XML under another root; in
    // badutf8.xml, C3 is not followed by a continuation byte, and FF and FE cannot occur in UTF-8
    // at all. The length 26 in nul.xml is needed because a plain string would end at the zero
    // byte: 12 + 1 + 13.
    const Case cases[] = {
        { "empty.xml",      "",                                                       true },
        { "plain.xml",      "just some words\r\n",                                    true },
        { "wrongroot.xml",  "<?xml version=\"1.0\"?>\n<PRESET><PARAM id=\"feedback\" value=\"0.1\"/></PRESET>", true },
        { "cut.xml",        goodBytes.substr (0, goodBytes.size() / 2),               true },
        { "badutf8.xml",    "<PARAMETERS note=\"\xC3\x28\xFF\xFE\"><PARAM id=\"feedback\" value=\"0.1\"/></PARAMETERS>", true },
        { "nul.xml",        std::string ("<PARAMETERS>\0</PARAMETERS>", 26),          true },
        { "oversized.xml",  oversized,                                                true },
        { "missing.xml",    "",                                                       false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto f = temp / c.name;
        if (c.create)
        {
            ASSERT_TRUE (f.replaceWithData (c.bytes.data(), c.bytes.size()));
        }

        OrvoAudioProcessor processor;
        // A preset leaves a factoryProgram in the state. A successful load removes that property,
        // so a rejected file that got that far would show in the text.
        factory::applyPreset (processor.apvts, 21);
        const auto before = treeText (processor.apvts);

        EXPECT_FALSE (presetFile::load (processor.apvts, f));
        EXPECT_EQ (treeText (processor.apvts), before);
    }

    OrvoAudioProcessor processor;
    factory::applyPreset (processor.apvts, 21);
    const auto before = treeText (processor.apvts);
    EXPECT_FALSE (presetFile::load (processor.apvts, folder)); // not readable as a file
    EXPECT_FALSE (presetFile::load (processor.apvts, juce::File()));

    // Not regular files: reading them would wait for a writer, or never end.
    const auto fifo = temp / "pipe.xml";
    // Nobody opens the pipe for writing, so a load that tried to read it would hang the test and
    // not merely fail it.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (presetFile::load (processor.apvts, fifo));
    EXPECT_FALSE (presetFile::load (processor.apvts, juce::File ("/dev/zero")));
    // One comparison covers all the refused loads above, as none of them may have changed the
    // state.
    EXPECT_EQ (treeText (processor.apvts), before);
}

// Tests run as root, where permission bits do not stop a write. These targets fail
// for every user: a folder that does not exist, a "folder" that is a file, a target
// that is a folder, and a write cut short by the file size limit.
TEST (PresetFile, FailedSavesLeaveEverythingAsItWas)
{
    PresetTempFolder temp;
    OrvoAudioProcessor processor;
    factory::applyPreset (processor.apvts, 8);

    const auto notAFolder = temp / "plain file";
    ASSERT_TRUE (notAFolder.replaceWithText ("stays"));
    const auto aFolder = temp / "Taken.xml";
    ASSERT_TRUE (aFolder.createDirectory());

    // Besides failing, the save must not create the missing folder, which is checked below.
    EXPECT_FALSE (presetFile::save (processor.apvts, (temp / "no such folder").getChildFile ("Test")));
    EXPECT_FALSE (presetFile::save (processor.apvts, notAFolder.getChildFile ("Test")));
    // With the ending added the target is Taken.xml, the folder made above.
    EXPECT_FALSE (presetFile::save (processor.apvts, temp / "Taken"));
    EXPECT_FALSE (presetFile::save (processor.apvts, juce::File()));

    EXPECT_FALSE ((temp / "no such folder").exists());
    EXPECT_EQ (notAFolder.loadFileAsString(), "stays");
    EXPECT_TRUE (aFolder.isDirectory());
    // Only the plain file and the Taken.xml folder may be there, so a failed attempt must clean up
    // after itself.
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}

TEST (PresetFile, WriteCutShortKeepsTheOldFile)
{
    PresetTempFolder temp;
    const auto f = temp / "Keep.xml";
    const juce::String old ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS/>\r\n");
    ASSERT_TRUE (f.replaceWithText (old));
    // Kept as bytes, so that a change in the line endings of the old file would count as damage
    // too.
    const auto oldBytes = bytesOf (f);

    OrvoAudioProcessor processor;
    factory::applyPreset (processor.apvts, 8);

    bool saved = true;
    {
        // The limit holds for every file the process writes, so this block keeps it to the save
        // alone and lifts it before the checks.
        ScopedFileSizeLimit limit (200); // far below a full preset
        // Skipping returns from the test at once, and the destructor still puts back the limit and
        // the handler.
        if (! limit.active)
            GTEST_SKIP() << "cannot limit the file size here";

        saved = presetFile::save (processor.apvts, f);
    }

    EXPECT_FALSE (saved);
    // The old file is intact only if the new text was written elsewhere first and took its place
    // after a complete write.
    EXPECT_EQ (bytesOf (f), oldBytes);
    EXPECT_EQ (temp.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // no temporary left
}
