#pragma once

#include <juce_core/juce_core.h>

// The folder that holds the user's preset files: "TALVO Audio/Mirovel Channel/Presets" under the
// per-user application-data folder. On Linux that is $XDG_CONFIG_HOME when it is set to an
// absolute path, else ~/.config (JUCE 7's own application-data location ignores the variable).
// An empty File when there is no usable base folder (for instance a relative $HOME); nothing is
// created here.
juce::File userPresetFolder();
