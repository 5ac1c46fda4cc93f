#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "dsp/MeterState.h"
#include "editor/look/LayerCache.h"
#include "editor/widgets/controls/FreqSwitch.h"
#include "editor/widgets/controls/LabeledKnob.h"
#include "editor/widgets/controls/PolarityDot.h"
#include "editor/widgets/controls/PushSelector.h"
#include "editor/widgets/controls/SectionToggle.h"
#include "editor/widgets/displays/EQCurveDisplay.h"
#include "editor/widgets/displays/GRHistoryDisplay.h"
#include "editor/widgets/meters/AnalogVU.h"
#include "editor/widgets/meters/BarMeter.h"
#include "editor/widgets/meters/GRMeter.h"

#include <array>
#include <memory>
#include <utility>

// Everything of the plug-in window below the toolbar: every control of the strip bound to its
// parameter, the meters and displays the editor's timer feeds, and the page's own artwork
// (section frames and titles, the product title, the emblem, the bezel round the display row).
//
// Two layouts: full (a display row above the control row) and compact (the control row only).
// The page has no timer of its own; the editor feeds its meters and VU, shows the stereo-only
// controls and keeps the AMOUNT caption current. Message thread only.
class ChannelPage : public juce::Component
{
public:
    // Indices into sectionRects and titleRects, left to right.
    enum Section
    {
        inputSection = 0,
        filterSection,
        eqSection,
        compSection,
        vuSection,
        bloomSection,
        outputSection,
        numSections
    };

    static constexpr int knobSize = 86;

    ChannelPage (juce::AudioProcessorValueTreeState& tree, std::shared_ptr<MeterState> meterState);
    ~ChannelPage() override;

    // Switches between the full and the compact layout; the current mode again does nothing.
    void setCompact (bool shouldBeCompact);

    void paint (juce::Graphics& g) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;

    // The page's own artwork beneath its children: fallback panels, the display row's well, the
    // section frames and titles, the product title and the emblem.
    void paintArtwork (juce::Graphics& g) const;

    // When a parent draws the artwork into its own cached background, the page's paint draws
    // nothing of it again.
    void setArtworkDrawnByParent (bool drawnByParent) noexcept { artworkDrawnByParent = drawnByParent; }

    // Counts the layouts: the artwork changes only with a new one.
    int getLayoutVersion() const noexcept { return layoutVersion; }

    // Makes a knob for the parameter (its strip chosen by the colour) and adds it to the page.
    std::unique_ptr<LabeledKnob> createLabeledKnob (const juce::String& paramID, const juce::String& caption,
                                                    juce::Colour colour);

    // The width of the text on one line in the font, rounded, plus 2 px of air.
    static int measureTitleWidth (const juce::Font& font, const juce::String& text);

    // Bold text with a dark copy 1 px below it, as if cut into the panel.
    static void drawEtchedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, float height,
                                juce::Colour colour);

    // The drawn stand-in for the panel artwork: a plate with two rails and four screws.
    static void drawFallbackPanel (juce::Graphics& g, juce::Rectangle<int> area);

    // The share of each section's design width the sections keep once the VU has its width and
    // the gaps are taken: 0 when no more than 120 px are left beside the VU (the page at a
    // fraction of its design width, or before it has a size).
    static float sectionScale (int contentWidth, int vuWidth) noexcept;

    juce::AudioProcessorValueTreeState& tree;

    EQCurveDisplay eqCurve;
    GRHistoryDisplay grHistoryDisplay;

    std::unique_ptr<LabeledKnob> inputGain, outputGain, hpfFreq, lpfFreq, lfGain, hfGain, mfGain, mfFreq, compThresh,
        compRelease, compMakeup, compScHpf, bloomAmount, stWidth, monoMakerHz;

    std::unique_ptr<PolarityDot> polarityDot;
    std::unique_ptr<SectionToggle> eqToggle, compToggle, linkToggle;
    std::unique_ptr<FreqSwitch> lfFreqSwitch, hfFreqSwitch, preEqSwitch;
    std::unique_ptr<PushSelector> bloomSelector;

    // (Bloom mode, Bloom engine) for which the editor last set the AMOUNT caption; (-1, -1) until
    // its first tick. Only the editor's timer reads and writes it.
    std::pair<int, int> shownBloomState { -1, -1 };

    std::unique_ptr<AnalogVU> vuMeter;
    std::unique_ptr<PushSelector> vuSourceSelector;

    BarMeter inputMeter;
    BarMeter outputMeter;
    GRMeter reductionMeter;

    // Whether the current mode's panel artwork decodes; without it the page draws its own panels.
    bool hasPanelImage = false;
    bool compactLayout = false;

    // Layout, in the page's coordinates; set by resized.
    juce::Rectangle<int> topPanel, bottomPanel, windowFrame;
    std::array<juce::Rectangle<int>, numSections> sectionRects, titleRects;
    juce::Rectangle<int> titleArea, emblemArea;

private:
    void buildControls();
    void setStepsAndDetents();
    void updatePanelImageFlag();

    void layOutDisplayRow();
    void layOutSections();
    void layOutTitles();
    void layOutControls();

    void paintSectionFrames (juce::Graphics& g) const;
    void paintTitles (juce::Graphics& g) const;
    void paintProductTitle (juce::Graphics& g) const;
    void paintEmblem (juce::Graphics& g) const;

    int sectionCentreX (Section section) const noexcept;

    void paintBezel (juce::Graphics& g) const;

    bool artworkDrawnByParent = false;
    int layoutVersion = 0;

    // The bezel's shades over the display row, kept at device resolution: every meter tick
    // repaints under it.
    LayerCache bezelLayer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChannelPage)
};
