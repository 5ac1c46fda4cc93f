/*
 * Measures a rectangle of an image: how many distinct colours it holds, the mean and spread of its
 * brightness, the share of pixels that differ from a second image, and the share close to a given
 * colour. All three go through forEachPixel, which clips the area to the image and reads each
 * pixel once. An area with no pixels gives zero figures and a share of 0.
 */
#include "PixelStats.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_set>

namespace
{
float lumaOf (juce::Colour colour)
{
    // Rec. 709 luma weights on 0–255 channels, so the result runs from 0 (black) to 255 (white).
    return 0.2126f * colour.getRed() + 0.7152f * colour.getGreen() + 0.0722f * colour.getBlue();
}

template <typename Visit>
void forEachPixel (const juce::Image& image, juce::Rectangle<int> area, Visit&& visit)
{
    // Clipping keeps every read inside the image; an area wholly outside visits nothing.
    area = area.getIntersection (image.getBounds());
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            visit (x, y, pixels.getPixelColour (x, y));
}
} // namespace

PixelStats measurePixels (const juce::Image& image, juce::Rectangle<int> area)
{
    std::unordered_set<juce::uint32> colours;
    double sum = 0.0, sumOfSquares = 0.0;
    int count = 0;

    forEachPixel (image, area,
                  [&] (int, int, juce::Colour colour)
                  {
        // Alpha is masked off, so one colour at two opacities counts once.
        colours.insert (colour.getARGB() & 0xffffffu);
        const auto luma = static_cast<double> (lumaOf (colour));
        sum += luma;
        sumOfSquares += luma * luma;
        ++count;
    });

    PixelStats stats;
    if (count == 0)
        return stats;

    const auto mean = sum / count;
    stats.distinctColours = static_cast<int> (colours.size());
    stats.meanLuma = static_cast<float> (mean);
    // Variance is the mean of squares minus the squared mean; rounding can push it just below
    // zero, hence the clamp. Lumas 0 and 10: mean 5, mean of squares 50, variance 25, spread 5.
    stats.lumaSpread = static_cast<float> (std::sqrt (std::max (0.0, sumOfSquares / count - mean * mean)));
    return stats;
}

float shareChanged (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area, int tolerance)
{
    if (a.getBounds() != b.getBounds())
        return 1.0f;

    // The area is clipped to a's bounds, which equal b's here, so reads from b stay in range.
    const juce::Image::BitmapData other (b, juce::Image::BitmapData::readOnly);
    int changed = 0, count = 0;

    forEachPixel (a, area,
                  [&] (int x, int y, juce::Colour colour)
                  {
        const auto theirs = other.getPixelColour (x, y);
        // The largest channel gap decides: (10,200,30) against (12,180,30) gives 20, which counts
        // as changed at tolerance 16.
        const auto apart = std::max ({ std::abs (colour.getRed() - theirs.getRed()),
                                       std::abs (colour.getGreen() - theirs.getGreen()),
                                       std::abs (colour.getBlue() - theirs.getBlue()) });
        if (apart > tolerance)
            ++changed;
        ++count;
    });

    return count == 0 ? 0.0f : static_cast<float> (changed) / static_cast<float> (count);
}

float shareOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int matching = 0, count = 0;

    forEachPixel (image, area,
                  [&] (int, int, juce::Colour pixel)
                  {
        const auto near = [tolerance] (int mine, int wanted) { return std::abs (mine - wanted) <= tolerance; };
        if (near (pixel.getRed(), colour.getRed()) && near (pixel.getGreen(), colour.getGreen())
            && near (pixel.getBlue(), colour.getBlue()))
            ++matching;
        ++count;
    });

    return count == 0 ? 0.0f : static_cast<float> (matching) / static_cast<float> (count);
}
