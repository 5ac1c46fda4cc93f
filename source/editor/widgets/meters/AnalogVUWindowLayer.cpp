/*
 * Paints one meter's window as a layer: a cached face image, then the live needle and its shadow,
 * then a cached bezel image on top, so the needle shows between face and bezel. paint gathers a
 * Frame describing the meter and window in the owner's coordinates and the device pixel grid. It
 * rebuilds both cached images only when their pixel size, renderer kind, scale or sub-pixel offset
 * changes, and copies them onto device pixels without resampling. The needle shadow is a blurred
 * band computed once into an image kept on the owner, and re-rendered when the scale or length
 * changes. needleArea reports what a needle move must repaint, using the same shadow placement as
 * paintNeedleShadow.
 */
#include "editor/widgets/meters/AnalogVU.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/LayerCache.h"

#include <algorithm>
#include <cmath>

namespace
{
const juce::Colour needleColour { 0xffb03030 };
const juce::Colour litTextColour { 0xff564b2a };
const juce::Colour unlitTextColour { 0xff4b4225 };

// The needle tapers from 2.4 px wide at the pivot to 1.3 px at the tip.
constexpr float needleBaseHalfWidth = 1.2f;
constexpr float needleTipHalfWidth = 0.65f;

// The needle's shadow: a blurred band along the needle, 1.4879 times its length, as a lamp above
// the face would throw it. The blur widens from the pivot end to the tip end, and the band fades
// out towards the tip.
constexpr float shadowGrowth = 1.4879f;
constexpr float shadowHalfThickness = 1.4879f;
constexpr float shadowBlurAtPivot = 3.5592f;
constexpr float shadowBlurGrowth = 2.5644f; // added over the length: 6.1236 at the tip end
// Three times the widest blur, plus one pixel, so the Gaussian tails fit inside the image: 3 *
// 6.1236 + 1 = 19.37.
constexpr float shadowPad = 3.0f * 6.1236f + 1.0f;
// The band is centred across its thickness, so the vertical pad also covers the half thickness.
constexpr float shadowPadY = shadowPad + shadowHalfThickness;
constexpr float shadowFadeStart = 7.5942f;
constexpr float shadowFadeLength = 74.2959f;
constexpr float shadowFadeScale = 0.49315f;
constexpr float shadowOffsetX = -0.0065f;
constexpr float shadowOffsetY = -31.3578f;

// One shadow band in black with alpha, at `scale` device pixels per logical pixel. u runs along the
// band from the pivot, v across it.
juce::Image renderNeedleShadow (float shadowLength, float needleLength, float scale)
{
    // The image covers the band plus a pad at each end, in device pixels, and is never smaller
    // than 4. For example, a length of 100 at scale 2 gives ceil((38.74 + 100) * 2) = 278.
    const auto width = std::max (4, static_cast<int> (std::ceil ((2.0f * shadowPad + shadowLength) * scale)));
    const auto height = std::max (4, static_cast<int> (std::ceil (2.0f * shadowPadY * scale)));

    // A cleared ARGB software image, so its pixels can be written directly through BitmapData.
    juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

    for (int i = 0; i < width; ++i)
    {
        // Maps the pixel centre back to logical units, with u = 0 at the pivot end of the band.
        const auto u = (static_cast<float> (i) + 0.5f) / scale - shadowPad;
        const auto t = std::clamp (u / shadowLength, 0.0f, 1.0f);
        // The blur sigma grows linearly from 3.5592 at the pivot to 6.1236 at the tip. The 0.05
        // floor keeps q above zero for the divisions below.
        const auto q = std::max (shadowBlurGrowth * t + shadowBlurAtPivot, 0.05f) * 1.4142135f; // sigma * sqrt 2
        const auto fadeAngle = juce::MathConstants<float>::pi
                               * std::clamp ((t * needleLength + shadowFadeStart) / shadowFadeLength, 0.0f, 1.0f);
        // The fade follows a raised cosine along the needle. At t = 0, the angle is pi * 0.102, so
        // fade is about (0.949 + 1) * 0.493 = 0.96. Once t * needleLength + 7.59 reaches 74.3, the
        // cosine is -1 and the fade is 0.
        const auto fade = std::min (1.0f, (std::cos (fadeAngle) + 1.0f) * shadowFadeScale);
        // A box from 0 to shadowLength, blurred by a Gaussian: about 1 well inside the band and
        // 0.5 at each end.
        const auto along = (std::erf (u / q) - std::erf ((u - shadowLength) / q)) * 0.5f;

        for (int j = 0; j < height; ++j)
        {
            const auto v = (static_cast<float> (j) + 0.5f) / scale - shadowPadY;
            // The same box blur across a band 2 * shadowHalfThickness wide, centred on v = 0.
            const auto across = (std::erf ((v + shadowHalfThickness) / q) - std::erf ((v - shadowHalfThickness) / q))
                                * 0.5f;
            // The product becomes an 8-bit alpha, rounded and clamped to 0..255.
            const auto alpha = std::clamp (static_cast<long> (std::lround (fade * 255.0f * across * along)), 0L, 255L);
            pixels.setPixelColour (i, j, juce::Colour::fromRGBA (0, 0, 0, static_cast<juce::uint8> (alpha)));
        }
    }

    return image;
}
} // namespace

// Where this layer's meter lies, in the owner's coordinates, and the device scale of this paint.
struct AnalogVU::WindowLayer::Frame
{
    juce::Rectangle<float> meter;
    juce::Rectangle<float> window;
    // Subtracts the layer's position, turning owner coordinates into layer-local ones.
    juce::AffineTransform ownerToLayer;
    float scale = 1.0f;
    juce::Point<float> fraction; // where the layer's origin falls inside a device pixel
    // Pixel size of the cached images, including the sub-pixel offset.
    int pixelWidth = 1, pixelHeight = 1;
    // True under the software renderer. It selects software or native images for the caches and
    // the shadow.
    bool software = false;
};

AnalogVU::WindowLayer::WindowLayer (AnalogVU& vu, int meterIndex) : owner (&vu), index (meterIndex) {}

AnalogVU::WindowLayer::~WindowLayer() = default;

void AnalogVU::WindowLayer::releaseCachedImages()
{
    // An empty image fails isValid, so the next paint rebuilds both layers.
    faceLayer = {};
    bezelLayer = {};
}

juce::Rectangle<int> AnalogVU::WindowLayer::needleArea (float angle) const
{
    const auto window = getWindowBounds (owner->getMeterBounds (index));
    const auto geometry = VuNeedleGeometry::forFace (window);
    const auto pivot = geometry.pivot;
    // The rectangle spanned by the pivot and the tip, widened by the needle's base half-width.
    auto area =
        juce::Rectangle<float> (pivot, geometry.pointAt (angle, geometry.length)).expanded (needleBaseHalfWidth);

    if (owner->lit)
    {
        // The shadow band as paintNeedleShadow places it, pads included.
        const auto centreY = window.getCentreY();
        const auto band = juce::Rectangle<float> (2.0f * shadowPad + shadowGrowth * geometry.length, 2.0f * shadowPadY);
        // The same placement as paintNeedleShadow, without its 1/scale factor, because the band
        // here is measured in logical units.
        const auto placement = juce::AffineTransform::translation (-shadowPad, -shadowPadY)
                                   .rotated (std::atan2 (-std::cos (angle), std::sin (angle)))
                                   .translated (pivot.x + shadowOffsetX,
                                                centreY + (pivot.y - centreY) * shadowGrowth + shadowOffsetY);
        area = area.getUnion (band.transformedBy (placement));
    }

    // The needle and its shadow are clipped to the window; 2 px more for the resampled edges.
    return area.getIntersection (window.getSmallestIntegerContainer().toFloat())
        .translated (static_cast<float> (-getX()), static_cast<float> (-getY()))
        .getSmallestIntegerContainer()
        .expanded (2)
        .getIntersection (getLocalBounds());
}

void AnalogVU::WindowLayer::paint (juce::Graphics& g)
{
    // The renderer's context, used for the device scale and to tell a software renderer from
    // another kind.
    auto& context = g.getInternalContext();

    Frame frame;
    frame.meter = owner->getMeterBounds (index);
    frame.window = getWindowBounds (frame.meter);
    frame.ownerToLayer = juce::AffineTransform::translation (static_cast<float> (-getX()),
                                                             static_cast<float> (-getY()));
    // The scale is never below 1, so device images are never smaller than the layer.
    frame.scale = std::max (1.0f, context.getPhysicalPixelScaleFactor());

    // At a scale such as 150 % the layer may start inside a device pixel: the images are made
    // with that offset, so that they are copied onto whole device pixels without resampling.
    const auto placement = DevicePlacement::of (g, *this);
    // The offset is used only when DevicePlacement reports the same scale. Otherwise the images
    // are built as if aligned, with no offset.
    frame.fraction = placement.scale == frame.scale ? placement.fraction : juce::Point<float>();
    // For example, a width of 101 at scale 1.5 with a fraction of 0.5 gives ceil(151.5 + 0.5) =
    // 152 pixels.
    frame.pixelWidth = std::max (
        1, static_cast<int> (std::ceil (static_cast<float> (getWidth()) * frame.scale + frame.fraction.x)));
    frame.pixelHeight = std::max (
        1, static_cast<int> (std::ceil (static_cast<float> (getHeight()) * frame.scale + frame.fraction.y)));
    frame.software = dynamic_cast<juce::LowLevelGraphicsSoftwareRenderer*> (&context) != nullptr;

    // Any change in pixel size, renderer kind, scale or offset forces a rebuild. Otherwise both
    // images are reused as they are.
    const auto cacheFits = faceLayer.isValid() && faceLayer.getWidth() == frame.pixelWidth
                           && faceLayer.getHeight() == frame.pixelHeight && layerSoftware == frame.software
                           && layerScale == frame.scale && layerFraction == frame.fraction;

    if (! cacheFits)
        rebuildCachedImages (frame);

    // The inverse of the device mapping used when the images were built: remove the offset, then
    // divide by the scale. At 1.5 with a 0.5 offset, pixel 152 maps to (152 - 0.5) / 1.5 = 101.
    const auto toLogical = juce::AffineTransform::translation (-frame.fraction).scaled (1.0f / frame.scale);

    // The cached images hold device pixels: copy them without resampling.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (faceLayer, toLogical);

    {
        juce::Graphics::ScopedSaveState state (g);
        // The needle is painted in owner coordinates, moved into the layer and clipped to the
        // window.
        g.addTransform (frame.ownerToLayer);
        g.reduceClipRegion (frame.window.getSmallestIntegerContainer());
        paintNeedle (g, frame);
    }

    // Set again so the bezel is copied with the same low quality as the face.
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (bezelLayer, toLogical);
}

void AnalogVU::WindowLayer::rebuildCachedImages (const Frame& frame)
{
    // Cached images match the renderer's kind: software images for the software renderer, native
    // images otherwise.
    const auto makeImage = [&frame]
    {
        if (frame.software)
            return juce::Image (juce::Image::ARGB, frame.pixelWidth, frame.pixelHeight, true,
                                juce::SoftwareImageType());

        return juce::Image (juce::Image::ARGB, frame.pixelWidth, frame.pixelHeight, true, juce::NativeImageType());
    };

    faceLayer = makeImage();
    bezelLayer = makeImage();
    layerSoftware = frame.software;
    layerScale = frame.scale;
    layerFraction = frame.fraction;

    // Owner to layer, then layer to device pixels, then shifted by the sub-pixel offset.
    const auto ownerToPixels = frame.ownerToLayer.scaled (frame.scale).translated (frame.fraction);
    const auto& vu = *owner;
    // Picks one of the owner's four face images by its stereo and lit flags.
    const auto& face = vu.stereo ? (vu.lit ? vu.faceStereoOn : vu.faceStereoOff)
                                 : (vu.lit ? vu.faceMonoOn : vu.faceMonoOff);

    {
        juce::Graphics g (faceLayer);
        // Black first, so any part of the layer not covered by the face image is opaque.
        g.fillAll (juce::Colours::black);
        g.addTransform (ownerToPixels);
        g.drawImage (face, frame.window, juce::RectanglePlacement::stretchToFit);
        // The texts are baked into the cached face, so a changed source text appears only after
        // the cache is rebuilt.
        paintFaceTexts (g, frame.window);
    }

    {
        // Transparent where the bezel's window is, so the needle shows between face and bezel.
        juce::Graphics g (bezelLayer);
        g.addTransform (ownerToPixels);
        // The bezel covers the whole meter, not just the window.
        g.drawImage (vu.bezel, frame.meter, juce::RectanglePlacement::stretchToFit);
    }
}

void AnalogVU::WindowLayer::paintFaceTexts (juce::Graphics& g, juce::Rectangle<float> window) const
{
    const auto& vu = *owner;
    const auto wx = window.getX(), wy = window.getY(), ww = window.getWidth(), wh = window.getHeight();
    const auto textWidth = std::max (ww - 12.0f, 0.0f);
    // In stereo, meter 0 reads "L" and any other index reads "R". In mono it reads "VU".
    const auto channelText = vu.stereo ? juce::String (index == 0 ? "L" : "R") : juce::String ("VU");

    // The text colour follows the owner's lit state.
    g.setColour (vu.lit ? litTextColour : unlitTextColour);
    g.setFont (makeFont (std::min (0.18f * wh, 9.0f), true));
    g.drawText (vu.getSourceText(), juce::Rectangle<float> (wx + 6.0f, wy + 6.0f, textWidth, 12.0f),
                juce::Justification::topLeft, true);
    // Same box positions as the label line in paintVectorFace.
    g.drawText (channelText, juce::Rectangle<float> (wx + 6.0f, wy + wh - 0.08f * wh - 13.0f, textWidth, 12.0f),
                juce::Justification::bottomLeft, true);
}

void AnalogVU::WindowLayer::paintNeedle (juce::Graphics& g, const Frame& frame)
{
    const auto geometry = VuNeedleGeometry::forFace (frame.window);
    const auto angle = owner->getShownAngle (index);

    // The shadow is drawn first, so the needle lies over it.
    if (owner->lit)
        paintNeedleShadow (g, frame, geometry, angle);

    const auto pivot = geometry.pivot;
    const auto tip = geometry.pointAt (angle, geometry.length);
    const auto along = tip - pivot;
    // A unit normal to the needle. The 0.001 floor avoids dividing by zero when the tip coincides
    // with the pivot.
    const auto normal = juce::Point<float> (-along.y, along.x) / std::max (along.getDistanceFromOrigin(), 0.001f);

    juce::Path needle;
    // A quadrilateral: the base and tip edges are offset along the normal by their half-widths.
    needle.startNewSubPath (pivot + normal * needleBaseHalfWidth);
    needle.lineTo (tip + normal * needleTipHalfWidth);
    needle.lineTo (tip - normal * needleTipHalfWidth);
    needle.lineTo (pivot - normal * needleBaseHalfWidth);
    needle.closeSubPath();

    g.setColour (needleColour);
    g.fillPath (needle);
}

void AnalogVU::WindowLayer::paintNeedleShadow (juce::Graphics& g, const Frame& frame, const VuNeedleGeometry& geometry,
                                               float angle)
{
    auto& vu = *owner;
    // The device scale is read again with the same floor of 1, so it matches the scale the shadow
    // is rendered at.
    const auto scale = std::max (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto neededLength = shadowGrowth * geometry.length;

    // Re-rendered when there is no shadow yet, when the scale moved by more than 0.01, or when the
    // needed length changed. Clearing the native copy makes it follow the new render.
    if (vu.shadow.isNull() || std::abs (vu.shadowScale - scale) > 0.01f || vu.shadowLength != neededLength)
    {
        vu.shadow = renderNeedleShadow (neededLength, geometry.length, scale);
        vu.shadowScale = scale;
        vu.shadowLength = neededLength;
        vu.shadowNative = {};
    }

    // The native copy is converted once per render, and only when painting to a non-software
    // renderer.
    if (! frame.software && vu.shadowNative.isNull())
        vu.shadowNative = juce::NativeImageType().convert (vu.shadow);

    const auto centreY = frame.window.getCentreY();
    const auto pivot = geometry.pivot;
    // Device pixels are scaled back to logical units. The pads are shifted so the band's pivot end
    // sits at the origin, and the band is turned to the needle's direction. It is then moved to
    // the pivot's x, and to the pivot's y pushed away from the window's centre by shadowGrowth,
    // plus the fixed offsets.
    const auto placement = juce::AffineTransform::scale (1.0f / scale)
                               .translated (-shadowPad, -shadowPadY)
                               .rotated (std::atan2 (-std::cos (angle), std::sin (angle)))
                               .translated (pivot.x + shadowOffsetX,
                                            centreY + (pivot.y - centreY) * shadowGrowth + shadowOffsetY);

    juce::Graphics::ScopedSaveState state (g);
    // High quality, because the shadow image is rotated and scaled on every paint.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImageTransformed (frame.software ? vu.shadow : vu.shadowNative, placement);
}
