#include "StandardOutput.h"

#include "panel/StagedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <iostream>
#include <unistd.h>

namespace orvoRender
{
Failure printToStandardOutput (const juce::String& text)
{
    const char* bytes = text.toRawUTF8();
    size_t left = text.getNumBytesAsUTF8();

    while (left > 0)
    {
        const auto n = ::write (STDOUT_FILENO, bytes, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return Failure::io ("standard output: " + orvo::errorText (n < 0 ? errno : ENOSPC));
        bytes += n;
        left -= (size_t) n;
    }
    return {};
}

std::mutex& standardErrorLock()
{
    static std::mutex lock;
    return lock;
}

void printError (const juce::String& text)
{
    const std::lock_guard<std::mutex> hold (standardErrorLock());
    std::cerr << "orvo-render: " << text << std::endl;
}

QuietStandardError::QuietStandardError() : hold (standardErrorLock())
{
    std::cerr.flush();
    const int sink = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
    if (sink < 0)
        return;
    saved = ::fcntl (STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved >= 0)
        ::dup2 (sink, STDERR_FILENO);
    ::close (sink);
}

QuietStandardError::~QuietStandardError()
{
    if (saved < 0)
        return;
    ::fflush (stderr);
    ::dup2 (saved, STDERR_FILENO);
    ::close (saved);
}
} // namespace orvoRender
