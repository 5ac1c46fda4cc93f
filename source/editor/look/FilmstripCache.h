#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <mutex>

// The process-wide cache of decoded embedded images (knob strips, panels, VU faces and bezel),
// shared by every processor and editor in the process. Entries are keyed by file name
// ("knob_strip_main.png"); a null image under a key is a remembered miss. While the cache lives,
// an entry is never removed or replaced.
struct FilmstripCacheImpl
{
    std::map<juce::String, juce::Image> images;
    std::mutex lock; // guards images, and is held while an image decodes
};

// The live cache, created when no holder keeps one. Any thread may call it.
std::shared_ptr<FilmstripCacheImpl> getFilmstripCache();

// The decoded image of the embedded file, decoded at most once per cache lifetime; a null image
// when no resource has that file name or its bytes do not decode. Any thread may call it.
juce::Image getCachedImage (const juce::String& fileName);

// One knob filmstrip: a tall image of frames stacked vertically, frame 0 on top, and the frames
// copied out of it on first use. Used on the message thread only.
struct FilmstripStrip
{
    static constexpr int framesPerStrip = 150;

    FilmstripStrip();

    // Members are released in reverse order: frames, then the cache reference, then the strip.
    juce::Image strip;
    int frameCount = 1;
    int frameHeight = 0;
    std::shared_ptr<FilmstripCacheImpl> cache; // keeps the shared images alive for the holder
    std::map<int, juce::Image> frames;

    JUCE_DECLARE_NON_COPYABLE (FilmstripStrip)
};

// Loads the named embedded strip through the cache and sets the frame layout; a missing or
// undecodable strip leaves `strip` null and `frameHeight` 0.
void loadFilmstrip (FilmstripStrip& holder, const char* fileName);

// Sets the holder's strip to the given image (null allowed) with the same frame layout rules.
void loadFilmstrip (FilmstripStrip& holder, const juce::Image& stripImage);

// Draws frame `frameIndex` stretched into the integer area around `destination`, at the given
// opacity (clamped to 0..1). The caller keeps the index within 0 .. frameCount - 1 and calls this
// only for a valid strip with frameHeight > 0.
void drawFilmstripFrame (FilmstripStrip& holder, juce::Graphics& g, int frameIndex, juce::Rectangle<float> destination,
                         float opacity);
