#pragma once

#include <juce_core/juce_core.h>

// Which typed names may become a preset file. A name is used as a file name directly inside the
// preset folder, so it must not leave that folder or mean anything but a plain file on any
// platform the plug-in runs on.
namespace PresetFileName
{
inline constexpr int maxNameBytes = 200; // UTF-8 bytes, before the extension

// True for a plain file name: not empty; at most maxNameBytes; no '/', '\', ':', control
// characters or any of <>"|?*; not starting with '~' (JUCE takes "~x" for a home path) or '.'
// (".", "..", hidden files); not ending with a dot or a space; and not a reserved device name
// (CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension).
// The name must also be well-formed text (no lone surrogate halves).
bool isAcceptable (const juce::String& name);

// Why a name is not acceptable, as a line the user reads; empty for an acceptable name.
juce::String whyRefused (const juce::String& name);

// The preset file for `name` directly inside `folder`, or an empty File when the name is not
// acceptable or the file would not lie directly inside the folder.
juce::File fileInFolder (const juce::File& folder, const juce::String& name);
} // namespace PresetFileName
