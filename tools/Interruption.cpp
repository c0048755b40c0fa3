#include "Interruption.h"

#include <csignal>

namespace orvoRender
{
namespace
{
volatile std::sig_atomic_t caught = 0;

extern "C" void raiseFlag (int signalNumber)
{
    caught = signalNumber;
}
} // namespace

void watchForInterruption()
{
    struct sigaction action {};
    action.sa_handler = raiseFlag;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;   // a write in progress completes; the next poll stops the run

    for (int s : { SIGINT, SIGTERM, SIGHUP })
        sigaction (s, &action, nullptr);
}

Failure interruption()
{
    const int s = caught;
    if (s == 0)
        return {};

    const char* name = s == SIGINT ? "SIGINT" : s == SIGTERM ? "SIGTERM" : s == SIGHUP ? "SIGHUP" : "a signal";
    return Failure::interrupted (juce::String ("interrupted (") + name + "); no output file was written or changed", s);
}
} // namespace orvoRender
