/*
 * Moves the parameter tree between memory and preset files. Saving builds the complete text first
 * and only then passes it to the staged writer, so an early refusal touches nothing on disk.
 * Loading checks type and size, reads, parses and finally swaps the tree in one call, and each
 * step before that can stop while the current tree is still whole.
 */
#include "PresetFile.h"

#include "StagedFile.h"

#include "processor/ParameterXml.h"

#include <sys/stat.h>

namespace presetFile
{
juce::File withXmlExtension (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.getFileName().endsWithIgnoreCase (".xml"))
        return chosen;
    return chosen.getSiblingFile (chosen.getFileName() + ".xml");
}

juce::String text (juce::AudioProcessorValueTreeState& apvts)
{
    const auto xml = apvts.copyState().createXml();
    return xml != nullptr ? xml->toString() : juce::String();
}

bool save (juce::AudioProcessorValueTreeState& apvts, const juce::File& chosen, juce::String* reason)
{
    const auto refuse = [reason] (const juce::String& why)
    {
        if (reason != nullptr)
            *reason = why;
        return false;
    };

    if (chosen == juce::File())
        return refuse ("no file name");

    const auto target = withXmlExtension (chosen);
    // Asked of the resolved path, so a link that leads to a folder is refused as well.
    if (orvo::StagedFile::destinationOf (target).isDirectory())
        return refuse ("is a folder");

    const auto content = text (apvts);
    if (content.isEmpty())
        return refuse ("the parameter tree has no XML form");

    const auto written = orvo::StagedFile::writeWhole (target, content.toRawUTF8(), content.getNumBytesAsUTF8());
    // The right side runs only after a failed write; refuse returns false, so reason stays
    // untouched on success.
    return written.wasOk() || refuse (written.getErrorMessage());
}

bool load (juce::AudioProcessorValueTreeState& apvts, const juce::File& file)
{
    // Only a regular file: reading a FIFO or a device could wait or run for ever.
    struct stat info;
    // stat follows links, so a link to a regular file is accepted.
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode)
        || (juce::int64) info.st_size > maxFileBytes)
        return false;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return false;

    // parse() refuses text the framework's parser cannot take safely.
    const auto root = orvo::parameterXml::parse (static_cast<const char*> (data.getData()), data.getSize());
    if (root == nullptr)
        return false;

    // A loaded file never carries a factory choice; dropped before the tree changes hands.
    root->removeAttribute ("factoryProgram");
    orvo::parameterXml::replaceState (apvts, *root);
    return true;
}
}
