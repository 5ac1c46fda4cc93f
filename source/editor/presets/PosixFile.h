#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The few POSIX file calls that preset files need, on a descriptor this object owns and closes.
// Each failing call leaves errno's text in `error`. Kept to this one class so that another
// platform needs only its own version of it.
class PosixFile
{
public:
    struct Status
    {
        bool isRegular = false;
        std::uint64_t size = 0;
        juce::Time modified;
    };

    PosixFile() = default;
    PosixFile (PosixFile&& other) noexcept;
    PosixFile& operator= (PosixFile&& other) noexcept;
    ~PosixFile();

    // Opens for reading without blocking (a FIFO or a device opens at once instead of waiting for
    // a writer) and without making a terminal the controlling one. Links are followed.
    static PosixFile openForReading (const juce::File& file);

    // Creates a new file with mode 0644 (less the umask), never an existing one and never through
    // a link: a name that exists in any form, a dangling link included, fails.
    static PosixFile createExclusively (const juce::File& file);

    // The status of a path, links followed; nothing when it does not exist or cannot be asked.
    static std::optional<Status> statusOf (const juce::File& file);

    // The status of a folder's entry itself: a link is not followed (and is no regular file).
    // Nothing when it does not exist or cannot be asked.
    static std::optional<Status> entryStatusOf (const juce::File& folder, const std::string& name);

    // Removes a folder's entry by name. A folder is never removed, and a link would be removed as
    // a link: whatever it points to is never touched.
    static bool removeEntry (const juce::File& folder, const std::string& name);

    // Moves `source` over `target` in one step (same file system); `error` gets the reason.
    static bool moveOver (const juce::File& source, const juce::File& target, juce::String& error);

    // The names in a folder as the bytes the file system holds ("." and ".." left out); nothing
    // when it cannot be read. JUCE's own listing turns each name into text on the way, which for
    // some ill-formed byte sequences writes past the text it allocates.
    static std::optional<std::vector<std::string>> namesIn (const juce::File& folder);

    // Flushes a folder's entries (the name a move created) to the disk; best effort.
    static void syncFolder (const juce::File& folder);

    bool isOpen() const noexcept { return descriptor >= 0; }

    // The status of the opened file itself, whatever its path names by now.
    std::optional<Status> status();

    // Appends up to `maxBytes` bytes to `destination`, reading until the end of the file.
    bool readAtMost (juce::MemoryBlock& destination, std::size_t maxBytes);

    // Writes all bytes, going on after a partial write; false on the first call that fails or
    // writes nothing.
    bool writeAll (const void* data, std::size_t size);

    // Makes the written bytes durable before the file is moved into place.
    bool sync();

    // Closes the descriptor; false when the close reports an error (a delayed write failure).
    bool close();

    juce::String error;

private:
    explicit PosixFile (int openedDescriptor, int errorNumber);
    bool fail();

    int descriptor = -1;

    JUCE_DECLARE_NON_COPYABLE (PosixFile)
};
