/*
 * Decodes embedded images once per live cache and cuts knob filmstrips into per-frame copies on
 * demand. getFilmstripCache hands out one shared FilmstripCacheImpl while any holder keeps it, and
 * creates a fresh one once the last owner is gone. getCachedImage decodes under that cache's mutex
 * and stores misses as well as hits. loadFilmstrip points a FilmstripStrip at a strip image and
 * sets its frame height; drawFilmstripFrame copies the requested frame on first use and stretches
 * it over whole pixels.
 */
#include "editor/look/FilmstripCache.h"

#include "editor/look/EmbeddedResources.h"

#include <cmath>

namespace
{
juce::Image decodeEmbeddedFile (const juce::String& fileName)
{
    for (const auto& entry : getEmbeddedResources())
    {
        if (fileName == entry.fileName)
        {
            if (entry.data == nullptr)
                return {};

            // The format is chosen from the bytes; bytes that do not decode give a null image.
            return juce::ImageFileFormat::loadFrom (entry.data, (size_t) entry.size);
        }
    }

    return {};
}

juce::Image copyFrame (const FilmstripStrip& holder, int frameIndex)
{
    // Frame n covers rows n * frameHeight up to (n + 1) * frameHeight: in a 15000-pixel strip,
    // frameHeight is 100, so frame 3 starts at row 300.
    const juce::Rectangle<int> area { 0, frameIndex * holder.frameHeight, holder.strip.getWidth(), holder.frameHeight };

    if (! holder.strip.getBounds().contains (area) || area.isEmpty())
        return {};

    // A clipped image shares the strip's pixels; a copy lets the frame own its own.
    return holder.strip.getClippedImage (area).createCopy();
}
// The destination becomes whole pixels; keep every edge within int range so the conversion is
// defined.
bool isDrawableArea (juce::Rectangle<float> area) noexcept
{
    constexpr float limit = 1.0e8f;
    const auto withinLimit = [] (float v) { return std::isfinite (v) && std::abs (v) < limit; };

    return withinLimit (area.getX()) && withinLimit (area.getY()) && withinLimit (area.getWidth())
           && withinLimit (area.getHeight());
}
} // namespace

std::shared_ptr<FilmstripCacheImpl> getFilmstripCache()
{
    static juce::SpinLock liveCacheLock;
    // A weak pointer lets the cache die with its last holder instead of living until process exit.
    static std::weak_ptr<FilmstripCacheImpl> liveCache;

    const juce::SpinLock::ScopedLockType scope (liveCacheLock);

    if (auto cache = liveCache.lock())
        return cache;

    auto cache = std::make_shared<FilmstripCacheImpl>();
    liveCache = cache;
    return cache;
}

juce::Image getCachedImage (const juce::String& fileName)
{
    const auto cache = getFilmstripCache();
    const std::scoped_lock scope (cache->lock);

    if (const auto found = cache->images.find (fileName); found != cache->images.end())
        return found->second;

    auto image = decodeEmbeddedFile (fileName);
    cache->images.emplace (fileName, image);
    return image;
}

FilmstripStrip::FilmstripStrip() : cache (getFilmstripCache()) {}

void loadFilmstrip (FilmstripStrip& holder, const juce::Image& stripImage)
{
    holder.frames.clear();
    holder.frameCount = FilmstripStrip::framesPerStrip;
    holder.strip = stripImage;
    // Integer division drops leftover rows: a 15010-pixel strip still gives 100-pixel frames.
    holder.frameHeight = stripImage.isValid() ? stripImage.getHeight() / FilmstripStrip::framesPerStrip : 0;
}

void loadFilmstrip (FilmstripStrip& holder, const char* fileName)
{
    loadFilmstrip (holder, getCachedImage (juce::String::fromUTF8 (fileName)));
}

void drawFilmstripFrame (FilmstripStrip& holder, juce::Graphics& g, int frameIndex, juce::Rectangle<float> destination,
                         float opacity)
{
    // Non-finite or huge coordinates are rejected before the float-to-int conversions below.
    if (! isDrawableArea (destination))
        return;

    // operator[] inserts a null image the first time an index is seen, and the copy below then
    // fills it.
    auto& frame = holder.frames[frameIndex];

    if (frame.isNull())
        frame = copyFrame (holder, frameIndex);

    const juce::Graphics::ScopedSaveState savedState (g);
    g.setOpacity (juce::jlimit (0.0f, 1.0f, opacity));

    // The origin is floored and the size is ceiled: x 10.6 with width 20.3 becomes left 10 with
    // width 21.
    const auto left = (int) std::floor (destination.getX());
    const auto top = (int) std::floor (destination.getY());
    const auto width = (int) std::ceil (destination.getWidth());
    const auto height = (int) std::ceil (destination.getHeight());

    g.drawImageWithin (frame, left, top, width, height,
                       juce::RectanglePlacement::stretchToFit | juce::RectanglePlacement::centred, false);
}
