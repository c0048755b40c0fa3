#include "PresetFile.h"

#include "processor/ParameterXml.h"

namespace presetFile
{
juce::File withXmlExtension (const juce::File& chosen)
{
    return chosen.withFileExtension ("xml");
}

bool save (juce::AudioProcessorValueTreeState& apvts, const juce::File& chosen)
{
    if (chosen == juce::File())
        return false;

    const auto target = withXmlExtension (chosen);
    if (target.isDirectory())
        return false;

    const auto xml = apvts.copyState().createXml();
    if (xml == nullptr)
        return false;

    // The framework's default text form: declaration, indentation, CR LF, 60-column wrap.
    const auto text = xml->toString();
    const auto numBytes = text.getNumBytesAsUTF8();

    juce::TemporaryFile temp (target);

    {
        juce::FileOutputStream out (temp.getFile());
        if (! out.openedOk() || ! out.write (text.toRawUTF8(), numBytes))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The stream ignores a short write when it empties its buffer (a full disk), so
    // the temporary file must hold every byte before it may replace the target.
    if (temp.getFile().getSize() != (juce::int64) numBytes)
        return false;

    return temp.overwriteTargetFileWithTemporary();
}

bool load (juce::AudioProcessorValueTreeState& apvts, const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maxFileBytes)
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
