// Arbitrary bytes as the contents of a preset file.
#include "FuzzHarness.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvo::fuzz::initialiseOnce();
    static orvo::fuzz::Harness harness;
    static const auto file = orvo::fuzz::scratchFile();
    harness.run ([&] (OrvoAudioProcessor& p) { orvo::fuzz::applyPresetFile (p, file.getFile(), data, size); });
    return 0;
}
