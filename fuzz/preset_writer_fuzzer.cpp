// Parameter values taken from the bytes, saved as a preset file and loaded back:
// the text must be UTF-8 XML that our reader accepts, and the values must come back
// exactly, without the preset choice.
#include "FuzzHarness.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{
// A plain value for the range: the bytes read as a float when that lies inside it
// (edges, tiny and odd values), otherwise as a position along the range.
float plainValueFrom (FuzzedDataProvider& bytes, const juce::NormalisableRange<float>& range)
{
    const auto bits = bytes.ConsumeIntegral<uint32_t>();
    float asFloat;
    std::memcpy (&asFloat, &bits, sizeof asFloat);
    if (std::isfinite (asFloat) && asFloat >= range.start && asFloat <= range.end)
        return asFloat;
    return range.convertFrom0to1 ((float) (bits >> 8) / (float) 0xffffff);
}

// No zero byte, and our reader (which takes only well-formed UTF-8) parses it as a tree.
void checkText (const juce::File& file)
{
    juce::MemoryBlock text;
    if (! file.loadFileAsData (text))
        std::abort();
    const auto* chars = static_cast<const char*> (text.getData());
    if (std::memchr (chars, 0, text.getSize()) != nullptr
        || orvo::parameterXml::parse (chars, text.getSize()) == nullptr)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvo::fuzz::initialiseOnce();
    static orvo::fuzz::Harness harness;
    static const auto file = orvo::fuzz::scratchFile();

    FuzzedDataProvider bytes (data, size);
    harness.run ([&] (OrvoAudioProcessor& p)
    {
        for (auto* param : p.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (param);
            ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValueFrom (bytes, ranged->getNormalisableRange())));
        }
        if (bytes.ConsumeBool())
            p.apvts.state.setProperty ("factoryProgram", bytes.ConsumeIntegral<int>(), nullptr);

        const auto saved = orvo::fuzz::valuesOf (p);
        if (! presetFile::save (p.apvts, file.getFile()))
            std::abort();
        checkText (file.getFile());

        harness.reset();
        if (! presetFile::load (p.apvts, file.getFile())
            || ! orvo::fuzz::sameBits (orvo::fuzz::valuesOf (p), saved)
            || p.apvts.state.hasProperty ("factoryProgram"))
            std::abort();
    });
    return 0;
}
