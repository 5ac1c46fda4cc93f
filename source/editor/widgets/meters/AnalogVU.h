#pragma once

#include "editor/widgets/meters/LayerOcclusion.h"
#include "editor/widgets/meters/VuScale.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/look/LayerCache.h"

#include <array>
#include <cstdint>
#include <memory>

// The channel page's moving-needle meter: one meter in mono, two stacked (left above right) in
// stereo, each drawn from a photographic face (lit or unlit, stereo or mono variant) under a
// bezel. The needles read the input level, the output level or the compressor's gain reduction.
//
// The editor's timer drives it on every tick (setReferenceDb, setStereo, setSource, setLit,
// setTargets, stepNeedles, repaintChangedLayers, in that order). The per-tick work stays inside
// two small child layers over the face windows: each keeps its face and bezel at device resolution
// and repaints only when its needle's angle or look changed, and the VU and its parents skip their
// own paint when the area to repaint lies under the layers (isPaintCoveredByLayers). Without all
// five images there are no layers and the VU draws vector meters on every repaint instead.
class AnalogVU : public juce::Component
{
public:
    class WindowLayer;

    // The five images the meters are drawn from.
    struct Images
    {
        juce::Image faceStereoOn, faceStereoOff, faceMonoOn, faceMonoOff, bezel;

        // The embedded VU images, through the process-wide image cache.
        static Images fromCache();

        bool areAllValid() const noexcept;
    };

    // What the needles read.
    enum Source
    {
        inputLevel = 0,
        outputLevel = 1,
        gainReduction = 2
    };

    static constexpr float restingDb = -60.0f;           // where the needles start, and the level floor
    static constexpr float needleApproach = 0.3f;        // share of the remaining distance moved per tick
    static constexpr float settleAngle = 0.00048828125f; // 2^-11 rad: closer counts as arrived
    static constexpr int settleTicks = 2;
    static constexpr std::uint64_t noLayerKey = ~std::uint64_t { 0 };

    AnalogVU();
    explicit AnalogVU (Images images);
    ~AnalogVU() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The level in dBFS that reads 0 on the scale (the calibration).
    void setReferenceDb (float db);
    void setStereo (bool shouldBeStereo);
    void setSource (int newSource);
    void setLit (bool shouldBeLit);

    // Where the needles go: levels in dBFS for the level sources, gain reduction in dB for the
    // gain-reduction source. A non-finite target reads as the source's rest (-60 dBFS or no
    // reduction), so the needle can never get stuck on it.
    void setTargets (float left, float right);

    // Moves both needles 30 % of the way to their targets and snaps settled needles onto them.
    void stepNeedles();

    // Snaps the needle onto its target on the second consecutive call on which their angles differ
    // by less than 2^-11 rad, and on every call after that; any larger difference starts the count
    // again.
    void settleNeedle (float& needle, float target, int& count) const;

    // Repaints the layers whose needle angle or look changed since their last repaint, or the
    // whole VU when it has no layers. A moving needle whose tip would move less than a quarter of
    // a device pixel keeps its drawn angle until the steps add up to more, or until it comes to
    // rest on its target (VisibleStep): a steady tone wobbles the needle by less than that on
    // every tick, and each repaint draws the needle's blurred shadow anew.
    void repaintChangedLayers();

    // The angle the layers draw the needle at: the one of their last repaint.
    float getShownAngle (int index) const noexcept;

    // The needle angle for a reading of the current source: a level against the reference, or a
    // gain reduction (0 dB at the scale's 0, 20 dB and more at the left stop).
    float angleForValue (float value) const noexcept;

    // The rectangle of meter 0 or 1 (the same as 0 in mono), in the VU's coordinates.
    juce::Rectangle<float> getMeterBounds (int index) const noexcept;

    // Where the face shows through the bezel of a meter rectangle.
    static juce::Rectangle<float> getWindowBounds (juce::Rectangle<float> meter) noexcept;

    void layoutLayers();
    void invalidateLayers();
    juce::Array<juce::Component*> getVisibleLayers() const;

    // The vector stand-in for a whole meter (body, well and face), and for its face alone.
    void paintVectorMeter (juce::Graphics&, juce::Rectangle<float> area, float needleValue,
                           const juce::String& label) const;
    void paintVectorFace (juce::Graphics&, juce::Rectangle<float> face, float needleValue,
                          const juce::String& label) const;

    bool areImagesLoaded() const noexcept { return imagesLoaded; }
    bool isLit() const noexcept { return lit; }
    bool isStereo() const noexcept { return stereo; }
    int getSource() const noexcept { return source; }
    float getReferenceDb() const noexcept { return referenceDb; }
    float getTargetDb (int channel) const noexcept { return targetDb[channelIndex (channel)]; }
    float getNeedleDb (int channel) const noexcept { return needleDb[channelIndex (channel)]; }
    WindowLayer* getLayer (int index) const noexcept { return layers[channelIndex (index)].get(); }
    std::uint64_t getLayerKey (int index) const noexcept { return layerKey[channelIndex (index)]; }

    // "IN", "OUT" or "GR" for the current source, as printed on the faces.
    juce::String getSourceText() const;

private:
    static size_t channelIndex (int channel) noexcept { return channel == 1 ? 1 : 0; }
    int numShownMeters() const noexcept { return stereo ? 2 : 1; }
    std::uint64_t makeLayerKey (int index) const noexcept;
    float cleanTarget (float db) const noexcept;
    bool isVisibleStep (int index, float shownAngle, float newAngle) const;

    bool imagesLoaded = false;
    bool lit = true;
    juce::Image faceStereoOff, faceStereoOn, faceMonoOff, faceMonoOn, bezel;
    std::array<std::unique_ptr<WindowLayer>, 2> layers;
    std::array<std::uint64_t, 2> layerKey { noLayerKey, noLayerKey };
    std::array<int, 2> settleCount { 0, 0 };

    // The needle shadow, shared by both layers: rendered in software, converted once for native
    // renderers, for the pixel scale and shadow length it was made for.
    juce::Image shadow, shadowNative;
    float shadowScale = 0.0f, shadowLength = 0.0f;

    // The bezels round the windows, as copied pixel for pixel under every needle repaint that the
    // layers do not cover on whole pixels.
    LayerCache bezelsLayer;

    bool stereo = false;
    int source = inputLevel;
    float referenceDb = -18.0f;
    std::array<float, 2> targetDb { restingDb, restingDb };
    std::array<float, 2> needleDb { restingDb, restingDb };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AnalogVU)
};

// One meter's face window: the face, the texts, the needle with its shadow and the bezel's edge
// over them, with the static parts cached as images at device resolution.
class AnalogVU::WindowLayer : public juce::Component
{
public:
    WindowLayer (AnalogVU& owner, int index);
    ~WindowLayer() override;

    void paint (juce::Graphics&) override;

    // Drops the cached face and bezel images; the next paint rebuilds them.
    void releaseCachedImages();

    // What the needle covers at an angle, with its shadow when the faces are lit: the area a
    // needle step repaints, in the layer's coordinates, within the window.
    juce::Rectangle<int> needleArea (float angle) const;

    bool hasCachedImages() const noexcept { return faceLayer.isValid(); }
    float getCachedScale() const noexcept { return layerScale; }

private:
    struct Frame;

    void rebuildCachedImages (const Frame&);
    void paintFaceTexts (juce::Graphics&, juce::Rectangle<float> window) const;
    void paintNeedle (juce::Graphics&, const Frame&);
    void paintNeedleShadow (juce::Graphics&, const Frame&, const VuNeedleGeometry&, float angle);

    AnalogVU* owner;
    int index;
    juce::Image faceLayer, bezelLayer;
    bool layerSoftware = false;
    float layerScale = 0.0f;
    juce::Point<float> layerFraction; // the sub-pixel offset on the device the images were made for

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WindowLayer)
};
