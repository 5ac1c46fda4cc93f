#include "editor/presets/UserPresetFolder.h"

#include <cstdlib>

namespace
{
#if JUCE_LINUX || JUCE_BSD
// The value of an environment variable when it is set to an absolute path, else empty.
juce::String absolutePathFromEnvironment (const char* name)
{
    if (const auto* value = std::getenv (name))
    {
        const auto path = juce::String (juce::CharPointer_UTF8 (value));

        if (path.startsWithChar ('/'))
            return path;
    }

    return {};
}

// XDG: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config. A $HOME that is set but
// not absolute gives no folder rather than one relative to the working directory.
juce::File applicationDataFolder()
{
    if (const auto configHome = absolutePathFromEnvironment ("XDG_CONFIG_HOME"); configHome.isNotEmpty())
        return juce::File (configHome);

    if (std::getenv ("HOME") != nullptr && absolutePathFromEnvironment ("HOME").isEmpty())
        return {};

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    if (home.getFullPathName().isEmpty())
        return {};

    return home.getChildFile (".config");
}
#else
juce::File applicationDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
#endif
} // namespace

juce::File userPresetFolder()
{
    const auto base = applicationDataFolder();

    if (base.getFullPathName().isEmpty())
        return {};

    return base.getChildFile ("TALVO Audio").getChildFile ("Mirovel Channel").getChildFile ("Presets");
}
