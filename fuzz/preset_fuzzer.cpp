// Arbitrary bytes as the contents of a preset file.
#include "FuzzChecks.h"

#include "panel/PresetFile.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvo::fuzz::initialiseOnce();
    static const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("orvo-fuzz-" + juce::String (juce::Time::currentTimeMillis()) + ".xml");
    if (! file.replaceWithData (data, size))
        return 0;

    OrvoAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    presetFile::load (p.apvts, file);
    orvo::fuzz::checkProcessor (p);
    return 0;
}
