/*
 * Checks how userPresetFolder picks its base: XDG_CONFIG_HOME only when it is an absolute path,
 * otherwise the .config folder under HOME, and an empty File when HOME is relative or empty.
 * ScopedUserHome sandboxes both variables, and each case sets its own value in a scope that
 * restores it before the next case runs.
 */
#include <gtest/gtest.h>

#include "editor/presets/PresetTestSupport.h"
#include "editor/presets/UserPresetFolder.h"

#include <optional>
#include <string>

TEST (UserPresetFolder, FollowsXdgConfigHomeWhenAbsoluteElseTheHomeConfigFolder)
{
    const ScopedUserHome user;
    const auto presetsBelow = [] (const juce::File& base)
    { return base.getChildFile ("TALVO Audio").getChildFile ("Mirovel Channel").getChildFile ("Presets"); };

    struct Case
    {
        const char* label;
        std::optional<std::string> configHome;
        juce::File expected;
    };

    // The unset, empty and relative cases all expect the same fallback, so a relative
    // XDG_CONFIG_HOME is treated like none.
    const Case cases[] = {
        { "absolute", user.configHome.getFullPathName().toStdString(), user.presetFolder() },
        { "unset", std::nullopt, presetsBelow (user.home.getChildFile (".config")) },
        { "empty", std::string(), presetsBelow (user.home.getChildFile (".config")) },
        { "relative", std::string ("relative/config"), presetsBelow (user.home.getChildFile (".config")) },
    };

    for (const auto& c : cases)
    {
        const ScopedEnvironmentVariable configHome ("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ (userPresetFolder(), c.expected) << c.label;
    }
}

TEST (UserPresetFolder, ARelativeOrEmptyHomeGivesNoFolder)
{
    const ScopedUserHome user;
    // With XDG_CONFIG_HOME removed, only HOME decides the result.
    const ScopedEnvironmentVariable noConfigHome ("XDG_CONFIG_HOME", std::nullopt);

    for (const auto* home : { "relative/home", "" })
    {
        const ScopedEnvironmentVariable relativeHome ("HOME", std::string (home));
        EXPECT_EQ (userPresetFolder(), juce::File()) << "HOME=\"" << home << "\"";
    }
}
