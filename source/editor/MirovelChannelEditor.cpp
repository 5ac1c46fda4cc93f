#include "editor/MirovelChannelEditor.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/look/FilmstripCache.h"
#include "editor/toolbar/ChannelAssignment.h"
#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
const juce::Colour headerRule { 0xff2a2d34 };
const juce::Colour makerText { 0xff4fae78 };

constexpr int toolbarX = 210;
constexpr float vuFloorDb = -60.0f;

float valueOf (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load() : 0.0f;
}

// A level for the VU in dBFS: 20 log10 of the amplitude, floored at -60 (silence, negative and
// NaN amplitudes included).
float vuLevelDb (float amplitude) noexcept
{
    if (! (amplitude > 0.0f))
        return vuFloorDb;

    return std::max (20.0f * std::log10 (amplitude), vuFloorDb);
}

// The dBFS level that reads 0 on the VU for a calibration choice.
float vuReferenceDb (int calibration) noexcept
{
    if (calibration == 1)
        return -20.0f;

    return calibration == 2 ? -14.0f : -18.0f;
}
} // namespace

MirovelChannelEditor::TimerSources::TimerSources (juce::AudioProcessorValueTreeState& tree)
    : vuCalibration (tree.getRawParameterValue (ParamIds::vuCalibration)),
      vuSource (tree.getRawParameterValue (ParamIds::vuSource)),
      compLink (tree.getRawParameterValue (ParamIds::compLink)),
      bypass (tree.getRawParameterValue (ParamIds::bypass)),
      bloomMode (tree.getRawParameterValue (ParamIds::bloomMode)),
      bloomEngine (tree.getRawParameterValue (ParamIds::bloomEngine)),
      analogChannel (tree.getRawParameterValue (ParamIds::analogChannel))
{
}

MirovelChannelEditor::MirovelChannelEditor (MirovelChannelProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      channelProcessor (processorToUse),
      toolbar (processorToUse.apvts, processorToUse, processorToUse.meterState),
      page (processorToUse.apvts, processorToUse.meterState),
      sources (processorToUse.apvts)
{
    setLookAndFeel (&lookAndFeel);
    page.setArtworkDrawnByParent (true);

    panelImage = getCachedImage ("panel_bg.png");
    compactPanelImage = getCachedImage ("panel_bg_compact.png");

    addAndMakeVisible (toolbar);
    addAndMakeVisible (page);

    tooltipLayer.setInterceptsMouseClicks (false, false);
    tooltipLayer.setAlwaysOnTop (true);
    tooltipLayer.setAccessible (false);
    addAndMakeVisible (tooltipLayer);
    addMouseListener (&hoverWatch, true);

    toolbar.onUiScale = [this] (int percent) { setUiScale (percent); };
    toolbar.onAdvancedToggle = [this] { setCompact (! compactLayout); };

    // A session restored with the compact view opens compact. The page has no size yet; it lays
    // itself out again when setSize below gives it one.
    compactLayout = channelProcessor.compactView.load();
    page.setCompact (compactLayout);
    toolbar.setAdvancedActive (compactLayout);

    // Only the user's choices are written back, so opening the window leaves the session as it is.
    scalePercent = std::clamp (channelProcessor.uiScalePct.load(), minScalePercent, maxScalePercent);
    toolbar.uiScale = scalePercent;

    setResizable (false, false);
    const auto size = windowSizeFor (scalePercent, compactLayout);
    setSize (size.x, size.y);

    startSharedTimer (timerIntervalMs);
}

MirovelChannelEditor::~MirovelChannelEditor()
{
    // A menu still open from the toolbar draws with this window's look-and-feel, which goes with
    // the window. Only this window's menus: another instance's window may have one open too.
    toolbar.dismissMenus();
    removeMouseListener (&hoverWatch);
    tooltipWindow.reset();
    setLookAndFeel (nullptr);
}

juce::Point<int> MirovelChannelEditor::windowSizeFor (int percent, bool compact) noexcept
{
    const auto scale = static_cast<double> (percent) / 100.0;
    const auto height = compact ? compactHeight : fullHeight;
    return { juce::roundToInt (designWidth * scale), juce::roundToInt (height * scale) };
}

void MirovelChannelEditor::setUiScale (int percent)
{
    const auto p = std::clamp (percent, minScalePercent, maxScalePercent);
    scalePercent = p;
    channelProcessor.uiScalePct = p;
    toolbar.uiScale = p;

    const auto size = windowSizeFor (p, compactLayout);
    setSize (size.x, size.y);

    // A window that grows repaints itself before the window system has taken its new size, so
    // that repaint stops at the old size, and the grown part is left to the window system's
    // expose events, which a window shown by JUCE's Standalone on Linux may never get (the part
    // stayed black after a scale chosen from the options menu). Now that the whole chain of
    // windows has its new size, repaint all of it: the Standalone's notice bar and title bar too.
    if (auto* window = getTopLevelComponent())
        window->repaint();
}

void MirovelChannelEditor::setCompact (bool shouldBeCompact)
{
    if (shouldBeCompact == compactLayout)
        return;

    compactLayout = shouldBeCompact;
    channelProcessor.compactView = shouldBeCompact;
    page.setCompact (shouldBeCompact);
    toolbar.setAdvancedActive (shouldBeCompact);
    setUiScale (scalePercent);
    repaint();
}

void MirovelChannelEditor::resized()
{
    headerArea = { 0, 0, designWidth, headerHeight };
    pageArea = { 0, headerHeight, designWidth,
                 compactLayout ? compactHeight - headerHeight : fullHeight - headerHeight };

    toolbar.setBounds (toolbarX, 0, designWidth - toolbarX, headerHeight);
    page.setBounds (pageArea);

    // Both children keep their design-space bounds; one transform scales them into the window.
    const auto scale = juce::AffineTransform::scale (static_cast<float> (getWidth())
                                                     / static_cast<float> (designWidth));
    toolbar.setTransform (scale);
    page.setTransform (scale);

    tooltipLayer.setBounds (0, 0, designWidth, compactLayout ? compactHeight : fullHeight);
    tooltipLayer.setTransform (scale);
}

void MirovelChannelEditor::paint (juce::Graphics& g)
{
    // A meter tick or a needle step repaints only areas the animated components cover: nothing
    // of the backdrop is drawn beneath them.
    excludeOpaqueChildren (g);

    if (g.isClipEmpty())
        return;

    // The panel image drawn through the scale transform and the page's artwork cost most of a
    // repaint; both change only with the layout, so they are copied from one cached image.
    if (page.getLayoutVersion() != backdropLayoutVersion)
    {
        backdropLayoutVersion = page.getLayoutVersion();
        backdrop.invalidate();
    }

    backdrop.draw (g, *this, getLocalBounds(), [this] (juce::Graphics& layer) { paintBackdrop (layer); });
}

void MirovelChannelEditor::excludeOpaqueChildren (juce::Graphics& g)
{
    // Whole window pixels must be whole device pixels, or a cut edge would blend twice.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    if (std::abs (scale - std::round (scale)) > 0.001f)
        return;

    const auto isShownHere = [this] (const juce::Component& child)
    {
        for (auto* c = &child; c != nullptr; c = c->getParentComponent())
        {
            if (c == this)
                return true;

            if (! c->isVisible())
                return false;
        }

        return false;
    };

    // The meters' and displays' panels are opaque 4 px inside their edges (a 2 px margin and the
    // rounded corners); the VU's window layers are opaque throughout.
    // A fixed list, as this runs on every repaint: nothing is allocated for it.
    constexpr float panelInset = 4.0f;
    const auto* vu = page.vuMeter.get();
    const std::array<std::pair<const juce::Component*, float>, 7> opaque { {
        { &page.eqCurve, panelInset },
        { &page.grHistoryDisplay, panelInset },
        { &page.inputMeter, panelInset },
        { &page.reductionMeter, panelInset },
        { &page.outputMeter, panelInset },
        { vu != nullptr ? vu->getLayer (0) : nullptr, 0.0f },
        { vu != nullptr ? vu->getLayer (1) : nullptr, 0.0f },
    } };

    for (const auto& [child, inset] : opaque)
    {
        if (child == nullptr || ! isShownHere (*child))
            continue;

        const auto area = getLocalArea (child, child->getLocalBounds().toFloat().reduced (inset));
        const auto inner = juce::Rectangle<int>::leftTopRightBottom (
            (int) std::ceil (area.getX()), (int) std::ceil (area.getY()), (int) std::floor (area.getRight()),
            (int) std::floor (area.getBottom()));

        if (! inner.isEmpty())
            g.excludeClipRegion (inner);
    }
}

juce::TooltipWindow& MirovelChannelEditor::getTooltipWindow()
{
    if (tooltipWindow == nullptr)
        tooltipWindow = std::make_unique<juce::TooltipWindow> (&tooltipLayer);

    return *tooltipWindow;
}

void MirovelChannelEditor::HoverWatch::mouseEnter (const juce::MouseEvent&)
{
    over = true;
    editor.getTooltipWindow();
}

void MirovelChannelEditor::HoverWatch::mouseExit (const juce::MouseEvent& e)
{
    // Moving from one child to the next leaves one and enters the other inside the window.
    if (editor.getLocalBounds().toFloat().contains (e.getEventRelativeTo (&editor).position))
        return;

    // The tip itself may be the component the mouse left: it goes after this event, unless the
    // mouse has come back by then.
    over = false;
    juce::MessageManager::callAsync (
        [window = juce::Component::SafePointer<MirovelChannelEditor> (&editor)]
        {
        if (window != nullptr && ! window->hoverWatch.over)
            window->tooltipWindow.reset();
    });
}

void MirovelChannelEditor::lookAndFeelChanged()
{
    backdrop.invalidate();
    repaint();
}

void MirovelChannelEditor::paintBackdrop (juce::Graphics& g) const
{
    g.fillAll (ConsolePalette::window);

    juce::Graphics::ScopedSaveState state (g);
    g.addTransform (juce::AffineTransform::scale (static_cast<float> (getWidth()) / static_cast<float> (designWidth)));

    const auto& background = compactLayout ? compactPanelImage : panelImage;

    if (background.isValid())
        g.drawImage (background, juce::Rectangle<float> (0.0f, 0.0f, (float) designWidth,
                                                         (float) (compactLayout ? compactHeight : fullHeight)));

    g.setColour (ConsolePalette::surface);
    g.fillRect (headerArea);
    g.setColour (headerRule);
    g.fillRect (0, headerArea.getBottom(), designWidth, 1);

    // The maker's name in the free space left of the toolbar.
    const auto headerHeightF = static_cast<float> (headerArea.getHeight());
    g.setColour (makerText);
    g.setFont (makeFont (std::min (0.42f * headerHeightF, 20.0f), true));
    g.drawText ("TALVO AUDIO",
                juce::Rectangle<int> (headerArea.getX() + 16, headerArea.getY(),
                                      std::min (std::max (headerArea.getWidth() - 32, 0), 190),
                                      std::max (headerArea.getHeight(), 0)),
                juce::Justification::centred, true);

    // The page's artwork, under the page's own placement.
    g.addTransform (juce::AffineTransform::translation (page.getPosition().toFloat()));
    g.reduceClipRegion (page.getLocalBounds());
    page.paintArtwork (g);
}

//==============================================================================
void MirovelChannelEditor::sharedTimerCallback()
{
    page.vuMeter->setReferenceDb (vuReferenceDb (static_cast<int> (valueOf (sources.vuCalibration))));

    const auto stereo = channelProcessor.meterState->numChannels.load() >= 2;
    const auto linked = valueOf (sources.compLink) > 0.5f;

    updateMeters (stereo, linked);
    updateVu (stereo);
    updateStereoControls (stereo);
    updateBloomCaption();
    updateChannelLabel();
}

void MirovelChannelEditor::updateMeters (bool stereo, bool linked)
{
    auto& meters = *channelProcessor.meterState;

    page.inputMeter.setStereo (stereo);
    page.outputMeter.setStereo (stereo);
    page.reductionMeter.setStereo (stereo && ! linked);

    if (stereo)
    {
        // Each pair is read as one unit, so left and right come from the same block.
        const auto inPeak = meters.inPeakPair.load();
        const auto inRms = meters.inRmsPair.load();
        const auto outPeak = meters.outPeakPair.load();
        const auto outRms = meters.outRmsPair.load();
        const auto gr = meters.grPair.load();

        page.inputMeter.setPeak (inPeak.left, inPeak.right);
        page.inputMeter.setRms (inRms.left, inRms.right);
        page.outputMeter.setPeak (outPeak.left, outPeak.right);
        page.outputMeter.setRms (outRms.left, outRms.right);
        page.reductionMeter.setGainReduction (gr.left, gr.right);
    }
    else
    {
        const auto inPeak = meters.inPeak.load(), inRms = meters.inRms.load();
        const auto outPeak = meters.outPeak.load(), outRms = meters.outRms.load();
        const auto gr = meters.grDb.load();

        page.inputMeter.setPeak (inPeak, inPeak);
        page.inputMeter.setRms (inRms, inRms);
        page.outputMeter.setPeak (outPeak, outPeak);
        page.outputMeter.setRms (outRms, outRms);
        page.reductionMeter.setGainReduction (gr, gr);
    }

    // An over between two ticks shows even when the peak this tick reads has already fallen. Each
    // bar keeps its own counter in both layouts (in mono the processor counts both alike): a bar
    // fed the other channel's counter after a mono/stereo switch would take the difference
    // between the two for a new over.
    page.inputMeter.setOverCounts (meters.inOverBlocks[0].load(), meters.inOverBlocks[1].load());
    page.outputMeter.setOverCounts (meters.outOverBlocks[0].load(), meters.outOverBlocks[1].load());
}

void MirovelChannelEditor::updateVu (bool stereo)
{
    auto& meters = *channelProcessor.meterState;
    float inL, inR, outL, outR, grL, grR;

    if (stereo)
    {
        const auto inRms = meters.inRmsPair.load();
        const auto outRms = meters.outRmsPair.load();
        const auto gr = meters.grPair.load();
        inL = vuLevelDb (inRms.left);
        inR = vuLevelDb (inRms.right);
        outL = vuLevelDb (outRms.left);
        outR = vuLevelDb (outRms.right);
        grL = gr.left;
        grR = gr.right;
    }
    else
    {
        inL = inR = vuLevelDb (meters.inRms.load());
        outL = outR = vuLevelDb (meters.outRms.load());
        grL = grR = meters.grDb.load();
    }

    const auto source = static_cast<int> (valueOf (sources.vuSource));
    auto& vu = *page.vuMeter;

    vu.setStereo (stereo);
    vu.setSource (source);
    vu.setLit (valueOf (sources.bypass) < 0.5f && ! channelProcessor.hostBypassActive.load (std::memory_order_relaxed));

    if (source == AnalogVU::outputLevel)
        vu.setTargets (outL, outR);
    else if (source == AnalogVU::gainReduction)
        vu.setTargets (grL, grR);
    else
        vu.setTargets (inL, inR);

    vu.stepNeedles();
    vu.repaintChangedLayers();
}

void MirovelChannelEditor::updateStereoControls (bool stereo)
{
    if (page.linkToggle->isVisible() == stereo)
        return;

    page.linkToggle->setVisible (stereo);
    page.stWidth->setVisible (stereo);
    page.monoMakerHz->setVisible (stereo);
    page.resized();
}

void MirovelChannelEditor::updateBloomCaption()
{
    const auto mode = static_cast<int> (valueOf (sources.bloomMode) + 0.5f);
    const auto engine = static_cast<int> (valueOf (sources.bloomEngine) + 0.5f);
    const std::pair<int, int> state { mode, engine };

    if (state == page.shownBloomState)
        return;

    page.shownBloomState = state;

    const juce::String name = mode == 1 ? "AIR" : (mode == 2 ? "BODY" : "OFF");
    const auto satin = mode != 0 && engine == 1;
    auto& knob = *page.bloomAmount;

    // The longer Satin caption shrinks to fit under the knob.
    if (satin)
        knob.label.getProperties().set ("fitWidth", true);
    else
        knob.label.getProperties().remove ("fitWidth");

    knob.label.repaint();

    const auto caption = "AMOUNT - " + name + (satin ? " (SATIN)" : "");

    if (caption == knob.caption)
        return;

    knob.caption = caption;

    // While the knob shows its value, the flash returns to the new caption when it ends.
    if (knob.flashState == 0)
    {
        knob.label.setText (caption, juce::dontSendNotification);
        knob.label.setColour (juce::Label::textColourId, ConsolePalette::textDim);
    }
}

void MirovelChannelEditor::updateChannelLabel()
{
    const auto stereo = toolbar.isStereo();
    const auto channel = static_cast<int> (valueOf (sources.analogChannel));

    if (stereo != toolbar.stereoSeen)
    {
        toolbar.stereoSeen = stereo;

        // A stereo instance uses channel n and n + 1, so 72 has no partner: it moves to 71. No
        // gesture: this is the plug-in's own correction, not a user edit.
        const auto highest = ChannelAssignment::highestChannel (true);

        if (stereo && channel > highest)
            if (auto* parameter = channelProcessor.apvts.getParameter (ParamIds::analogChannel))
                parameter->setValueNotifyingHost (parameter->convertTo0to1 ((float) highest));

        toolbar.refreshChannelLabel();
    }
    else if (channel != toolbar.shownChannel)
    {
        toolbar.refreshChannelLabel();
    }
}
