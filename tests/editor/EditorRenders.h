#pragma once

#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

// Keeps a rendered picture as "editor-renders/<name>.png" under the test's working folder, so a
// person can look at what a render test drew.
inline void saveEditorRender (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("editor-renders");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream stream (file);
    ASSERT_TRUE (stream.openedOk()) << file.getFullPathName();
    juce::PNGImageFormat().writeImageToStream (image, stream);
}
