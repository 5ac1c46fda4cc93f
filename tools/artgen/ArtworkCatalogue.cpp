/*
 * Builds the table of images once, pairing each file name and size with a lambda that renders a
 * requested rectangle; knob strips, panels and the bezel render only that rectangle, while VU
 * faces render whole and are cropped. The table's order is the order in which the generator hands
 * out work.
 */
#include "ArtworkCatalogue.h"

#include "KnobArt.h"
#include "PanelArt.h"
#include "VuBezelArt.h"
#include "VuFaceArt.h"

namespace artgen
{
namespace
{
// For painters that draw a whole image at once: the region is cut out of a full render.
juce::Image cropped (const juce::Image& whole, juce::Rectangle<int> region)
{
    // The copy detaches the result from the full render's pixels.
    return whole.getClippedImage (region).createCopy();
}

ArtworkEntry knobStrip (const char* fileName, KnobFinish finish)
{
    // A strip is one frame wide with all frames stacked vertically.
    return { fileName, knobFrameSize, knobFrameSize * knobFrameCount,
             [finish] (juce::Rectangle<int> region) { return renderKnobStripRegion (finish, region); } };
}

ArtworkEntry panel (const char* fileName, PanelLayout layout)
{
    const auto size = panelImageSize (layout);
    return { fileName, size.x, size.y,
             [layout] (juce::Rectangle<int> region) { return renderPanelRegion (layout, region); } };
}

ArtworkEntry vuFace (const char* fileName, VuFaceLayout layout, bool lit)
{
    const auto size = vuFaceSize (layout);
    // Every region request repaints the whole face before cropping.
    return { fileName, size.x, size.y,
             [layout, lit] (juce::Rectangle<int> region) { return cropped (renderVuFace (layout, lit), region); } };
}

std::vector<ArtworkEntry> makeCatalogue()
{
    return {
        knobStrip ("knob_strip_freq.png", KnobFinish::freq),
        knobStrip ("knob_strip_gain.png", KnobFinish::gain),
        knobStrip ("knob_strip_main.png", KnobFinish::main),
        knobStrip ("knob_strip_other.png", KnobFinish::other),
        panel ("panel_bg.png", PanelLayout::full),
        panel ("panel_bg_compact.png", PanelLayout::compact),
        { "vu_bezel_real.png", vuBezelWidth, vuBezelHeight,
          [] (juce::Rectangle<int> region) { return renderVuBezelRegion (region); } },
        vuFace ("vu_face_real_mono_off.png", VuFaceLayout::mono, false),
        vuFace ("vu_face_real_mono_on.png", VuFaceLayout::mono, true),
        vuFace ("vu_face_real_st_off.png", VuFaceLayout::stereo, false),
        vuFace ("vu_face_real_st_on.png", VuFaceLayout::stereo, true),
    };
}
} // namespace

const std::vector<ArtworkEntry>& getArtworkCatalogue()
{
    // A function-local static is built on the first call with thread-safe initialisation and
    // shared by every later caller.
    static const auto catalogue = makeCatalogue();
    return catalogue;
}

const ArtworkEntry* findArtwork (const juce::String& fileName)
{
    // Linear search; the first entry with an equal name wins.
    for (const auto& entry : getArtworkCatalogue())
        if (entry.fileName == fileName)
            return &entry;

    return nullptr;
}
} // namespace artgen
