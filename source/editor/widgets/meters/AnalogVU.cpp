/*
 * Drives the needle meter. The setters store the calibration, layout, source and lighting, and
 * drop cached layer images where the look changes. setTargets and stepNeedles move each needle 30
 * % toward its target per tick and snap it once it has settled. repaintChangedLayers packs each
 * shown meter's look and needle angle into a 64-bit key. It repaints a window layer only when its
 * key changed, and only the needle's old and new areas when just the angle moved. getMeterBounds
 * and getWindowBounds give the rectangles that layout, paint and the step test share. Without all
 * images, paint draws vector meters instead.
 */
#include "editor/widgets/meters/AnalogVU.h"

#include "editor/look/FilmstripCache.h"
#include "editor/look/VisibleStep.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// For example, a 30 dB reduction is clamped to 23 and drawn at the angle of -23 dB.
constexpr float gainReductionStopDb = 23.0f; // a gain reduction at or beyond this reads at the left stop

// Stereo meters share the height, 6 px apart.
constexpr float meterGap = 6.0f;

// The bezel's window: the share of the meter's width and height the frame takes on each side.
constexpr float windowInsetX = 0.078f;
constexpr float windowInsetY = 0.117f;

// The exact bit pattern of the angle goes into layer keys, so keys are equal only for identical
// angles; angleFromBits reverses it.
std::uint32_t floatBits (float value) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

// The needle angle a layer key holds in its lower 32 bits.
float angleFromBits (std::uint64_t key) noexcept
{
    const auto bits = static_cast<std::uint32_t> (key & 0xffffffffu);
    float angle = 0.0f;
    std::memcpy (&angle, &bits, sizeof (angle));
    return angle;
}
} // namespace

AnalogVU::Images AnalogVU::Images::fromCache()
{
    Images images;
    images.faceStereoOn = getCachedImage ("vu_face_real_st_on.png");
    images.faceStereoOff = getCachedImage ("vu_face_real_st_off.png");
    images.faceMonoOn = getCachedImage ("vu_face_real_mono_on.png");
    images.faceMonoOff = getCachedImage ("vu_face_real_mono_off.png");
    images.bezel = getCachedImage ("vu_bezel_real.png");
    return images;
}

bool AnalogVU::Images::areAllValid() const noexcept
{
    return faceStereoOn.isValid() && faceStereoOff.isValid() && faceMonoOn.isValid() && faceMonoOff.isValid()
           && bezel.isValid();
}

AnalogVU::AnalogVU() : AnalogVU (Images::fromCache()) {}

AnalogVU::AnalogVU (Images images)
    : faceStereoOff (images.faceStereoOff),
      faceStereoOn (images.faceStereoOn),
      faceMonoOff (images.faceMonoOff),
      faceMonoOn (images.faceMonoOn),
      bezel (images.bezel)
{
    // Without every image no layers are created: layers stay null, layoutLayers does nothing, and
    // repaintChangedLayers repaints the whole VU.
    imagesLoaded = images.areAllValid();

    if (! imagesLoaded)
        return;

    // Both layers exist even in mono; addChildComponent leaves them hidden until layoutLayers
    // shows them. Clicks pass through to the VU.
    for (int i = 0; i < 2; ++i)
    {
        auto& layer = layers[static_cast<size_t> (i)];
        layer = std::make_unique<WindowLayer> (*this, i);
        layer->setInterceptsMouseClicks (false, false);
        addChildComponent (*layer);
    }
}

AnalogVU::~AnalogVU() = default;

//==============================================================================
void AnalogVU::setReferenceDb (float db)
{
    // No repaint here: a new reference changes angleForValue, hence the key, so the next
    // repaintChangedLayers picks it up.
    referenceDb = db;
}

void AnalogVU::setStereo (bool shouldBeStereo)
{
    // Returning on an unchanged value avoids layoutLayers, which would release the layer images
    // and reset the keys.
    if (stereo == shouldBeStereo)
        return;

    stereo = shouldBeStereo;
    layoutLayers();
    repaint();
}

void AnalogVU::setSource (int newSource)
{
    if (source == newSource)
        return;

    source = newSource;
    invalidateLayers();
    repaint();
}

void AnalogVU::setLit (bool shouldBeLit)
{
    if (lit == shouldBeLit)
        return;

    // No VU repaint is needed: invalidateLayers repaints the layers, and the lit bit also changes
    // the layer keys.
    lit = shouldBeLit;
    invalidateLayers();
}

float AnalogVU::cleanTarget (float db) const noexcept
{
    // For example, -inf dBFS from silence becomes -60, and a NaN gain reduction becomes 0.
    if (std::isfinite (db))
        return db;

    return source == gainReduction ? 0.0f : restingDb;
}

void AnalogVU::setTargets (float left, float right)
{
    targetDb = { cleanTarget (left), cleanTarget (right) };
}

void AnalogVU::stepNeedles()
{
    for (size_t c = 0; c < 2; ++c)
    {
        // For example, a needle at -60 with a target of -18 moves to -47.4, then -38.58, and so
        // on.
        needleDb[c] += (targetDb[c] - needleDb[c]) * needleApproach;

        // A needle that went non-finite (an infinite leap) starts again from its target.
        if (! std::isfinite (needleDb[c]))
            needleDb[c] = targetDb[c];
    }

    settleNeedle (needleDb[0], targetDb[0], settleCount[0]);
    settleNeedle (needleDb[1], targetDb[1], settleCount[1]);
}

void AnalogVU::settleNeedle (float& needle, float target, int& count) const
{
    const auto targetAngle = angleForValue (target);
    const auto needleAngle = angleForValue (needle);

    // Written as a negated less-than, so a NaN difference also counts as unsettled and restarts
    // the count.
    if (! (std::abs (targetAngle - needleAngle) < settleAngle))
    {
        count = 0;
        return;
    }

    // With settleTicks 2, the first close tick sets the count to 1, and the second sets it to 2
    // and snaps; the count then stays at 2.
    if (count < settleTicks)
        ++count;

    if (count >= settleTicks)
        needle = target;
}

std::uint64_t AnalogVU::makeLayerKey (int index) const noexcept
{
    constexpr std::uint64_t one = 1;
    const auto angle = angleForValue (needleDb[channelIndex (index)]);

    // Bits 35-36 hold the source, bit 34 stereo, bit 33 is always set, bit 32 lit, and bits 0-31
    // the angle. Bits 37-63 stay zero, so no key can equal noLayerKey.
    return (static_cast<std::uint64_t> (source & 3) << 35) | (stereo ? one << 34 : 0) | (one << 33) // needle shown
           | (lit ? one << 32 : 0) | floatBits (angle);
}

void AnalogVU::repaintChangedLayers()
{
    if (! imagesLoaded)
    {
        repaint();
        return;
    }

    // In mono only the first layer is checked.
    for (int i = 0; i < numShownMeters(); ++i)
    {
        auto* layer = layers[static_cast<size_t> (i)].get();

        if (layer == nullptr)
            continue;

        const auto key = makeLayerKey (i);
        const auto previous = layerKey[static_cast<size_t> (i)];

        if (key == previous)
            continue;

        // Only the needle moved (the key's upper half, source and faces, is the same): repaint
        // where it was and where it is, not the whole window; a step too small to see waits.
        const auto onlyTheNeedle = previous != noLayerKey && (previous >> 32) == (key >> 32);

        // A skipped step leaves the stored key unchanged, so later steps are measured from the
        // drawn angle and can add up to a visible one.
        if (onlyTheNeedle && ! isVisibleStep (i, angleFromBits (previous), angleFromBits (key)))
            continue;

        // The key is stored before the repaint, so getShownAngle already returns the angle this
        // repaint draws.
        layerKey[static_cast<size_t> (i)] = key;

        if (onlyTheNeedle)
            layer->repaint (
                layer->needleArea (angleFromBits (previous)).getUnion (layer->needleArea (angleFromBits (key))));
        else
            layer->repaint();
    }
}

bool AnalogVU::isVisibleStep (int index, float shownAngle, float newAngle) const
{
    // The tip moves by the needle's length per radian; a needle that came to rest on its target
    // is drawn exactly there.
    const auto c = channelIndex (index);
    // The tip length comes from this meter's window; VisibleStep decides, also given whether the
    // needle sits exactly on its target.
    const auto length = VuNeedleGeometry::forFace (getWindowBounds (getMeterBounds (index))).length;
    const auto step = VisibleStep::forComponent (layers[c].get(), length);
    return step.isTaken (shownAngle, newAngle, needleDb[c] == targetDb[c]);
}

float AnalogVU::getShownAngle (int index) const noexcept
{
    const auto key = layerKey[channelIndex (index)];
    // Before a layer's first keyed repaint (after layoutLayers), the current needle angle stands
    // in.
    return key != noLayerKey ? angleFromBits (key) : angleForValue (needleDb[channelIndex (index)]);
}

float AnalogVU::angleForValue (float value) const noexcept
{
    // For example, a 6 dB reduction reads at the angle of -6 dB; a level of -18 dBFS against the
    // default -18 reference reads at 0.
    if (source == gainReduction)
        return needleAngleForDb (-std::clamp (value, 0.0f, gainReductionStopDb));

    return needleAngleForDb (value - referenceDb);
}

juce::String AnalogVU::getSourceText() const
{
    if (source == outputLevel)
        return "OUT";

    // Any source other than outputLevel and gainReduction prints "IN".
    return source == gainReduction ? "GR" : "IN";
}

//==============================================================================
juce::Rectangle<float> AnalogVU::getMeterBounds (int index) const noexcept
{
    // A 1 px margin is left on every side.
    const auto w = static_cast<float> (std::max (getWidth() - 2, 0));
    const auto h = static_cast<float> (std::max (getHeight() - 2, 0));

    if (! stereo)
        return { 1.0f, 1.0f, w, h };

    // Below 8 px there is no room for the gap: the meters shrink to nothing rather than turn inside out.
    const auto top = std::max (0.0f, std::min (h, (h - meterGap) * 0.5f));
    const auto gap = std::min (h - top, meterGap);

    if (index == 1)
        return { 1.0f, 1.0f + top + gap, w, h - top - gap };

    return { 1.0f, 1.0f, w, top };
}

juce::Rectangle<float> AnalogVU::getWindowBounds (juce::Rectangle<float> meter) noexcept
{
    const auto ix = windowInsetX * meter.getWidth();
    const auto iy = windowInsetY * meter.getHeight();
    // For example, a 200 px wide meter loses 15.6 px on each side.
    return { meter.getX() + ix, meter.getY() + iy, std::max (meter.getWidth() - 2.0f * ix, 0.0f),
             std::max (meter.getHeight() - 2.0f * iy, 0.0f) };
}

void AnalogVU::resized()
{
    layoutLayers();
}

void AnalogVU::layoutLayers()
{
    if (! imagesLoaded)
        return;

    // The meter rectangles may have moved, so the bezels drawn round them are drawn again.
    bezelsLayer.invalidate();

    for (int i = 0; i < 2; ++i)
    {
        auto& layer = *layers[static_cast<size_t> (i)];
        // Bounds are rounded outward to whole pixels; the second layer shows only in stereo.
        layer.setBounds (getWindowBounds (getMeterBounds (i)).getSmallestIntegerContainer());
        layer.setVisible (i == 0 || stereo);
        layer.releaseCachedImages();
    }

    // Resetting the keys makes the next repaintChangedLayers repaint each layer whole, since a
    // needle-only repaint needs a previous key.
    layerKey = { noLayerKey, noLayerKey };
}

void AnalogVU::invalidateLayers()
{
    for (auto& layer : layers)
    {
        // The layers are null when images are missing, so this then does nothing.
        if (layer != nullptr)
        {
            layer->releaseCachedImages();
            layer->repaint();
        }
    }
}

juce::Array<juce::Component*> AnalogVU::getVisibleLayers() const
{
    juce::Array<juce::Component*> visible;

    for (const auto& layer : layers)
        if (layer != nullptr && layer->isVisible())
            visible.add (layer.get());

    return visible;
}

//==============================================================================
void AnalogVU::paint (juce::Graphics& g)
{
    if (imagesLoaded)
    {
        // The whole paint is skipped when the area to repaint lies under the visible layers.
        if (isPaintCoveredByLayers (g, *this, getVisibleLayers()))
            return;

        // Only the bezels: faces, needles and the bezel over the windows come from the layers.
        bezelsLayer.draw (g, *this, getLocalBounds(),
                          [this] (juce::Graphics& layer)
                          {
            // A bezel is drawn over each shown meter, stretched to the meter rectangle.
            for (int i = 0; i < numShownMeters(); ++i)
                layer.drawImage (bezel, getMeterBounds (i), juce::RectanglePlacement::stretchToFit);
        });
        return;
    }

    // The vector meters draw needleDb directly, without the layers' shown-angle stepping.
    if (stereo)
    {
        paintVectorMeter (g, getMeterBounds (0), needleDb[0], "L");
        paintVectorMeter (g, getMeterBounds (1), needleDb[1], "R");
    }
    else
    {
        paintVectorMeter (g, getMeterBounds (0), needleDb[0], "VU");
    }
}
