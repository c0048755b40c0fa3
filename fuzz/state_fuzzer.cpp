// Arbitrary bytes as host state.
#include "FuzzHarness.h"

// Hands each input to applyState through one harness, built only after initialiseOnce has run.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvo::fuzz::initialiseOnce();
    static orvo::fuzz::Harness harness;
    harness.run ([&] (OrvoAudioProcessor& p) { orvo::fuzz::applyState (p, data, size); });
    return 0;
}
