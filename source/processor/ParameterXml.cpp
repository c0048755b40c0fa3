#include "ParameterXml.h"

#include "PluginProcessor.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string_view>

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

    // Every input read passes here, so the common case is one byte search: both markers
    // and "<!" are ASCII, and a case-blind match of "<!DOCTYPE" or "<!ENTITY" needs "<!" itself.
    const std::string_view bytes (body.toRawUTF8(), body.getNumBytesAsUTF8());
    const auto has = [bytes] (const char* marker) { return bytes.find (marker) != std::string_view::npos; };

    if (has ("<?"))
        return false;

    return ! has ("<!") || (! body.containsIgnoreCase ("<!DOCTYPE") && ! body.containsIgnoreCase ("<!ENTITY"));
}

// Every "&" begins a complete reference: a name, "#" and decimal digits, or "#x" and hex
// digits, then ";". The framework's parser steps past the end of the text on a character
// reference cut off there. Our writers only ever put complete references.
bool hasOnlyCompleteReferences (std::string_view bytes)
{
    const auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
    const auto isHex = [&] (char c) { return isDigit (c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    const auto isNameChar = [&] (char c) { return isDigit (c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c == '.' || c == '-'; };

    for (auto at = bytes.find ('&'); at != std::string_view::npos; at = bytes.find ('&', at + 1))
    {
        auto i = at + 1;
        const auto run = [&] (auto&& accepts)
        {
            const auto from = i;
            while (i < bytes.size() && accepts (bytes[i]))
                ++i;
            return i > from;
        };

        bool named = false;
        if (i < bytes.size() && bytes[i] == '#')
        {
            ++i;
            const bool hex = i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X');
            if (hex)
                ++i;
            named = hex ? run (isHex) : run (isDigit);
        }
        else
            named = run (isNameChar);

        if (! named || i >= bytes.size() || bytes[i] != ';')
            return false;
    }
    return true;
}

// Well-formed UTF-8 as far as the first zero byte (where the framework's strings end):
// no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence. JUCE
// 7's own check lets overlong forms through, and its string copy then sizes the buffer
// by the shorter canonical form and writes past it; JUCE 8's check refuses both, so
// this one gives the same answer on either. Our writers put every character outside
// ASCII as a character reference, so no text we save is refused.
bool isWellFormedUtf8 (const char* text, size_t numBytes)
{
    const auto* p = reinterpret_cast<const uint8_t*> (text);
    const auto* end = p + numBytes;

    while (p < end && *p != 0)
    {
        const uint8_t lead = *p++;
        if (lead < 0x80)
            continue;

        int extra = 0;
        uint8_t low = 0x80, high = 0xbf; // allowed range of the second byte
        if (lead >= 0xc2 && lead <= 0xdf)       extra = 1;
        else if (lead == 0xe0)                  { extra = 2; low = 0xa0; }
        else if (lead == 0xed)                  { extra = 2; high = 0x9f; }
        else if (lead >= 0xe1 && lead <= 0xef)  extra = 2;
        else if (lead == 0xf0)                  { extra = 3; low = 0x90; }
        else if (lead >= 0xf1 && lead <= 0xf3)  extra = 3;
        else if (lead == 0xf4)                  { extra = 3; high = 0x8f; }
        else
            return false;

        if (end - p < extra || *p < low || *p > high)
            return false;

        for (int i = 0; i < extra; ++i, ++p)
            if ((*p & 0xc0) != 0x80)
                return false;
    }

    return true;
}

// The framework's number reading overflows a signed int on a long exponent or a long
// integer, so only plain decimal numbers of a sane length are ever handed to it.
bool isPlainNumber (const juce::String& text, bool integerOnly)
{
    auto p = text.getCharPointer();
    const auto skipDigits = [&p]
    {
        int n = 0;
        for (; p.isDigit(); ++p)
            ++n;
        return n;
    };

    if (*p == '-' || *p == '+')
        ++p;

    int digits = skipDigits();
    if (! integerOnly && *p == '.')
    {
        ++p;
        digits += skipDigits();
    }

    if (digits == 0 || digits > (integerOnly ? 9 : 40))
        return false;

    if (! integerOnly && (*p == 'e' || *p == 'E'))
    {
        ++p;
        if (*p == '-' || *p == '+')
            ++p;
        const int exponentDigits = skipDigits();
        if (exponentDigits == 0 || exponentDigits > 4)
            return false;
    }

    return p.isEmpty();
}
} // namespace

std::unique_ptr<juce::XmlElement> parse (const char* text, size_t numBytes)
{
    // Editors on some systems start UTF-8 text with a byte-order mark; the parser would
    // take it for text before the declaration.
    if (text != nullptr && numBytes >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        numBytes -= 3;
    }

    if (text == nullptr || numBytes == 0 || numBytes > maxTextBytes)
        return {};

    // The framework's parser and strings read and write past their buffers on malformed UTF-8.
    if (! isWellFormedUtf8 (text, numBytes))
        return {};

    const auto document = juce::String::fromUTF8 (text, (int) numBytes);
    if (! hasOnlyTheLeadingDeclaration (document)
        || ! hasOnlyCompleteReferences ({ document.toRawUTF8(), document.getNumBytesAsUTF8() }))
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

    static const juce::Identifier paramType ("PARAM"), idKey ("id"), valueKey ("value"), programKey ("factoryProgram");

    // A preset choice that is no plain number names no preset.
    if (tree.hasProperty (programKey) && ! isPlainNumber (tree.getProperty (programKey).toString().trim(), true))
        tree.removeProperty (programKey, nullptr);

    const juce::ScopedLock lock (OrvoAudioProcessor::treeLock (apvts));

    // Every child that names a parameter is read by the tree, not only the first of an ID.
    std::map<juce::String, juce::RangedAudioParameter*> parameters;
    for (auto* p : apvts.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            parameters[ranged->paramID] = ranged;

    std::set<juce::String> present;
    for (auto child : tree)
    {
        const auto id = child.getProperty (idKey).toString();
        const auto found = parameters.find (id);
        if (found == parameters.end())
            continue;

        // A value that is not a plain, finite number reads as the default. The tree keeps
        // the value the parameter will hold (snapped to its step), so the next save writes
        // exactly what the engine reads, however the text spelled it.
        auto& param = *found->second;
        const auto text = child.getProperty (valueKey).toString().trim();
        const auto value = isPlainNumber (text, false) ? text.getFloatValue() : NAN;
        const auto normalised = std::isfinite (value) ? param.convertTo0to1 (value) : param.getDefaultValue();
        child.setProperty (valueKey, param.convertFrom0to1 (normalised), nullptr);
        present.insert (id);
    }

    // The framework keeps a missing child's current value; a reload must give the default.
    for (const auto& [id, param] : parameters)
    {
        if (present.count (id) == 0)
        {
            juce::ValueTree child (paramType);
            child.setProperty (idKey, id, nullptr);
            child.setProperty (valueKey, param->convertFrom0to1 (param->getDefaultValue()), nullptr);
            tree.appendChild (child, nullptr);
        }
    }

    apvts.replaceState (tree);
}

} // namespace orvo::parameterXml
