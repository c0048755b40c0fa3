/*
 * Collects bytes in memory, writes them to a temporary file in the target's folder and renames
 * that file over the target at commit. The buffered bytes belong at bufferStart, so moving the
 * position, reading back or patching a header flushes them first. The first recorded failure is
 * kept and makes later writes, finish and commit return false. Finish closes the descriptor for
 * good; commit calls finish itself, and destroying the object without a successful commit deletes
 * the temporary file.
 */
#include "StagedFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvo
{
namespace
{
constexpr size_t bufferBytes = 1 << 16;
} // namespace

juce::String errorText (int errorNumber)
{
    const juce::String text (std::strerror (errorNumber));
    return text.substring (0, 1).toLowerCase() + text.substring (1);
}

// What an audio format writer holds: deleting it closes nothing.
class StagedFile::Stream : public juce::OutputStream
{
public:
    explicit Stream (StagedFile& f) : file (f) {}

    void flush() override                                  { file.flushBuffer(); }
    bool setPosition (juce::int64 newPosition) override    { return file.seek (newPosition); }
    juce::int64 getPosition() override                     { return file.position; }
    bool write (const void* data, size_t numBytes) override { return file.write (data, numBytes); }

private:
    // Only a reference, so the StagedFile must outlive each stream made from it.
    StagedFile& file;
};

juce::File StagedFile::destinationOf (const juce::File& target)
{
    auto path = target.getFullPathName();

    // Follows the chain as the kernel would, one link at a time; a loop ends in an error later.
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info;
        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISLNK (info.st_mode))
            break;

        // The reported size is just a hint, as some file systems give 0 for a link, hence the
        // spare room. readlink adds no terminating zero, so the text is built from length.
        std::vector<char> link ((size_t) info.st_size + 256);
        const auto length = ::readlink (path.toRawUTF8(), link.data(), link.size() - 1);
        if (length <= 0)
            break;

        const auto linked = juce::String::fromUTF8 (link.data(), (int) length);
        // A relative link counts from the folder that holds it: /a/x.xml naming ../b/y.xml leads
        // to /b/y.xml. getChildFile takes an absolute path as it stands.
        path = juce::File (path).getParentDirectory().getChildFile (linked).getFullPathName();
    }
    return juce::File (path);
}

StagedFile::StagedFile (const juce::File& target) : finalTarget (destinationOf (target))
{
    // Only a regular file is ever replaced: renaming over a device node would remove it.
    struct stat existing;
    if (::stat (finalTarget.getFullPathName().toRawUTF8(), &existing) == 0 && ! S_ISREG (existing.st_mode))
    {
        fail (juce::String ("is not a regular file"));
        return;
    }

    const auto folder = finalTarget.getParentDirectory();
    juce::Random random;

    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        // rename works only within one file system, so the temporary file has to sit in the same
        // folder as the target.
        temp = folder.getChildFile (finalTarget.getFileName() + ".partial-"
                                    + juce::String::toHexString (random.nextInt()).paddedLeft ('0', 8));
        // O_EXCL refuses a name that exists, so no other file is opened or overwritten. Only that
        // clash earns another random name; a different error ends the loop with errno still set
        // for the check below.
        fd = ::open (temp.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }

    if (fd < 0)
    {
        fail (errno);
        // Cleared so the destructor does not unlink a file this object never created, such as one
        // whose name clashed.
        temp = juce::File();
        return;
    }
    buffer.reserve (bufferBytes);
}

StagedFile::~StagedFile()
{
    if (fd >= 0)
        ::close (fd);
    if (! committed && temp != juce::File())
        ::unlink (temp.getFullPathName().toRawUTF8());
}

std::unique_ptr<juce::OutputStream> StagedFile::createStream()
{
    return std::make_unique<Stream> (*this);
}

bool StagedFile::fail (int errorNumber)
{
    return fail (errorText (errorNumber));
}

bool StagedFile::fail (const juce::String& reason)
{
    // The first reason is the useful one, as later failures tend to follow from it.
    if (failure.isEmpty())
        failure = reason;
    return false;
}

bool StagedFile::flushBuffer()
{
    if (failure.isNotEmpty() || fd < 0)
        return false;

    size_t done = 0;
    // pwrite may take only part of the bytes or be interrupted by a signal, so the loop goes on
    // from done. A return of 0 would repeat for ever and is reported as a full disk.
    while (done < buffer.size())
    {
        const auto n = ::pwrite (fd, buffer.data() + done, buffer.size() - done, (off_t) (bufferStart + (juce::int64) done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail (n < 0 ? errno : ENOSPC);
        done += (size_t) n;
    }

    // A flush after moving back must not shrink the length: 44 header bytes rewritten at 0 in a
    // 1000-byte file leave it at 1000.
    highestWritten = juce::jmax (highestWritten, bufferStart + (juce::int64) buffer.size());
    buffer.clear();
    bufferStart = position;
    return true;
}

bool StagedFile::seek (juce::int64 newPosition)
{
    if (! flushBuffer() || newPosition < 0)
        return false;
    position = bufferStart = newPosition;
    return true;
}

bool StagedFile::write (const void* data, size_t numBytes)
{
    if (failure.isNotEmpty() || fd < 0 || finished)
        return false;

    // With 60000 bytes waiting, 10000 more would pass 65536, so the 60000 go out first. A single
    // block of 200000 is still taken whole, then flushed by the last line.
    if (buffer.size() + numBytes > bufferBytes && ! flushBuffer())
        return false;

    auto* bytes = static_cast<const char*> (data);
    buffer.insert (buffer.end(), bytes, bytes + numBytes);
    position += (juce::int64) numBytes;

    return buffer.size() < bufferBytes || flushBuffer();
}

juce::int64 StagedFile::size() const noexcept
{
    return juce::jmax (highestWritten, bufferStart + (juce::int64) buffer.size());
}

bool StagedFile::readBack (juce::int64 at, void* dest, size_t numBytes)
{
    if (! flushBuffer() || at + (juce::int64) numBytes > highestWritten)
        return false;
    return ::pread (fd, dest, numBytes, (off_t) at) == (ssize_t) numBytes;
}

bool StagedFile::overwrite (juce::int64 at, const void* data, size_t numBytes)
{
    if (! flushBuffer() || at + (juce::int64) numBytes > highestWritten)
        return false;

    // Writes at its own offset and leaves position alone, so appending carries on where it was.
    const auto written = ::pwrite (fd, data, numBytes, (off_t) at);
    if (written < 0)
        return fail (errno);
    return written == (ssize_t) numBytes || fail (ENOSPC);
}

bool StagedFile::finish()
{
    if (finished)
        return failure.isEmpty();
    finished = true;

    if (! flushBuffer())
        return false;

    // The disk may report a failure only now (delayed allocation, network file systems).
    if (::fsync (fd) != 0 && errno != EINVAL)
        return fail (errno);

    // Measured while the descriptor is still open. Each errno is saved at once, because close may
    // overwrite it.
    struct stat info;
    const bool measured = ::fstat (fd, &info) == 0;
    const int measureError = errno;

    const int closed = ::close (fd);
    const int closeError = errno;
    // Set before any of the returns below, so the destructor cannot close the same number twice.
    fd = -1;

    if (closed != 0)
        return fail (closeError);
    if (! measured)
        return fail (measureError);
    if ((juce::int64) info.st_size != highestWritten)
        return fail ("holds " + juce::String ((juce::int64) info.st_size) + " of " + juce::String (highestWritten)
                     + " bytes written");
    return true;
}

bool StagedFile::commit()
{
    if (! finish())
        return false;
    if (committed)
        return true;

    // Checked again: the target may have changed since the file was opened. A replaced
    // file keeps who may read it.
    struct stat old;
    if (::stat (finalTarget.getFullPathName().toRawUTF8(), &old) == 0)
    {
        if (! S_ISREG (old.st_mode))
            return fail (juce::String ("is not a regular file"));
        ::chmod (temp.getFullPathName().toRawUTF8(), old.st_mode & 07777);
    }

    // POSIX rename swaps the name in one step: whoever opens the destination gets the old file or
    // the complete new one.
    if (::rename (temp.getFullPathName().toRawUTF8(), finalTarget.getFullPathName().toRawUTF8()) != 0)
        return fail (errno);

    committed = true;
    return true;
}

juce::Result StagedFile::writeWhole (const juce::File& target, const void* data, size_t numBytes)
{
    StagedFile file (target);
    // A failed open needs no check here: write returns false and error() holds the constructor's
    // reason.
    if (file.write (data, numBytes) && file.commit())
        return juce::Result::ok();
    return juce::Result::fail (file.error());
}
} // namespace orvo
