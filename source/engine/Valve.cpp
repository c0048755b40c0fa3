// Valve calls outside the block loop: chosen for the machine's SIMD target on each call.
// The block loop includes ValveLanes-inl.h itself and dispatches once per block.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "engine/Valve.cpp"
#include <hwy/foreach_target.h>

#include "ValveLanes-inl.h"

#include <hwy/highway.h>

HWY_BEFORE_NAMESPACE();
namespace meldra
{
namespace HWY_NAMESPACE
{
// Not noexcept: the dispatch table takes plain function types.
static void runValveCalls (ValveCall* calls, int count, const orvo::Controls& c, float sampleRate)
{
    runValves (calls, count, c, sampleRate);
}

static void runValveGroup (Valve* const* valves, int count, ValveRun& run, int samples, float sampleRate)
{
    runValvesOver (valves, count, run, samples, sampleRate);
}
} // namespace HWY_NAMESPACE
} // namespace meldra
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace meldra
{
HWY_EXPORT (runValveCalls);
HWY_EXPORT (runValveGroup);

float Valve::run (float x, float drive, const orvo::Controls& c, float sampleRate) noexcept
{
    ValveCall call { this, x, drive, 0.0f };
    runAll (&call, 1, c, sampleRate);
    return call.result;
}

void runAll (ValveCall* calls, int count, const orvo::Controls& c, float sampleRate) noexcept
{
    HWY_DYNAMIC_DISPATCH (runValveCalls) (calls, count, c, sampleRate);
}

void runGroup (Valve* const* valves, int count, ValveRun& run, int samples, float sampleRate) noexcept
{
    HWY_DYNAMIC_DISPATCH (runValveGroup) (valves, count, run, samples, sampleRate);
}
} // namespace meldra
#endif
