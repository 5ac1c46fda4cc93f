/*
 * Wraps the POSIX descriptor calls used for preset files and turns errno into text through the
 * system error category. Static helpers open, create, stat, list, remove, rename and flush by
 * path. The opening helpers return a PosixFile that owns its descriptor, and its instance methods
 * read, write, sync and close it, recording failures in `error` through fail(). A move hands the
 * descriptor over and leaves the source at -1, so only one object closes it.
 */
#include "editor/presets/PosixFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace
{
juce::String describeError (int errorNumber)
{
    return std::system_category().message (errorNumber);
}

const char* pathOf (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

PosixFile::Status statusFrom (const struct stat& info)
{
    // Seconds and nanoseconds become milliseconds: 12 s and 345678901 ns give 12345 ms.
    const auto modifiedMs = static_cast<juce::int64> (info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return { S_ISREG (info.st_mode), static_cast<std::uint64_t> (info.st_size), juce::Time (modifiedMs) };
}

// A folder's entry as a path of bytes: the name may be any bytes but a slash.
std::string entryPath (const juce::File& folder, const std::string& name)
{
    // Joined as std::string so that a name that is not valid text still reaches the system call
    // byte for byte.
    return juce::File::addTrailingSeparator (folder.getFullPathName()).toStdString() + name;
}
} // namespace

PosixFile::PosixFile (int openedDescriptor, int errorNumber) : descriptor (openedDescriptor)
{
    // errno is passed by value at the call, so the text describes the open that just failed.
    if (descriptor < 0)
        error = describeError (errorNumber);
}

PosixFile::PosixFile (PosixFile&& other) noexcept : error (std::move (other.error)), descriptor (other.descriptor)
{
    other.descriptor = -1;
}

PosixFile& PosixFile::operator= (PosixFile&& other) noexcept
{
    if (this != &other)
    {
        // The descriptor already held is closed first so that assignment never leaks it.
        close();
        descriptor = other.descriptor;
        error = std::move (other.error);
        other.descriptor = -1;
    }

    return *this;
}

PosixFile::~PosixFile()
{
    close();
}

PosixFile PosixFile::openForReading (const juce::File& file)
{
    // O_CLOEXEC keeps the descriptor out of any child process started later.
    const auto opened = ::open (pathOf (file), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    return PosixFile (opened, errno);
}

PosixFile PosixFile::createExclusively (const juce::File& file)
{
    // O_EXCL together with O_CREAT fails on any existing name, and O_NOFOLLOW refuses a link as
    // the last component.
    const auto opened = ::open (pathOf (file), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0644);
    return PosixFile (opened, errno);
}

std::optional<PosixFile::Status> PosixFile::statusOf (const juce::File& file)
{
    struct stat info
    {
    };

    if (::stat (pathOf (file), &info) != 0)
        return std::nullopt;

    return statusFrom (info);
}

std::optional<PosixFile::Status> PosixFile::entryStatusOf (const juce::File& folder, const std::string& name)
{
    struct stat info
    {
    };

    // lstat, unlike stat in statusOf, reports on a link itself rather than its target.
    if (::lstat (entryPath (folder, name).c_str(), &info) != 0)
        return std::nullopt;

    return statusFrom (info);
}

// unlink() removes no folder, and removes a link itself, not what it points to.
bool PosixFile::removeEntry (const juce::File& folder, const std::string& name)
{
    return ::unlink (entryPath (folder, name).c_str()) == 0;
}

bool PosixFile::moveOver (const juce::File& source, const juce::File& target, juce::String& reason)
{
    // rename replaces an existing target in one step, so a reader sees either the old file or the
    // new one.
    if (std::rename (pathOf (source), pathOf (target)) == 0)
        return true;

    reason = describeError (errno);
    return false;
}

std::optional<std::vector<std::string>> PosixFile::namesIn (const juce::File& folder)
{
    auto* directory = ::opendir (pathOf (folder));

    if (directory == nullptr)
        return std::nullopt;

    std::vector<std::string> names;

    // readdir returns null at the end of the listing; the loop also ends there after a read error,
    // keeping the names gathered so far.
    while (const auto* entry = ::readdir (directory))
        if (std::strcmp (entry->d_name, ".") != 0 && std::strcmp (entry->d_name, "..") != 0)
            names.emplace_back (entry->d_name);

    ::closedir (directory);
    return names;
}

void PosixFile::syncFolder (const juce::File& folder)
{
    // O_DIRECTORY makes the open fail on anything but a folder; a failed open or sync is ignored.
    auto opened = PosixFile (::open (pathOf (folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC), errno);

    if (opened.isOpen())
        opened.sync();
}

std::optional<PosixFile::Status> PosixFile::status()
{
    struct stat info
    {
    };

    if (! isOpen() || ::fstat (descriptor, &info) != 0)
    {
        fail();
        return std::nullopt;
    }

    return statusFrom (info);
}

bool PosixFile::readAtMost (juce::MemoryBlock& destination, std::size_t maxBytes)
{
    constexpr std::size_t chunkBytes = 65536;
    char chunk[chunkBytes];

    // Reads in 64 KiB chunks until maxBytes or end of file: with maxBytes 100000, the second read
    // asks for 34464 bytes.
    for (std::size_t total = 0; total < maxBytes;)
    {
        const auto wanted = std::min (chunkBytes, maxBytes - total);
        const auto got = ::read (descriptor, chunk, wanted);

        // A read interrupted by a signal is retried rather than treated as a failure.
        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0)
            return fail();

        // Zero means end of file: fewer than maxBytes bytes existed, which still counts as
        // success.
        if (got == 0)
            break;

        destination.append (chunk, static_cast<std::size_t> (got));
        total += static_cast<std::size_t> (got);
    }

    return true;
}

bool PosixFile::writeAll (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    while (size > 0)
    {
        // write may store fewer bytes than asked, so the loop advances past what it took and
        // writes the rest.
        const auto written = ::write (descriptor, bytes, size);

        if (written < 0 && errno == EINTR)
            continue;

        if (written < 0)
            return fail();

        if (written == 0)
        {
            error = "nothing could be written";
            return false;
        }

        bytes += written;
        size -= static_cast<std::size_t> (written);
    }

    return true;
}

bool PosixFile::sync()
{
    // fail() returns false, so this is true only when fsync succeeds; otherwise fail() records the
    // reason.
    return ::fsync (descriptor) == 0 || fail();
}

bool PosixFile::close()
{
    if (descriptor < 0)
        return true;

    const auto closed = ::close (descriptor);
    // Forgotten even when close fails, so neither a second close nor the destructor closes it
    // again.
    descriptor = -1;
    return closed == 0 || fail();
}

bool PosixFile::fail()
{
    // Reads errno, so it must be called right after the system call that failed.
    error = describeError (errno);
    return false;
}
