/*
 * Tests the shared image cache and the filmstrip holder built on it. getFilmstripCache hands out
 * one shared FilmstripCacheImpl for as long as any holder keeps it alive. getCachedImage stores
 * each name's result in the cache's images map, including a null image for a miss. loadFilmstrip
 * gives a FilmstripStrip its strip image, frame count and frame height. drawFilmstripFrame copies
 * one frame into the holder's frames map on first use and draws it with its opacity clamped. The
 * helpers build strips whose frames differ in colour and measure the painted area of a canvas.
 */
#include <gtest/gtest.h>

#include "editor/look/FilmstripCache.h"

#include <latch>
#include <thread>

namespace
{
// A strip whose frame k is filled with red = k, green = 40, blue = 80, opaque.
juce::Image makeCodedStrip (int frameSize, int frames = FilmstripStrip::framesPerStrip)
{
    // The strip is frameSize wide and frames times frameSize tall, cleared to transparent, so
    // frame k occupies rows k*frameSize up to (k+1)*frameSize.
    juce::Image strip (juce::Image::ARGB, frameSize, frameSize * frames, true);
    juce::Graphics g (strip);

    for (int k = 0; k < frames; ++k)
    {
        // The red channel carries the frame index, so a drawn pixel shows which frame was used;
        // every count used here (at most 151) fits in a byte.
        g.setColour (juce::Colour ((juce::uint8) k, (juce::uint8) 40, (juce::uint8) 80));
        g.fillRect (0, k * frameSize, frameSize, frameSize);
    }

    return strip;
}

juce::Image drawFrame (FilmstripStrip& holder, int frame, juce::Rectangle<float> destination, float opacity)
{
    // A 140 by 140 transparent canvas, large enough for every destination these tests draw into
    // except the deliberately huge one.
    juce::Image canvas (juce::Image::ARGB, 140, 140, true);
    juce::Graphics g (canvas);
    drawFilmstripFrame (holder, g, frame, destination, opacity);
    return canvas;
}

juce::Rectangle<int> paintedBounds (const juce::Image& image)
{
    // Starts empty; the first painted pixel seeds the bounds and later ones are unioned in, giving
    // the smallest rectangle covering every pixel with nonzero alpha, or an empty rectangle if
    // none.
    juce::Rectangle<int> bounds;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });

    return bounds;
}
} // namespace

TEST (FilmstripCache, DecodedImageIsSharedAndDecodedOnce)
{
    // Holding the cache keeps it alive across both lookups, so the second one is served from the
    // map rather than by decoding again.
    const auto cache = getFilmstripCache();

    const auto first = getCachedImage ("panel_bg.png");
    const auto second = getCachedImage ("panel_bg.png");

    ASSERT_TRUE (first.isValid());
    EXPECT_EQ (first.getWidth(), 3048);
    EXPECT_EQ (first.getHeight(), 1360);
    // Images compare equal when they share one block of pixels (in JUCE 7 and 8 alike, whatever
    // type getPixelData returns).
    EXPECT_TRUE (first == second);
    // The map entry and the returned image share one pixel block, so callers get the cached pixels
    // themselves.
    EXPECT_TRUE (cache->images.at ("panel_bg.png") == first);
    EXPECT_FALSE (first == first.createCopy()); // a copy of the pixels is not the same image
}

TEST (FilmstripCache, MissesAreRememberedAsNullImages)
{
    // Holding the cache for the whole loop keeps the misses in its map so they can be counted.
    const auto cache = getFilmstripCache();

    // Not a file name in the table (case differs, resource name, nothing), and a table entry whose
    // bytes are no image.
    for (const auto* name : { "Panel_BG.png", "panel_bg_png", "", "ui_sans_bold.otf" })
    {
        SCOPED_TRACE (name);
        EXPECT_TRUE (getCachedImage (name).isNull());
        ASSERT_EQ (cache->images.count (name), 1u);
        EXPECT_TRUE (cache->images.at (name).isNull());
    }

    // Exactly four entries, one per distinct name: the cache held here started empty, and each
    // miss is stored once as a null image.
    EXPECT_EQ (cache->images.size(), 4u);
}

TEST (FilmstripCache, CacheEndsWithItsLastHolderAndTheNextIsEmpty)
{
    // A weak pointer watches the cache without keeping it alive, so its expiry shows when the last
    // holder let go.
    std::weak_ptr<FilmstripCacheImpl> previous;

    {
        FilmstripStrip holder;
        loadFilmstrip (holder, "knob_strip_main.png");
        previous = holder.cache;
        ASSERT_EQ (previous.lock()->images.size(), 1u);
        // While the holder lives, getFilmstripCache returns the same cache object the holder
        // carries.
        EXPECT_EQ (getFilmstripCache(), holder.cache);
    }

    EXPECT_TRUE (previous.expired());
    // Once the last owner is gone, a new call builds an empty cache rather than reviving the old
    // one.
    EXPECT_TRUE (getFilmstripCache()->images.empty());
}

TEST (FilmstripCache, ConcurrentCallersShareOneCacheAndOneDecode)
{
    constexpr int numThreads = 4;
    // The latch releases all four threads together, so their first calls race.
    std::latch start (numThreads);
    std::shared_ptr<FilmstripCacheImpl> caches[numThreads];
    juce::Image images[numThreads];
    std::vector<std::thread> threads;

    for (int t = 0; t < numThreads; ++t)
    {
        threads.emplace_back (
            [&, t]
            {
            start.arrive_and_wait();
            caches[t] = getFilmstripCache();
            images[t] = getCachedImage ("vu_bezel_real.png");
        });
    }

    for (auto& thread : threads)
        thread.join();

    for (int t = 1; t < numThreads; ++t)
    {
        // Every thread got the same cache object and the same pixel block, so creation and
        // decoding each happened once despite the race.
        EXPECT_EQ (caches[t], caches[0]);
        EXPECT_TRUE (images[t] == images[0]);
    }

    ASSERT_TRUE (images[0].isValid());
    EXPECT_EQ (caches[0]->images.size(), 1u);
}

TEST (FilmstripStrip, LoadSetsTheFrameLayout)
{
    FilmstripStrip holder;
    // A default holder has one frame of height zero and already holds the shared cache.
    EXPECT_EQ (holder.frameCount, 1);
    EXPECT_EQ (holder.frameHeight, 0);
    EXPECT_EQ (holder.cache, getFilmstripCache());

    loadFilmstrip (holder, "knob_strip_gain.png");
    // 150 frames of 128 rows each, so the strip is at least 19200 rows tall and one frame wide.
    EXPECT_EQ (holder.frameCount, 150);
    EXPECT_EQ (holder.frameHeight, 128);
    EXPECT_EQ (holder.strip.getWidth(), 128);

    loadFilmstrip (holder, "knob_strip_none.png");
    EXPECT_TRUE (holder.strip.isNull());
    // A failed load clears the previous strip and resets frameHeight to zero.
    EXPECT_EQ (holder.frameHeight, 0);

    // A height that is no multiple of 150 leaves the rows below frame 149 unused.
    loadFilmstrip (holder, makeCodedStrip (4, 151));
    // 151 frames of 4 rows make 604 rows; the integer quotient 604 / 150 is 4, so the 151st band
    // is never drawn.
    EXPECT_EQ (holder.frameHeight, 4);
}

TEST (FilmstripStrip, FrameIsCopiedOnceAndFillsTheWholePixelArea)
{
    FilmstripStrip holder;
    loadFilmstrip (holder, makeCodedStrip (8));

    // The destination runs from 10.4 to 109.6 across and 20.6 to 119.8 down, and is widened to
    // whole pixels, 10 to 110 and 20 to 120, a 100 by 100 area.
    const auto canvas = drawFrame (holder, 7, { 10.4f, 20.6f, 99.2f, 99.2f }, 1.0f);
    EXPECT_EQ (paintedBounds (canvas), juce::Rectangle<int> (10, 20, 100, 100));
    // The centre shows frame 7's colour, so the eighth band of rows was the one drawn.
    EXPECT_EQ (canvas.getPixelAt (60, 70), juce::Colour ((juce::uint8) 7, (juce::uint8) 40, (juce::uint8) 80));

    // The stored copy is its own image, not the strip shared under another name.
    const auto copied = holder.frames.at (7);
    EXPECT_FALSE (copied == holder.strip);
    drawFrame (holder, 7, { 0.0f, 0.0f, 8.0f, 8.0f }, 1.0f);
    // Drawing frame 7 again, even at another size, reuses the stored copy instead of copying it
    // again.
    EXPECT_TRUE (holder.frames.at (7) == copied);
    EXPECT_EQ (holder.frames.size(), 1u);

    // A new load forgets the copies.
    loadFilmstrip (holder, makeCodedStrip (8));
    // Loading a new strip empties the frame map, so copies taken from the previous image are never
    // drawn.
    EXPECT_TRUE (holder.frames.empty());
}

TEST (FilmstripStrip, OpacityIsClampedToTheUnitRange)
{
    FilmstripStrip holder;
    loadFilmstrip (holder, makeCodedStrip (8));

    struct Case
    {
        float opacity;
        int alpha;
    };

    // Opacity 0.5 gives an alpha near 127.5, so a tolerance of one covers either rounding; 1.7
    // paints like 1 and -0.3 like 0.
    for (const auto& c : { Case { 1.7f, 255 }, Case { 1.0f, 255 }, Case { 0.5f, 128 }, Case { -0.3f, 0 } })
    {
        SCOPED_TRACE (c.opacity);
        // Frame 149 is the last of the 150 frames.
        const auto canvas = drawFrame (holder, 149, { 0.0f, 0.0f, 32.0f, 32.0f }, c.opacity);
        EXPECT_NEAR (canvas.getPixelAt (16, 16).getAlpha(), c.alpha, 1);
    }
}

TEST (FilmstripStrip, FramesOutsideTheStripAndUnusableAreasDrawNothing)
{
    FilmstripStrip holder;
    loadFilmstrip (holder, makeCodedStrip (8));

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    // Frames 150 and -1 lie outside 0 to 149; the remaining areas are empty, contain a NaN, or are
    // too large to rasterise.
    const std::pair<int, juce::Rectangle<float>> cases[] = {
        { 150, { 0.0f, 0.0f, 32.0f, 32.0f } },   { -1, { 0.0f, 0.0f, 32.0f, 32.0f } },
        { 3, { 0.0f, 0.0f, 0.0f, 0.0f } },       { 3, { nan, 0.0f, 32.0f, 32.0f } },
        { 3, { 0.0f, 0.0f, 1.0e30f, 1.0e30f } },
    };

    for (const auto& [frame, area] : cases)
    {
        SCOPED_TRACE (frame);
        // Each of these must leave the canvas fully transparent.
        EXPECT_TRUE (paintedBounds (drawFrame (holder, frame, area, 1.0f)).isEmpty());
    }
}
