/*
 * Asks the file system whether a path can be read or replaced and words a refusal as a short
 * phrase, an empty string meaning no objection. inputProblem and outputProblem share notRegular
 * for anything that isn't a plain file, while sameFile compares identities instead of paths. The
 * checks go through stat, which follows symbolic links, so a link is judged by its target.
 */
#include "FileChecks.h"

#include "panel/StagedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvoRender
{
namespace
{
juce::String kindOf (mode_t mode)
{
    if (S_ISDIR (mode))   return "a folder";
    if (S_ISCHR (mode))   return "a character device";
    if (S_ISBLK (mode))   return "a block device";
    if (S_ISFIFO (mode))  return "a FIFO";
    if (S_ISSOCK (mode))  return "a socket";
    return "not a regular file";
}

juce::String notRegular (mode_t mode)
{
    return S_ISDIR (mode) ? juce::String ("is a folder") : "is " + kindOf (mode) + ", not a regular file";
}
} // namespace

juce::String inputProblem (const juce::File& file)
{
    const auto path = file.getFullPathName().toRawUTF8();
    struct stat info;

    if (::stat (path, &info) != 0)
        return errno == ENOENT ? juce::String ("no such file") : orvo::errorText (errno);
    if (! S_ISREG (info.st_mode))
        return notRegular (info.st_mode);

    // Opening a FIFO for reading would wait for a writer, so the type is checked before this
    // point.
    const int fd = ::open (path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return orvo::errorText (errno);
    ::close (fd);
    return {};
}

juce::String outputProblem (const juce::File& target)
{
    const auto destination = orvo::StagedFile::destinationOf (target);
    const auto folder = destination.getParentDirectory();
    struct stat info;

    // A missing destination is no objection: stat fails with ENOENT and only the folder is left to
    // check.
    if (::stat (destination.getFullPathName().toRawUTF8(), &info) == 0)
    {
        if (! S_ISREG (info.st_mode))
            return notRegular (info.st_mode);
        // A rename needs rights on the folder, not on the file it replaces, so a read-only file is
        // refused here explicitly.
        if (::access (destination.getFullPathName().toRawUTF8(), W_OK) != 0)
            return orvo::errorText (errno);
    }
    else if (errno == ELOOP)
    {
        return orvo::errorText (errno);
    }

    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode))
        return "folder " + folder.getFullPathName() + " does not exist";

    // The new file is made beside the old one and renamed onto it.
    if (::access (folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
        return "folder " + folder.getFullPathName() + ": " + orvo::errorText (errno);
    return {};
}

bool sameFile (const juce::File& a, const juce::File& b)
{
    struct stat x, y;
    // Two hard links to one file match; a path that doesn't exist matches nothing, not even
    // itself.
    return ::stat (a.getFullPathName().toRawUTF8(), &x) == 0 && ::stat (b.getFullPathName().toRawUTF8(), &y) == 0
           && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}
} // namespace orvoRender
