// Arbitrary bytes as host state.
#include "FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    orvo::fuzz::initialiseOnce();
    OrvoAudioProcessor p;
    p.prepareToPlay (48000.0, 256);
    p.setStateInformation (data, (int) std::min (size, (size_t) std::numeric_limits<int>::max()));
    orvo::fuzz::checkProcessor (p);
    return 0;
}
