/*
 * Builds each .vstpreset in layers: factoryPresetState() gives the processor's blob,
 * vst3ComponentState() appends the wrapper's private data, and vst3PresetFile() puts a header
 * before the result and a chunk list after it. writeVst3Presets() runs these steps for each
 * factory preset and stops at the first error.
 */
#include "Vst3Presets.h"

#include "FactoryStates.h"
#include "panel/FactoryPresets.h"

#include <juce_data_structures/juce_data_structures.h>

namespace lv2Metadata
{
namespace
{
// The wrapper's component class ID outside Windows: two fixed words, then the maker and
// plug-in codes, as 32 hex digits.
juce::String componentClassId()
{
    const auto code = [] (const char* fourChars)
    {
        // The first character lands in the top byte, so "Abcd" gives 41626364. Padding keeps each
        // code at eight digits, and so the whole ID at 32.
        return juce::String::toHexString ((int) juce::ByteOrder::bigEndianInt (fourChars)).paddedLeft ('0', 8);
    };
    return ("ABCDEF019182FAEB" + code (ORVO_MANUFACTURER_CODE) + code (ORVO_PLUGIN_CODE)).toUpperCase();
}
} // namespace

juce::MemoryBlock vst3ComponentState (const juce::MemoryBlock& processorState)
{
    static constexpr const char* marker = "JUCEPrivateData";

    juce::MemoryOutputStream privateData;
    privateData.writeInt64 (0);
    juce::ValueTree bypass (marker);
    bypass.setProperty ("Bypass", juce::var (false), nullptr);
    bypass.writeToStream (privateData);
    // Counts only the tree's bytes: the leading 8-byte zero is subtracted, and the marker isn't
    // written yet.
    privateData.writeInt64 ((juce::int64) (privateData.getDataSize() - sizeof (juce::int64)));
    privateData << marker;

    auto state = processorState;
    state.append (privateData.getData(), privateData.getDataSize());
    return state;
}

juce::MemoryBlock vst3PresetFile (const juce::MemoryBlock& componentState)
{
    // Tag, version, class ID and list offset take 48 bytes, so the component state starts at 48. A
    // state of 1000 bytes puts the chunk list at 1048.
    constexpr juce::int64 headerSize = 4 + 4 + 32 + 8;
    const auto classId = componentClassId();
    jassert (classId.length() == 32);

    juce::MemoryOutputStream out;
    out.write ("VST3", 4);
    out.writeInt (1); // format version
    out.write (classId.toRawUTF8(), 32);
    out.writeInt64 (headerSize + (juce::int64) componentState.getSize()); // where the list starts

    out << componentState;

    out.write ("List", 4);
    out.writeInt (1);
    out.write ("Comp", 4);
    out.writeInt64 (headerSize);
    out.writeInt64 ((juce::int64) componentState.getSize());
    return out.getMemoryBlock();
}

juce::String vst3PresetFileName (const juce::String& presetName)
{
    // Slashes become hyphens first because createLegalFileName() would drop them: "A/B" gives
    // "A-B" instead of "AB".
    return juce::File::createLegalFileName (presetName.replace (" / ", " - ").replaceCharacter ('/', '-'))
           + ".vstpreset";
}

juce::String writeVst3Presets (const juce::File& folder)
{
    if (! folder.createDirectory())
        return "cannot create " + folder.getFullPathName();

    // Clearing old presets first lets the existence check below catch two presets whose names
    // reduce to one file name.
    for (const auto& old : folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset"))
        old.deleteFile();

    for (int id = 1; id <= factory::highestId; ++id)
    {
        const auto file = folder.getChildFile (vst3PresetFileName (factory::presetName (id)));
        if (file.exists())
            return "two presets would share " + file.getFullPathName();

        const auto data = vst3PresetFile (vst3ComponentState (factoryPresetState (id)));
        if (! file.replaceWithData (data.getData(), data.getSize()))
            return "cannot write " + file.getFullPathName();
    }
    return {};
}
}
