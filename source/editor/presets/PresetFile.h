#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include "shell/SessionState.h"

class PosixFile;

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// User preset files: how they are read, what they hold and how they are written.
//
// A preset file is the parameter tree's state as XML: juce::XmlElement::toString with the default
// text format (the XML declaration, an empty line, two-space indentation, attributes wrapped at
// 60 columns), UTF-8 without a byte-order mark, CR LF line ends. The root "PARAMS" carries the
// state's properties except the preset name; its "PARAM" children carry "id" and "value".
namespace PresetFile
{
inline constexpr const char* extension = ".mirvpreset";
inline constexpr const char* wildcard = "*.mirvpreset";
inline constexpr std::size_t maxBytes = 1048576;

// The state property that names the current preset; it travels with the session, never with a
// preset file.
inline constexpr const char* presetNameProperty = SessionState::presetNameKey;

struct Contents
{
    juce::MemoryBlock text; // UTF-8 bytes, or the "VC2!" binary form; empty when tooLarge
    bool tooLarge = false;  // the file holds more than maxBytes
};

// Reads at most maxBytes + 1 bytes of a regular file as raw bytes, so binary length fields
// survive. A FIFO, device or directory is never read (it could block or never end), also when the
// path is swapped for one between the check and the open: the file is opened without blocking and
// the opened descriptor is checked. A file longer than maxBytes is marked, not read. A UTF-8 byte-order
// mark is dropped and UTF-16 text with a byte-order mark is turned into UTF-8, as JUCE's text
// reading does. Nothing when the file is not a regular file or cannot be opened.
std::optional<Contents> read (const juce::File& file);

// The second half of read: the bytes of a file already opened with PosixFile::openForReading,
// or nothing when the opened file is not a regular file (whatever its path looked like before).
std::optional<Contents> readFrom (PosixFile& opened);

// The bytes of the preset file for a state: its XML text without the preset name, CR LF line
// ends. Empty when the state cannot be turned into XML.
juce::MemoryBlock format (const juce::ValueTree& state);

struct WriteResult
{
    bool written = false;
    juce::String error; // why not, as the system tells it
};

// How long a temporary file of writeReplacing may stand before it counts as left over by a write
// that never finished (the process was killed between creating it and moving it into place). A
// write takes well under a second; one in progress in another instance is younger than this.
inline constexpr int leftoverTemporaryAgeSeconds = 60;

// Whether a name is one writeReplacing gives its temporary files: ".preset-", 1 to 16 lowercase
// hexadecimal digits, ".partial", and nothing else.
bool isTemporaryName (const std::string& name);

// Removes, of `names` in `folder`, the temporary files that a write left behind: only names
// isTemporaryName accepts, only regular files (a link is never followed, nor removed), only those
// not modified for leftoverTemporaryAgeSeconds.
void removeLeftoverTemporaries (const juce::File& folder, const std::vector<std::string>& names);

// Writes the bytes to a new temporary file beside `target` (created exclusively, never through a
// link, under an unpredictable hidden name), checks every write, flushes it to the disk, then
// moves it over `target` in one step. On any failure the temporary file is removed and `target`
// is left as it was; an existing target that is not a regular file (a directory, say) is never
// replaced.
WriteResult writeReplacing (const juce::File& target, const juce::MemoryBlock& bytes);
} // namespace PresetFile
