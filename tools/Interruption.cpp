#include "Interruption.h"

#include <atomic>
#include <cerrno>
#include <csignal>

namespace orvoRender
{
namespace
{
// Read by every worker, set by whichever thread the signal lands on: a lock-free atomic,
// which a signal handler may store to.
std::atomic<int> caught { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void raiseFlag (int signalNumber)
{
    const int saved = errno;
    caught.store (signalNumber, std::memory_order_relaxed);
    errno = saved;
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
    const int s = caught.load (std::memory_order_relaxed);
    if (s == 0)
        return {};

    const char* name = s == SIGINT ? "SIGINT" : s == SIGTERM ? "SIGTERM" : s == SIGHUP ? "SIGHUP" : "a signal";
    return Failure::interrupted (juce::String ("interrupted (") + name + "); no output file was written or changed", s);
}
} // namespace orvoRender
