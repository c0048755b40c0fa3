#include "StandardOutput.h"

#include "panel/StagedFile.h"

#include <cerrno>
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
} // namespace orvoRender
