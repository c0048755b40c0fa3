/*
 * Checks how the processor saves its state and what it accepts when restoring one. Small helpers
 * read and set parameters by ID and wrap hand-written XML in the host's binary format, so a test
 * can supply text that the processor would not write itself. The tests then load such blobs and
 * compare parameter values, and in several cases the factoryProgram property, which lives in the
 * state tree beside the parameters.
 */
#include <gtest/gtest.h>

#include "engine/Controls.h"
#include "processor/PluginProcessor.h"

#include <cmath>

namespace
{
juce::MemoryBlock stateOf (OrvoAudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void setPlain (OrvoAudioProcessor& p, const char* id, float value)
{
    auto* param = p.apvts.getParameter (id);
    // The host interface takes a position from 0 to 1, so the plain value is first converted
    // through the parameter's range.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

float valueOf (OrvoAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

// Bytes wrapped as the host state format wraps its XML text.
juce::MemoryBlock blobFromBytes (const char* text, size_t numBytes)
{
    // The layout is a four-byte magic number, a four-byte length, the text and a closing zero
    // byte. Both integers are little-endian, and the length leaves out the zero byte.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) numBytes);
    out.write (text, numBytes);
    out.writeByte (0);
    return out.getMemoryBlock();
}

juce::MemoryBlock blobFromText (const juce::String& text)
{
    return blobFromBytes (text.toRawUTF8(), text.getNumBytesAsUTF8());
}

// Values follow the order of controlIds, so two results can be compared index by index.
std::vector<float> allValues (OrvoAudioProcessor& p)
{
    std::vector<float> values;
    for (auto* id : orvo::controlIds)
        values.push_back (valueOf (p, id));
    return values;
}

// A processor whose settings differ from the defaults everywhere it matters.
void moveKnobs (OrvoAudioProcessor& p)
{
    setPlain (p, "feedback", 0.71f);
    setPlain (p, "effectMode", 2.0f);
    setPlain (p, "width", 1.6f);
    setPlain (p, "bias", -0.3f);
    setPlain (p, "phaseInvert", 0.0f);
    setPlain (p, "shape", 4.0f);
}

TEST (State, BlobLayout)
{
    OrvoAudioProcessor p;
    const auto blob = stateOf (p);
    // Nine bytes are the fixed cost: magic, length and closing zero. The check must stop the test,
    // because the reads and the size subtraction below rely on it.
    ASSERT_GT (blob.getSize(), 9u);
    auto* bytes = static_cast<const char*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) (blob.getSize() - 9));
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 (bytes + 8, (int) blob.getSize() - 9);
    // Declaration and root are separated by a space and not a line break; the whole text stays on
    // one line.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMETERS"));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    EXPECT_FALSE (text.contains ("factoryProgram"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 38);
}

TEST (State, RoundTripRestoresEveryValue)
{
    OrvoAudioProcessor a;
    moveKnobs (a);
    a.apvts.state.setProperty ("factoryProgram", 5, nullptr);
    const auto blob = stateOf (a);

    OrvoAudioProcessor b;
    b.setStateInformation (blob.getData(), (int) blob.getSize());
    // The comparison is exact, so the saved text must carry enough digits to give back the same
    // float.
    EXPECT_EQ (allValues (b), allValues (a));
    EXPECT_EQ ((int) b.apvts.state.getProperty ("factoryProgram"), 5);

    // A fresh processor's blob restores the defaults and carries no preset choice.
    OrvoAudioProcessor fresh;
    const auto freshBlob = stateOf (fresh);
    // Loaded into b while it still holds the moved knobs and preset 5, so values left over from
    // the earlier restore would show.
    b.setStateInformation (freshBlob.getData(), (int) freshBlob.getSize());
    EXPECT_EQ (allValues (b), allValues (fresh));
    EXPECT_FALSE (b.apvts.state.hasProperty ("factoryProgram"));
}

TEST (State, MalformedBlobsChangeNothing)
{
    OrvoAudioProcessor source;
    const auto good = stateOf (source);

    // Copies the good blob and overwrites bytes from the offset on. There is no bounds check, so
    // the bytes must fit inside the blob.
    const auto patched = [&] (size_t offset, std::initializer_list<uint8_t> bytes)
    {
        juce::MemoryBlock b (good);
        size_t i = offset;
        for (auto v : bytes)
            static_cast<uint8_t*> (b.getData())[i++] = v;
        return b;
    };

    std::vector<std::pair<const char*, juce::MemoryBlock>> blobs;
    blobs.push_back ({ "empty", juce::MemoryBlock() });
    // Just the header: magic and length with no text behind them.
    blobs.push_back ({ "eight bytes", juce::MemoryBlock (good.getData(), 8) });
    // The valid magic reads VC2! as bytes, so only its last byte is wrong here.
    blobs.push_back ({ "wrong magic", patched (0, { 'V', 'C', '2', '?' }) });
    blobs.push_back ({ "zero length", patched (4, { 0, 0, 0, 0 }) });
    // Four 0xff bytes read as -1 in a signed 32-bit integer.
    blobs.push_back ({ "negative length", patched (4, { 0xff, 0xff, 0xff, 0xff }) });
    blobs.push_back ({ "not xml", blobFromText ("this is not xml at all") });
    // The parameter inside is well formed and 0.9 differs from the 0.71 that moveKnobs sets, so a
    // reader that ignored the root's name would be caught.
    blobs.push_back ({ "other root", blobFromText ("<STATE><PARAM id=\"feedback\" value=\"0.9\"/></STATE>") });
    blobs.push_back ({ "broken xml", blobFromText ("<PARAMETERS><PARAM id=\"feedback\" value=\"0.9\"") });
    // Inputs on which the framework's parser would never return.
    blobs.push_back ({ "instruction before text", blobFromText ("<PARAMETERS><PARAM id=\"feedback\" value=\"0.9\"/><?x?>R</PARAMETERS>") });
    blobs.push_back ({ "entities", blobFromText ("<!DOCTYPE PARAMETERS [<!ENTITY a \"<PARAM id='feedback' value='0.9'/>\">]>"
                                                 "<PARAMETERS>&a;</PARAMETERS>") });
    // A character reference cut off at the end of the text: the parser read past it.
    blobs.push_back ({ "cut-off reference", blobFromText ("<PARAMETERS>&&#xE") });
    // 0xc3 opens a two-byte sequence that 0x28 cannot continue, and 0xff does not occur in UTF-8.
    // The bytes are wrapped directly, without passing through a string class, and sizeof - 1 drops
    // the literal's terminator.
    const char notUtf8[] = "<PARAMETERS x=\"\xc3\x28\xff\"><PARAM id=\"feedback\" value=\"0.9\"/></PARAMETERS>";
    blobs.push_back ({ "invalid utf-8", blobFromBytes (notUtf8, sizeof (notUtf8) - 1) });

    for (auto& [what, blob] : blobs)
    {
        // Each blob gets a new processor with moved knobs, so a wrongful reset to defaults shows
        // as clearly as a wrongful load.
        OrvoAudioProcessor p;
        moveKnobs (p);
        p.apvts.state.setProperty ("factoryProgram", 7, nullptr);
        const auto before = allValues (p);
        p.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (allValues (p), before) << what;
        EXPECT_EQ ((int) p.apvts.state.getProperty ("factoryProgram"), 7) << what;
    }
}

TEST (State, ReaderRules)
{
    // One processor serves the whole test, so each blob is loaded over what the previous step left
    // behind.
    OrvoAudioProcessor p;

    // A lower-case root is accepted.
    auto lower = blobFromText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <parameters>"
                               "<PARAM id=\"feedback\" value=\"0.9\"/></parameters>");
    p.setStateInformation (lower.getData(), (int) lower.getSize());
    EXPECT_FLOAT_EQ (valueOf (p, "feedback"), 0.9f);
    EXPECT_EQ (p.apvts.state.getType().toString(), "PARAMETERS");

    // A missing child or a missing or unreadable value restores the default.
    moveKnobs (p);
    auto partial = blobFromText ("<PARAMETERS><PARAM id=\"width\" value=\"0.5\"/><PARAM id=\"bias\"/>"
                                 "<PARAM id=\"shape\" value=\"nan\"/></PARAMETERS>");
    // The knobs were moved first, so a return to the default is visible: bias goes from -0.3 to
    // 0.12 and feedback from 0.71 to 0.32. Width alone has a usable value.
    p.setStateInformation (partial.getData(), (int) partial.getSize());
    EXPECT_FLOAT_EQ (valueOf (p, "width"), 0.5f);
    EXPECT_FLOAT_EQ (valueOf (p, "bias"), 0.12f);
    EXPECT_FLOAT_EQ (valueOf (p, "feedback"), 0.32f);
    EXPECT_FLOAT_EQ (valueOf (p, "effectMode"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "shape"), 0.0f);

    // Numbers the framework's reader would overflow on count as no number at all.
    auto overflowing = blobFromText ("<PARAMETERS factoryProgram=\"99999999999\"><PARAM id=\"width\" value=\"1e9999999999\"/>"
                                     "<PARAM id=\"feedback\" value=\"12345678901234567890123456789012345678901234567890\"/></PARAMETERS>");
    // Width was 0.5 before this load, so 1.0 is its default coming back. The program number does
    // not fit in 32 bits and is dropped rather than wrapped.
    p.setStateInformation (overflowing.getData(), (int) overflowing.getSize());
    EXPECT_FLOAT_EQ (valueOf (p, "width"), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "feedback"), 0.32f);
    EXPECT_FALSE (p.apvts.state.hasProperty ("factoryProgram"));

    // Every child that names a parameter is checked, not only the first of its ID.
    auto repeated = blobFromText ("<PARAMETERS><PARAM id=\"width\" value=\"0.5\"/><PARAM id=\"width\" value=\"1e9999999999\"/></PARAMETERS>");
    p.setStateInformation (repeated.getData(), (int) repeated.getSize());
    // Which of the two entries wins is left open; the result just has to be finite.
    EXPECT_TRUE (std::isfinite (valueOf (p, "width")));

    // A length field larger than the data reads only as far as the data goes.
    auto longer = blobFromText ("<PARAMETERS><PARAM id=\"feedback\" value=\"0.44\"/></PARAMETERS>");
    // Byte 5 is the second byte of the little-endian length, so the field now claims more than
    // 32000 bytes for a text of 60.
    static_cast<uint8_t*> (longer.getData())[5] = 0x7f;
    p.setStateInformation (longer.getData(), (int) longer.getSize());
    EXPECT_FLOAT_EQ (valueOf (p, "feedback"), 0.44f);

    // Values outside a range land on its edge.
    auto outside = blobFromText ("<PARAMETERS><PARAM id=\"width\" value=\"1e30\"/></PARAMETERS>");
    p.setStateInformation (outside.getData(), (int) outside.getSize());
    // 1e30 is a readable number, so it is limited to the top of the range, unlike the overflowing
    // text above, which gave the default 1.0.
    EXPECT_FLOAT_EQ (valueOf (p, "width"), 2.0f);
}

TEST (State, UnknownChildrenAndAttributesSurviveTheNextSave)
{
    OrvoAudioProcessor p;
    auto blob = blobFromText ("<PARAMETERS custom=\"kept\"><PARAM id=\"feedback\" value=\"0.6\"/>"
                              "<PARAM id=\"retired\" value=\"3\"/><NOTE text=\"hello\"/></PARAMETERS>");
    p.setStateInformation (blob.getData(), (int) blob.getSize());

    const auto saved = stateOf (p);
    // Read back with the framework's own decoder, which also shows that the saved blob keeps the
    // standard format.
    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("custom"), "kept");
    EXPECT_NE (xml->getChildByAttribute ("id", "retired"), nullptr);
    EXPECT_NE (xml->getChildByName ("NOTE"), nullptr);
    // A tolerance is needed because 0.6 has no exact float and the value has passed through one.
    EXPECT_NEAR (xml->getChildByAttribute ("id", "feedback")->getDoubleAttribute ("value"), 0.6, 1e-6);
}
} // namespace
