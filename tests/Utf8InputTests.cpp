#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "panel/PresetFile.h"
#include "processor/PluginProcessor.h"

// Host state and preset files must be well-formed UTF-8 before any of their text
// reaches the framework: JUCE 7's own check lets overlong forms through, and copying such
// a string writes past the end of the copy (found by the state fuzzer).
namespace
{
juce::MemoryBlock blobOf (const std::string& text)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
    return out.getMemoryBlock();
}

// A tree that sets feedback to 0.9, with `bytes` inside a foreign attribute.
std::string treeWith (const std::string& bytes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS note=\"" + bytes
         + "\"><PARAM id=\"feedback\" value=\"0.9\"/></PARAMETERS>";
}

struct Case { const char* what; std::string bytes; bool accepted; };

const std::vector<Case>& cases()
{
    static const std::vector<Case> table {
        { "plain ASCII",                    "plain",                   true },
        { "two, three and four bytes",      "\xc3\xa9\xe2\x82\xac\xf0\x9d\x84\x9e", true },
        { "highest code point",             "\xf4\x8f\xbf\xbf",        true },
        { "overlong two-byte letter",       "\xc1\x81",                false },
        { "overlong three-byte letter",     "\xe0\x81\x85",            false },
        { "overlong four-byte letter",      "\xf0\x80\x81\x85",        false },
        { "overlong zero",                  "\xc0\x80",                false },
        { "encoded surrogate",              "\xed\xa0\x80",            false },
        { "above U+10FFFF",                 "\xf4\x90\x80\x80",        false },
        { "lone continuation byte",         "\x80",                    false },
        { "sequence cut short",             "\xe2\x82",                false },
        { "lead byte never used",           "\xff",                    false },
    };
    return table;
}

TEST (Utf8Input, StateIsAcceptedOnlyWhenWellFormed)
{
    for (const auto& c : cases())
    {
        OrvoAudioProcessor p;
        const auto blob = blobOf (treeWith (c.bytes));
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_FLOAT_EQ (plainValue (p.apvts, "feedback"), c.accepted ? 0.9f : 0.32f) << c.what;
        EXPECT_EQ (p.apvts.state.hasProperty ("note"), c.accepted) << c.what;
    }
}

TEST (Utf8Input, PresetFileIsAcceptedOnlyWhenWellFormed)
{
    const PresetTempFolder temp;
    for (const auto& c : cases())
    {
        OrvoAudioProcessor p;
        const auto file = temp / "preset.xml";
        const auto text = treeWith (c.bytes);
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        EXPECT_EQ (presetFile::load (p.apvts, file), c.accepted) << c.what;
        EXPECT_FLOAT_EQ (plainValue (p.apvts, "feedback"), c.accepted ? 0.9f : 0.32f) << c.what;
    }
}
// A character reference to a surrogate puts one in the tree; it is written back as a
// reference, so the state and the preset file saved from that tree load again
// although the reader refuses the surrogate's own bytes.
TEST (Utf8Input, SavedTextWithAReferencedSurrogateLoadsAgain)
{
    OrvoAudioProcessor source;
    const auto original = blobOf (treeWith ("&#xD800;"));
    source.setStateInformation (original.getData(), (int) original.getSize());
    ASSERT_TRUE (source.apvts.state.hasProperty ("note"));

    juce::MemoryBlock saved;
    source.getStateInformation (saved);
    OrvoAudioProcessor fromState;
    fromState.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FLOAT_EQ (plainValue (fromState.apvts, "feedback"), 0.9f);
    EXPECT_EQ (fromState.apvts.state["note"], source.apvts.state["note"]);

    const PresetTempFolder temp;
    ASSERT_TRUE (presetFile::save (source.apvts, temp / "surrogate.xml"));
    OrvoAudioProcessor fromFile;
    EXPECT_TRUE (presetFile::load (fromFile.apvts, temp / "surrogate.xml"));
    EXPECT_FLOAT_EQ (plainValue (fromFile.apvts, "feedback"), 0.9f);
}
} // namespace
