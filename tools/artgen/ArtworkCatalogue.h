#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

// The eleven images of the editor, by file name and pixel size, each with the painter that
// renders any rectangle of it. The generator writes whole images; the tests re-render parts and
// compare them with the committed files.
namespace artgen
{
struct ArtworkEntry
{
    juce::String fileName;
    int width = 0;
    int height = 0;
    std::function<juce::Image (juce::Rectangle<int>)> renderRegion;

    juce::Image renderWhole() const { return renderRegion ({ 0, 0, width, height }); }
};

const std::vector<ArtworkEntry>& getArtworkCatalogue();

// The entry with that file name, or null.
const ArtworkEntry* findArtwork (const juce::String& fileName);
} // namespace artgen
