#include <gtest/gtest.h>

#include "ArtworkCatalogue.h"
#include "VuFaceArt.h"

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <vector>

namespace
{
constexpr double degreesPerRadian = 180.0 / juce::MathConstants<double>::pi;

struct ImageFacts
{
    const char* fileName;
    int width, height;
};

// The images the editor loads by name, with the sizes its layout code assumes.
constexpr std::array<ImageFacts, 11> committedImages { {
    { "knob_strip_freq.png", 128, 19200 },
    { "knob_strip_gain.png", 128, 19200 },
    { "knob_strip_main.png", 128, 19200 },
    { "knob_strip_other.png", 128, 19200 },
    { "panel_bg.png", 3048, 1360 },
    { "panel_bg_compact.png", 3048, 808 },
    { "vu_bezel_real.png", 750, 500 },
    { "vu_face_real_mono_off.png", 626, 301 },
    { "vu_face_real_mono_on.png", 626, 301 },
    { "vu_face_real_st_off.png", 626, 295 },
    { "vu_face_real_st_on.png", 626, 295 },
} };

constexpr std::array<const char*, 4> knobStrips { "knob_strip_freq.png", "knob_strip_gain.png", "knob_strip_main.png",
                                                  "knob_strip_other.png" };
constexpr std::array<const char*, 4> vuFaces { "vu_face_real_mono_off.png", "vu_face_real_mono_on.png",
                                               "vu_face_real_st_off.png", "vu_face_real_st_on.png" };

// Decoded once per test run: the strips are large.
const juce::Image& committed (const juce::String& fileName)
{
    static std::map<juce::String, juce::Image> decoded;
    auto& image = decoded[fileName];

    if (image.isNull())
    {
        const auto file = juce::File (MIROVEL_SOURCE_DIR).getChildFile ("resources").getChildFile (fileName);
        image = juce::ImageFileFormat::loadFrom (file).convertedToFormat (juce::Image::ARGB);
    }

    return image;
}

// Read access to the pixels of an image (premultiplied ARGB).
class Pixels
{
public:
    explicit Pixels (const juce::Image& imageToRead)
        : image (imageToRead),
          data (image, juce::Image::BitmapData::readOnly)
    {
    }

    juce::PixelARGB operator() (int x, int y) const
    {
        return *reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y));
    }

    int width() const { return image.getWidth(); }
    int height() const { return image.getHeight(); }

private:
    juce::Image image;
    juce::Image::BitmapData data;
};

float brightness (juce::PixelARGB p)
{
    return (0.2126f * p.getRed() + 0.7152f * p.getGreen() + 0.0722f * p.getBlue()) / 255.0f;
}

// Bilinear brightness of an opaque area.
float brightnessAt (const Pixels& pixels, double x, double y)
{
    const auto x0 = static_cast<int> (std::floor (x - 0.5)), y0 = static_cast<int> (std::floor (y - 0.5));
    const auto fx = static_cast<float> (x - 0.5 - x0), fy = static_cast<float> (y - 0.5 - y0);
    const auto at = [&] (int px, int py) { return brightness (pixels (px, py)); };
    const auto top = at (x0, y0) * (1 - fx) + at (x0 + 1, y0) * fx;
    const auto bottom = at (x0, y0 + 1) * (1 - fx) + at (x0 + 1, y0 + 1) * fx;
    return top * (1 - fy) + bottom * fy;
}

float meanBrightness (const Pixels& pixels, juce::Rectangle<int> area)
{
    double sum = 0.0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += brightness (pixels (x, y));

    return static_cast<float> (sum / area.getWidth() / area.getHeight());
}

juce::Image knobFrame (const juce::Image& strip, int frame)
{
    return strip.getClippedImage ({ 0, frame * 128, 128, 128 });
}

// Where the pointer points, in degrees (0 up, clockwise). On rings across the cap, the pointer is
// the brightest stretch; its centre is the midpoint of the two angles where the brightness
// crosses halfway between the peak and the cap beside it, which a highlight sloping across the
// cap hardly moves. The rings' centres are averaged.
double measurePointerDegrees (const juce::Image& frameImage)
{
    const Pixels frame (frameImage);
    constexpr double step = 0.1;
    constexpr int steps = 3600;
    double sumSin = 0.0, sumCos = 0.0;

    for (double radius : { 14.0, 18.0, 22.0, 26.0 })
    {
        std::vector<float> ring (steps);

        for (int i = 0; i < steps; ++i)
        {
            const auto angle = i * step / degreesPerRadian;
            ring[static_cast<size_t> (i)] = brightnessAt (frame, 64.0 + radius * std::sin (angle),
                                                          64.0 - radius * std::cos (angle));
        }

        const auto at = [&] (int i) { return ring[static_cast<size_t> ((i % steps + steps) % steps)]; };
        const auto peak = static_cast<int> (std::max_element (ring.begin(), ring.end()) - ring.begin());
        const auto beside = 0.5f * (at (peak - 200) + at (peak + 200));
        const auto half = 0.5f * (at (peak) + beside);

        // Sub-step crossing between samples i (above half) and j (below).
        const auto crossing = [&] (int direction)
        {
            int i = peak;
            while (at (i + direction) >= half)
                i += direction;
            const auto fraction = (at (i) - half) / (at (i) - at (i + direction));
            return i + direction * static_cast<double> (fraction);
        };

        const auto centre = 0.5 * (crossing (-1) + crossing (1)) * step / degreesPerRadian;
        sumSin += std::sin (centre);
        sumCos += std::cos (centre);
    }

    return std::atan2 (sumSin, sumCos) * degreesPerRadian;
}

// Largest difference of one channel between two images of the same size, with where it is.
struct Difference
{
    int largest = 0;
    juce::Point<int> at;
};

Difference compareImages (const juce::Image& a, const juce::Image& b)
{
    const Pixels pixelsA (a), pixelsB (b);
    Difference difference;

    for (int y = 0; y < a.getHeight(); ++y)
    {
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = pixelsA (x, y), q = pixelsB (x, y);
            const auto d = std::max ({ std::abs (p.getAlpha() - q.getAlpha()), std::abs (p.getRed() - q.getRed()),
                                       std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });

            if (d > difference.largest)
                difference = { d, { x, y } };
        }
    }

    return difference;
}

// Parts of each image worth re-rendering: knob frames, the bezel's corners and edges, whole faces,
// and panel areas with every kind of detail (chassis, plate edges, seam, screws, wells, pocket).
std::vector<juce::Rectangle<int>> sampleRegions (const artgen::ArtworkEntry& entry, size_t entryIndex)
{
    if (entry.width == 128)
    {
        // Two frames per strip, different ones for each strip, the two ends among them.
        const auto first = static_cast<int> (entryIndex) * 37;
        const auto second = 149 - static_cast<int> (entryIndex) * 25;
        return { { 0, first * 128, 128, 128 }, { 0, second * 128, 128, 128 } };
    }

    if (entry.width == 750)
        return {
            { 0, 0, 130, 110 }, { 620, 390, 130, 110 }, { 300, 0, 150, 80 }, { 0, 200, 80, 100 }, { 640, 40, 110, 60 }
        };

    if (entry.width == 3048)
    {
        // Design y of the plate with the section wells: the lower plate, or the only one.
        const auto wellPlateTop = entry.height == 1360 ? 374 : 98;
        return {
            { 60, 170, 160, 100 },                     // chassis, plate corner, screw
            { 2880, 170, 168, 130 },                   // right plate edge and screw
            { 270, 196, 140, 70 },                     // display pocket corner or well edge
            { 1400, 500, 140, 80 },                    // brushed plate or well floor
            { 480, (wellPlateTop + 12) * 2, 140, 60 }, // well corners and the web between them
            { 1000, 730, 120, 40 },                    // seam between the plates, or below the plate
            { 60, entry.height - 200, 240, 200 },      // bottom plate corner, chassis below
        };
    }

    return { { 0, 0, entry.width, entry.height } };
}
} // namespace

TEST (Artwork, EveryImageIsCommittedAtItsSize)
{
    const auto& catalogue = artgen::getArtworkCatalogue();
    ASSERT_EQ (catalogue.size(), committedImages.size());

    for (size_t i = 0; i < committedImages.size(); ++i)
    {
        const auto& facts = committedImages[i];
        SCOPED_TRACE (facts.fileName);
        const auto& image = committed (facts.fileName);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), facts.width);
        EXPECT_EQ (image.getHeight(), facts.height);
        EXPECT_EQ (catalogue[i].fileName, facts.fileName);
        EXPECT_EQ (catalogue[i].width, facts.width);
        EXPECT_EQ (catalogue[i].height, facts.height);
    }
}

TEST (Artwork, RenderingAgainGivesTheCommittedPixels)
{
    const auto& catalogue = artgen::getArtworkCatalogue();

    for (size_t index = 0; index < catalogue.size(); ++index)
    {
        const auto& entry = catalogue[index];
        const auto& image = committed (entry.fileName);
        ASSERT_TRUE (image.isValid()) << entry.fileName;

        for (auto region : sampleRegions (entry, index))
        {
            SCOPED_TRACE (entry.fileName + " " + region.toString());
            const auto rendered = entry.renderRegion (region);
            ASSERT_EQ (rendered.getBounds(), region.withZeroOrigin());
            const auto difference = compareImages (rendered, image.getClippedImage (region));
            EXPECT_LE (difference.largest, 2) << "at " << (difference.at + region.getPosition()).toString();
        }
    }
}

TEST (Artwork, KnobFramesAreDiscsOnClearGround)
{
    for (auto fileName : knobStrips)
    {
        const auto& strip = committed (fileName);

        for (int frame = 0; frame < 150; ++frame)
        {
            SCOPED_TRACE (juce::String (fileName) + " frame " + juce::String (frame));
            const Pixels image (knobFrame (strip, frame));

            for (auto corner : { juce::Point<int> (0, 0), { 118, 0 }, { 0, 118 }, { 118, 118 } })
                for (int y = 0; y < 10; ++y)
                    for (int x = 0; x < 10; ++x)
                        ASSERT_EQ (image (corner.x + x, corner.y + y).getAlpha(), 0);
        }

        for (int frame : { 0, 74, 149 })
        {
            SCOPED_TRACE (juce::String (fileName) + " frame " + juce::String (frame));
            const Pixels image (knobFrame (strip, frame));

            for (int y = 0; y < 128; ++y)
            {
                for (int x = 0; x < 128; ++x)
                {
                    const auto radius = std::hypot (x + 0.5 - 64.0, y + 0.5 - 64.0);
                    const auto alpha = image (x, y).getAlpha();

                    if (radius < 48.5)
                    {
                        ASSERT_EQ (alpha, 255) << x << ", " << y;
                    }
                    else if (radius > 51.0)
                    {
                        ASSERT_EQ (alpha, 0) << x << ", " << y;
                    }
                }
            }
        }
    }
}

TEST (Artwork, KnobPointersPointWhereTheFrameIndexSays)
{
    for (auto fileName : knobStrips)
    {
        for (int frame : { 0, 37, 74, 111, 149 })
        {
            SCOPED_TRACE (juce::String (fileName) + " frame " + juce::String (frame));
            const auto expected = -135.0 + 270.0 * frame / 149.0;
            EXPECT_NEAR (measurePointerDegrees (knobFrame (committed (fileName), frame)), expected, 3.0);
        }
    }
}

TEST (Artwork, BezelIsClearOverTheWindowAndSolidAroundIt)
{
    const Pixels bezel (committed ("vu_bezel_real.png"));

    // Every pixel lying wholly inside (58.5, 58.5)-(691.5, 441.5), on a grid that includes the
    // outermost ones.
    for (int y = 59; y <= 440; y += (y < 435 ? 7 : 1))
        for (int x = 59; x <= 690; x += (x < 685 ? 7 : 1))
            ASSERT_EQ (bezel (x, y).getAlpha(), 0) << x << ", " << y;

    // The frame between the outer edge and the window, away from the rounded outer corners.
    for (int x = 40; x <= 710; x += 10)
        for (int y : { 8, 29, 50, 450, 471, 492 })
            ASSERT_EQ (bezel (x, y).getAlpha(), 255) << x << ", " << y;

    for (int y = 45; y <= 455; y += 10)
        for (int x : { 6, 29, 52, 698, 721, 744 })
            ASSERT_EQ (bezel (x, y).getAlpha(), 255) << x << ", " << y;
}

TEST (Artwork, FacesAreOpaqueAndUnlitOnesDarker)
{
    for (auto fileName : vuFaces)
    {
        SCOPED_TRACE (fileName);
        const Pixels face (committed (fileName));

        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x)
                ASSERT_EQ (face (x, y).getAlpha(), 255) << x << ", " << y;
    }

    for (auto [on, off] : { std::pair ("vu_face_real_mono_on.png", "vu_face_real_mono_off.png"),
                            std::pair ("vu_face_real_st_on.png", "vu_face_real_st_off.png") })
    {
        SCOPED_TRACE (on);
        const Pixels lit (committed (on));
        const Pixels unlit (committed (off));
        const juce::Rectangle<int> whole (0, 0, lit.width(), lit.height());
        EXPECT_GT (meanBrightness (lit, whole), 0.6f);
        EXPECT_LT (meanBrightness (unlit, whole), 0.75f * meanBrightness (lit, whole));

        // Dimmed, not redrawn: the print lies in the same places.
        const auto paperLit = meanBrightness (lit, { 250, 200, 20, 20 });
        const auto paperUnlit = meanBrightness (unlit, { 250, 200, 20, 20 });
        for (int x = 0; x < lit.width(); x += 3)
        {
            const auto y = 80;
            const auto printedLit = brightness (lit (x, y)) < 0.6f * paperLit;
            const auto printedUnlit = brightness (unlit (x, y)) < 0.6f * paperUnlit;
            EXPECT_EQ (printedLit, printedUnlit) << x;
        }
    }
}

TEST (Artwork, FaceMarksSitAtTheirAnglesRedAboveZero)
{
    struct Mark
    {
        int db;
        double degrees;
    };

    constexpr std::array<Mark, 12> marks { { { -20, -52.0 },
                                             { -10, -34.9 },
                                             { -7, -24.5 },
                                             { -5, -15.4 },
                                             { -4, -9.9 },
                                             { -3, -3.8 },
                                             { -2, 3.0 },
                                             { -1, 10.7 },
                                             { 0, 19.3 },
                                             { 1, 29.0 },
                                             { 2, 39.8 },
                                             { 3, 52.0 } } };

    for (auto fileName : { "vu_face_real_mono_on.png", "vu_face_real_st_on.png" })
    {
        SCOPED_TRACE (fileName);
        const Pixels face (committed (fileName));
        const juce::Point<double> pivot (313.0, 1.22 * face.height());
        const auto at = [&] (double degrees, double radius)
        {
            const auto a = degrees / degreesPerRadian;
            return pivot + juce::Point<double> (std::sin (a), -std::cos (a)) * radius;
        };
        const auto paper = meanBrightness (face, { 250, 200, 20, 20 });

        // Just outside the printed arc (the needle's tip reaches about 297 px), only the long
        // ticks of the marks are printed: the darkest point near each listed angle is its tick.
        constexpr double tickRadius = 316.0;

        for (const auto& mark : marks)
        {
            SCOPED_TRACE (mark.db);
            double darkestAngle = 0.0;
            float darkest = 2.0f;

            for (double d = -2.0; d <= 2.0; d += 0.05)
            {
                const auto p = at (mark.degrees + d, tickRadius);
                const auto b = brightnessAt (face, p.x, p.y);

                if (b < darkest)
                {
                    darkest = b;
                    darkestAngle = mark.degrees + d;
                }
            }

            EXPECT_LT (darkest, 0.6f * paper);
            EXPECT_NEAR (darkestAngle, mark.degrees, 0.5);

            const auto tick = at (mark.degrees, tickRadius);
            const auto colour = face (juce::roundToInt (tick.x - 0.5), juce::roundToInt (tick.y - 0.5));
            const auto red = colour.getRed() - colour.getGreen() > 60;
            EXPECT_EQ (red, mark.db > 0);
        }

        // The red zone runs from 0 to +3 along the arc; the rest of the arc is dark print.
        for (double degrees = -50.0; degrees <= 50.0; degrees += 1.0)
        {
            const auto p = at (degrees, 299.0);
            const auto colour = face (juce::roundToInt (p.x - 0.5), juce::roundToInt (p.y - 0.5));
            const auto red = colour.getRed() - colour.getGreen() > 60;
            EXPECT_EQ (red, degrees > 19.3 + 0.5) << degrees;
            EXPECT_LT (brightness (colour), 0.75f * paper) << degrees;
        }
    }
}

namespace
{
// The shapes' coverage in a face-sized mask (0 where nothing is printed).
juce::Image maskOf (const std::vector<const artgen::VuPrintedShape*>& shapes, juce::Point<int> size)
{
    juce::Image mask (juce::Image::ARGB, size.x, size.y, true, juce::SoftwareImageType());
    juce::Graphics g (mask);
    g.setColour (juce::Colours::white);

    for (auto* shape : shapes)
        g.fillPath (shape->outline);

    return mask;
}
} // namespace

TEST (Artwork, FaceNumeralsStandOnTheirMarksClearOfEveryOtherPrint)
{
    // Two pixels between ink and ink: the numerals keep three from the lines, and each side's
    // anti-aliased edge takes up to one.
    constexpr int clearance = 2;

    for (const auto layout : { artgen::VuFaceLayout::mono, artgen::VuFaceLayout::stereo })
    {
        const auto size = artgen::vuFaceSize (layout);
        const auto pivot = artgen::vuPivot (layout);
        const auto print = artgen::makeVuScalePrint (layout);
        ASSERT_EQ (print.numerals.size(), artgen::vuMarksDb.size());

        for (size_t i = 0; i < print.numerals.size(); ++i)
        {
            const auto db = artgen::vuMarksDb[i];
            SCOPED_TRACE (juce::String (size.y) + " high face, numeral of " + juce::String (db));
            const auto& numeral = print.numerals[i];
            const auto bounds = numeral.outline.getBounds();

            // On its mark's angle, and wholly on the face.
            const auto direction = bounds.getCentre() - pivot;
            EXPECT_NEAR (std::atan2 (direction.x, -direction.y), artgen::vuAngleForDb (db),
                         juce::degreesToRadians (1.0f));
            EXPECT_TRUE (
                juce::Rectangle<float> (2.0f, 2.0f, (float) size.x - 4.0f, (float) size.y - 4.0f).contains (bounds))
                << bounds.toString();

            std::vector<const artgen::VuPrintedShape*> others;
            for (const auto* group : { &print.lines, &print.numerals, &print.signs })
                for (const auto& shape : *group)
                    if (&shape != &numeral)
                        others.push_back (&shape);

            const Pixels ownInk (maskOf ({ &numeral }, size));
            const Pixels otherInk (maskOf (others, size));
            int touching = 0;

            for (int y = 0; y < size.y; ++y)
                for (int x = 0; x < size.x; ++x)
                    if (ownInk (x, y).getAlpha() > 0)
                        for (int dy = -clearance; dy <= clearance; ++dy)
                            for (int dx = -clearance; dx <= clearance; ++dx)
                                if (dx * dx + dy * dy <= clearance * clearance && x + dx >= 0 && y + dy >= 0
                                    && x + dx < size.x && y + dy < size.y && otherInk (x + dx, y + dy).getAlpha() > 0)
                                    ++touching;

            EXPECT_EQ (touching, 0);
        }
    }
}

TEST (Artwork, FaceCornersStayClearForRuntimeTexts)
{
    // The source text goes top left and the channel text bottom left, at 4 face pixels per
    // design pixel; nothing printed may be there, so the card shows no sharp edges.
    for (auto fileName : vuFaces)
    {
        const Pixels face (committed (fileName));

        for (auto area :
             { juce::Rectangle<int> (20, 20, 90, 48), juce::Rectangle<int> (20, face.height() - 85, 110, 65) })
        {
            SCOPED_TRACE (juce::String (fileName) + " " + area.toString());

            for (int y = area.getY(); y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight() - 1; ++x)
                    ASSERT_LT (std::abs (brightness (face (x, y)) - brightness (face (x + 1, y))), 0.05f)
                        << x << ", " << y;
        }
    }
}

TEST (Artwork, PanelPlatesSitUnderThePageSections)
{
    // Plates (design px) at (48, 98, 1428, 276) and, in the full layout, (48, 374, 1428, 276);
    // the images hold two pixels per design pixel. The plates are brighter than the chassis that
    // shows around them and in the narrow seam between them.
    struct Layout
    {
        const char* fileName;
        std::vector<int> plateTops;
    };

    for (const auto& layout : { Layout { "panel_bg.png", { 98, 374 } }, Layout { "panel_bg_compact.png", { 98 } } })
    {
        SCOPED_TRACE (layout.fileName);
        const Pixels panel (committed (layout.fileName));
        const auto patch = [&] (int designX, int designY) {
            return meanBrightness (panel, { designX * 2, designY * 2, 8, 8 });
        };

        for (auto top : layout.plateTops)
        {
            SCOPED_TRACE (top);
            const auto middle = top + 138;
            EXPECT_GT (patch (60, middle), 1.3f * patch (40, middle));
            EXPECT_GT (patch (1460, middle), 1.3f * patch (1480, middle));
        }

        const auto top = layout.plateTops.front(), bottom = layout.plateTops.back() + 276;
        EXPECT_GT (patch (700, top + 4), 1.3f * patch (700, top - 10));
        EXPECT_GT (patch (700, bottom - 12), 1.3f * patch (700, bottom + 10));

        if (layout.plateTops.size() == 2)
        {
            const auto seam = meanBrightness (panel, { 2000, 374 * 2 - 2, 200, 4 });
            EXPECT_LT (seam, 0.75f * meanBrightness (panel, { 2000, 374 * 2 - 40, 200, 20 }));
            EXPECT_LT (seam, 0.75f * meanBrightness (panel, { 2000, 374 * 2 + 20, 200, 20 }));
        }
    }
}
