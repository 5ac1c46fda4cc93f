#pragma once

#include <juce_graphics/juce_graphics.h>

// The window tests keep what they saw as PNG files in the build folder, so a person can look at
// the page the suite checked.
inline juce::File saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const juce::File folder (MIROVEL_SCREENSHOT_DIR);
    folder.createDirectory();

    auto file = folder.getChildFile (name + ".png");
    file.deleteFile();

    if (image.isValid())
        if (juce::FileOutputStream stream (file); stream.openedOk())
            juce::PNGImageFormat().writeImageToStream (image, stream);

    return file;
}
