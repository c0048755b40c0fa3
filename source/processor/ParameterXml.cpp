#include "ParameterXml.h"

#include "PluginProcessor.h"

namespace orvo::parameterXml
{

namespace
{
// Far more than any parameter tree we write (a few kilobytes), small enough to parse at once.
constexpr size_t maxTextBytes = 8 * 1024 * 1024;

// The framework's parser never returns from a processing instruction followed by
// text inside an element, and expands DTD entities without limit. Our trees have
// neither: only the leading declaration.
bool hasOnlyTheLeadingDeclaration (const juce::String& text)
{
    auto body = text.trimStart();
    if (body.startsWith ("<?xml"))
        body = body.fromFirstOccurrenceOf ("?>", false, false);

    return ! body.contains ("<?") && ! body.containsIgnoreCase ("<!DOCTYPE") && ! body.containsIgnoreCase ("<!ENTITY");
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes)
{
    if (text == nullptr || numBytes == 0 || numBytes > maxTextBytes)
        return {};

    // The framework's parser reads past its buffer on malformed UTF-8.
    if (! juce::CharPointer_UTF8::isValidString (text, (int) numBytes))
        return {};

    const auto document = juce::String::fromUTF8 (text, (int) numBytes);
    if (! hasOnlyTheLeadingDeclaration (document))
        return {};

    auto xml = juce::XmlDocument::parse (document);

    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase ("PARAMETERS"))
        return {};

    return xml;
}

void replaceState (juce::AudioProcessorValueTreeState& apvts, const juce::XmlElement& root)
{
    auto tree = juce::ValueTree::fromXml (root);
    if (! tree.isValid())
        return;

    // A lower-case root is accepted; the tree keeps the processor's own type.
    static const juce::Identifier treeType ("PARAMETERS");
    if (tree.getType() != treeType)
    {
        juce::ValueTree renamed (treeType);
        renamed.copyPropertiesAndChildrenFrom (tree, nullptr);
        tree = renamed;
    }

    static const juce::Identifier paramType ("PARAM"), idKey ("id"), valueKey ("value");
    const juce::ScopedLock lock (OrvoAudioProcessor::treeLock (apvts));

    for (auto* p : apvts.processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (ranged == nullptr)
            continue;

        const auto def = ranged->convertFrom0to1 (ranged->getDefaultValue());
        auto child = tree.getChildWithProperty (idKey, ranged->paramID);

        if (! child.isValid())
        {
            child = juce::ValueTree (paramType);
            child.setProperty (idKey, ranged->paramID, nullptr);
            tree.appendChild (child, nullptr);
        }

        // The framework keeps a missing child's current value; a reload must give the default.
        const auto stored = child.getProperty (valueKey);
        const auto value = stored.isVoid() ? def : (float) (double) stored;

        if (stored.isVoid() || ! std::isfinite (value))
            child.setProperty (valueKey, def, nullptr);
    }

    apvts.replaceState (tree);
}

} // namespace orvo::parameterXml
