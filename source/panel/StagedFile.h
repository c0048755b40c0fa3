#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace orvo
{
// A system error number as a message in lower case, e.g. "no space left on device".
juce::String errorText (int errorNumber);

// A file written in full beside its target and renamed onto it only once every byte
// is known to be on disk, so a failed write (a full disk, a size limit, an I/O error)
// never replaces or truncates the old file. The framework's file stream drops the
// result of its last flush; this one keeps every error it meets.
//
// A target that is a symbolic link is written through: the new file goes beside the
// link's final target and replaces that file, and the link stays a link. POSIX only.
class StagedFile
{
public:
    // Opens the temporary file beside target's final destination. A failure to open
    // shows in error(); every later step then fails with it.
    explicit StagedFile (const juce::File& target);

    // Removes the temporary file unless it was committed.
    ~StagedFile();

    // A stream into the temporary file, for a writer that owns and deletes its stream
    // (an audio format writer): deleting it leaves the file open. Errors are kept here.
    std::unique_ptr<juce::OutputStream> createStream();

    // Appends bytes; false once anything has failed.
    bool write (const void* data, size_t numBytes);

    // Reads back or replaces bytes already written (a header to mend); false on failure.
    bool readBack (juce::int64 position, void* dest, size_t numBytes);
    bool overwrite (juce::int64 position, const void* data, size_t numBytes);

    // Where the next write goes, moving it, and the length the file has so far: for a
    // writer that goes back to complete its header (an audio file library's own I/O).
    juce::int64 getPosition() const noexcept        { return position; }
    bool setPosition (juce::int64 newPosition)      { return seek (newPosition); }
    juce::int64 size() const noexcept;

    // Writes out what is buffered, forces it to disk, closes the file and checks that
    // it holds exactly the bytes written. False (with error()) on any failure.
    bool finish();

    // Renames the finished file onto the destination, keeping an old file's permissions.
    bool commit();

    // Stages, writes, finishes and commits a whole file in one call.
    static juce::Result writeWhole (const juce::File& target, const void* data, size_t numBytes);

    // Where bytes written for target end up: target itself, or the final file its chain of
    // symbolic links names (which may not exist yet).
    static juce::File destinationOf (const juce::File& target);

    const juce::File& destination() const noexcept   { return finalTarget; }
    const juce::File& temporary() const noexcept     { return temp; }

    // Empty while all is well; else the reason in lower case, e.g. "no space left on device".
    const juce::String& error() const noexcept       { return failure; }

private:
    class Stream;

    bool flushBuffer();
    bool seek (juce::int64 newPosition);
    bool fail (int errorNumber);
    bool fail (const juce::String& reason);

    juce::File finalTarget, temp;
    int fd = -1;
    std::vector<char> buffer;
    juce::int64 position = 0, bufferStart = 0, highestWritten = 0;
    bool finished = false, committed = false;
    juce::String failure;

    JUCE_DECLARE_NON_COPYABLE (StagedFile)
};
} // namespace orvo
