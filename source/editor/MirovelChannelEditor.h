#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/ChannelPage.h"
#include "editor/look/ConsoleLookAndFeel.h"
#include "editor/look/LayerCache.h"
#include "editor/timing/SharedTimer.h"
#include "editor/toolbar/TalvoToolbar.h"

#include <atomic>
#include <memory>

class MirovelChannelProcessor;

// The plug-in window: the toolbar along the top and the channel page below it, laid out in a
// fixed design space of 1524 x 680 (1524 x 404 compact) and scaled as a whole to 100-200 %. The
// host cannot resize it. A 33 ms timer, shared with the displays so that they tick together, moves the meter state's readings into the page's meters
// and VU and keeps the stereo-only controls, the AMOUNT caption and the channel label current.
// Message thread only.
class MirovelChannelEditor : public juce::AudioProcessorEditor, public SharedTimer
{
public:
    static constexpr int designWidth = 1524;
    static constexpr int fullHeight = 680;
    static constexpr int compactHeight = 404;
    static constexpr int headerHeight = 68;
    static constexpr int minScalePercent = 100;
    static constexpr int maxScalePercent = 200;
    static constexpr int timerIntervalMs = 33;

    explicit MirovelChannelEditor (MirovelChannelProcessor& processor);
    ~MirovelChannelEditor() override;

    // Clamps the scale to 100-200 %, stores it in the processor and the toolbar, and resizes the
    // window in place.
    void setUiScale (int percent);

    // Switches between the full and the compact layout and stores the choice in the processor.
    void setCompact (bool shouldBeCompact);

    void paint (juce::Graphics& g) override;
    void resized() override;
    void sharedTimerCallback() override;
    void lookAndFeelChanged() override;

    // Everything static beneath the children: the panel artwork, the header and the page's own
    // artwork, in window coordinates. The editor keeps it as one image at device resolution.
    void paintBackdrop (juce::Graphics& g) const;

    const LayerCache& getBackdropLayer() const noexcept { return backdrop; }

    // The window size for a scale and layout, each side rounded to the nearest pixel.
    static juce::Point<int> windowSizeFor (int percent, bool compact) noexcept;

    int getScalePercent() const noexcept { return scalePercent; }
    bool isCompact() const noexcept { return compactLayout; }
    TalvoToolbar& getToolbar() noexcept { return toolbar; }
    ChannelPage& getPage() noexcept { return page; }
    juce::Rectangle<int> getHeaderArea() const noexcept { return headerArea; }
    juce::Rectangle<int> getPageArea() const noexcept { return pageArea; }

    // The window that shows the toolbar's tooltips, made on demand. It exists only while the mouse
    // is over the window: a tooltip window polls the mouse position (a round trip to the X server
    // on Linux) several times a second, which an idle window need not pay for.
    juce::TooltipWindow& getTooltipWindow();
    bool hasTooltipWindow() const noexcept { return tooltipWindow != nullptr; }

private:
    // The tree's atomic values of the parameters the timer reads on every tick.
    struct TimerSources
    {
        explicit TimerSources (juce::AudioProcessorValueTreeState& tree);

        const std::atomic<float>* vuCalibration;
        const std::atomic<float>* vuSource;
        const std::atomic<float>* compLink;
        const std::atomic<float>* bypass;
        const std::atomic<float>* bloomMode;
        const std::atomic<float>* bloomEngine;
        const std::atomic<float>* analogChannel;
    };

    // Leaves to the meters, the displays and the VU's windows the pixels they paint opaque.
    void excludeOpaqueChildren (juce::Graphics& g);

    void updateMeters (bool stereo, bool linked);
    void updateVu (bool stereo);
    void updateStereoControls (bool stereo);
    void updateBloomCaption();
    void updateChannelLabel();

    int scalePercent = 100;
    bool compactLayout = false;
    // Named apart from the base class's `processor`, which it would otherwise hide.
    MirovelChannelProcessor& channelProcessor;
    ConsoleLookAndFeel lookAndFeel;
    TalvoToolbar toolbar;
    ChannelPage page;
    juce::Image panelImage;
    juce::Image compactPanelImage;
    juce::Rectangle<int> headerArea;
    juce::Rectangle<int> pageArea;

    TimerSources sources;

    // The backdrop at device resolution, and the page layout it was rendered for.
    LayerCache backdrop;
    int backdropLayoutVersion = -1;

    // The window's vertical blanks tick the shared clocks (the meters, the displays, the polling
    // controls) while the window is on screen.
    SharedTimer::Pacer clockPacer;
    juce::VBlankAttachment vblankAttachment { this, [this]
                                              { clockPacer.vblank (juce::Time::getMillisecondCounterHiRes()); } };

    // Makes the tooltip window when the mouse comes over the window or any of its children, and
    // lets it go when the mouse leaves the window.
    struct HoverWatch : juce::MouseListener
    {
        explicit HoverWatch (MirovelChannelEditor& owner) : editor (owner) {}
        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent& e) override;

        MirovelChannelEditor& editor;
        bool over = false;
    };

    // Shows the toolbar's tooltips. Its parent is a layer over the whole window, in design
    // coordinates with the children's transform, so the tips scale with the window; the layer
    // takes no clicks and paints nothing.
    juce::Component tooltipLayer;
    std::unique_ptr<juce::TooltipWindow> tooltipWindow;
    HoverWatch hoverWatch { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirovelChannelEditor)
};
