/*
 * Writes straight to file descriptors, so no stdio buffer holds text back or hides a failed write.
 * Error text goes to whichever descriptor realStandardError names: stderr itself, or the saved
 * copy while a QuietStandardError has stderr pointed at /dev/null. One mutex guards the
 * redirection, the count of its holders and the writing of error text.
 */
#include "StandardOutput.h"

#include "panel/StagedFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace orvoRender
{
namespace
{
// Who holds stderr quiet, and where the real stderr went meanwhile.
std::mutex standardError;
int quietHolders = 0;
int realStandardError = STDERR_FILENO;

void writeAll (int fd, const char* bytes, size_t left)
{
    while (left > 0)
    {
        const auto n = ::write (fd, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;   // nowhere left to report it
        bytes += n;
        left -= (size_t) n;
    }
}
} // namespace

Failure printToStandardOutput (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    size_t left = text.getNumBytesAsUTF8();

    while (left > 0)
    {
        const auto n = ::write (STDOUT_FILENO, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes sets no errno, so it is reported as a full disk.
        if (n <= 0)
            return Failure::io ("standard output: " + orvo::errorText (n < 0 ? errno : ENOSPC));
        bytes += n;
        left -= (size_t) n;
    }
    return {};
}

void writeToStandardError (const juce::String& text)
{
    const std::lock_guard<std::mutex> hold (standardError);
    writeAll (realStandardError, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

void printError (const juce::String& text)
{
    writeToStandardError ("orvo-render: " + text + "\n");
}

QuietStandardError::QuietStandardError()
{
    const std::lock_guard<std::mutex> hold (standardError);
    if (quietHolders++ > 0)
        return;

    std::fflush (stderr);
    // The copy is numbered 3 or higher, so it can't land on a standard descriptor that happens to
    // be closed.
    const int saved = ::fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    const int sink = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
    // Only a redirection that worked changes realStandardError; otherwise it stays STDERR_FILENO,
    // which tells the destructor there is nothing to restore.
    if (saved >= 0 && sink >= 0 && ::dup2 (sink, STDERR_FILENO) >= 0)
        realStandardError = saved;
    else if (saved >= 0)
        ::close (saved);
    if (sink >= 0)
        ::close (sink);
}

QuietStandardError::~QuietStandardError()
{
    const std::lock_guard<std::mutex> hold (standardError);
    if (--quietHolders > 0 || realStandardError == STDERR_FILENO)
        return;

    // Text still buffered from the quiet time has to go to /dev/null before the real stderr comes
    // back.
    std::fflush (stderr);
    ::dup2 (realStandardError, STDERR_FILENO);
    ::close (realStandardError);
    realStandardError = STDERR_FILENO;
}
} // namespace orvoRender
