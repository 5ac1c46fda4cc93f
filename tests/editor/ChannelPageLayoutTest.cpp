/*
 * Tests ChannelPage's layout, its switch between full and compact views, and how its controls are
 * set up. PageRig and ProcessorHarness build a page on a processor's parameter tree and meter
 * state. The layout tests compare bounds with fixed numbers at the editor's page size, 1524 px
 * wide and 612 px high in full or 336 px in compact, for mono and stereo. Compact empties the top
 * panel, hides the display row and moves the control row up by 276 px. Other tests check the
 * titles against font-measured widths, that a repeated setCompact does no work, and that tiny
 * sizes lay out and paint. The rest check each knob's caption, filmstrip, step table and detent.
 */
#include <gtest/gtest.h>

#include "ChannelPageTestSupport.h"
#include "editor/look/ConsoleFonts.h"
#include "editor/widgets/meters/MeterTestSupport.h"

#include <limits>
#include <utility>
#include <vector>

namespace
{
using Bounds = juce::Rectangle<int>;

struct Expected
{
    const char* name;
    Bounds bounds;
};

// The bounds at the editor's page sizes that do not depend on text widths. Compact moves the
// control row up by 276 px (the display row's height).
std::vector<Expected> controlRow (int dy)
{
    // The sections tile the row from x 148 with no gaps: 148 + 102 = 250, then 340, 635, 882,
    // 1077, 1286 and 1376, with the title area at 48 to 148 and the emblem at 1376 to 1476.
    return {
        { "INPUT", { 148, 318 - dy, 102, 252 } },       { "FILTER", { 250, 318 - dy, 90, 252 } },
        { "EQ", { 340, 318 - dy, 295, 252 } },          { "COMP", { 635, 318 - dy, 247, 252 } },
        { "VU", { 882, 318 - dy, 195, 252 } },          { "BLOOM", { 1077, 318 - dy, 209, 252 } },
        { "OUTPUT", { 1286, 318 - dy, 90, 252 } },      { "inputGain", { 156, 375 - dy, 86, 86 } },
        { "polarityDot", { 184, 481 - dy, 30, 30 } },   { "hpfFreq", { 252, 375 - dy, 86, 86 } },
        { "lpfFreq", { 252, 459 - dy, 86, 86 } },       { "lfGain", { 346, 375 - dy, 86, 86 } },
        { "mfGain", { 444, 375 - dy, 86, 86 } },        { "mfFreq", { 444, 459 - dy, 86, 86 } },
        { "hfGain", { 542, 375 - dy, 86, 86 } },        { "lfFreqSwitch", { 353, 477 - dy, 72, 40 } },
        { "hfFreqSwitch", { 549, 477 - dy, 72, 40 } },  { "compThresh", { 660, 375 - dy, 86, 86 } },
        { "compRelease", { 771, 375 - dy, 86, 86 } },   { "compMakeup", { 660, 459 - dy, 86, 86 } },
        { "compScHpf", { 771, 459 - dy, 86, 86 } },     { "bloomAmount", { 1138, 375 - dy, 86, 86 } },
        { "outputGain", { 1288, 375 - dy, 86, 86 } },   { "titleArea", { 48, 318 - dy, 100, 252 } },
        { "emblemArea", { 1376, 318 - dy, 100, 252 } },
    };
}

std::vector<Expected> actualControlRow (const ChannelPage& p)
{
    // Reads the section rectangles straight from the page's array, indexed by the Section value.
    auto s = [&p] (ChannelPage::Section section) { return p.sectionRects[(size_t) section]; };

    // The order must match controlRow, since expectSame pairs entries by index.
    return {
        { "INPUT", s (ChannelPage::inputSection) },
        { "FILTER", s (ChannelPage::filterSection) },
        { "EQ", s (ChannelPage::eqSection) },
        { "COMP", s (ChannelPage::compSection) },
        { "VU", s (ChannelPage::vuSection) },
        { "BLOOM", s (ChannelPage::bloomSection) },
        { "OUTPUT", s (ChannelPage::outputSection) },
        { "inputGain", p.inputGain->getBounds() },
        { "polarityDot", p.polarityDot->getBounds() },
        { "hpfFreq", p.hpfFreq->getBounds() },
        { "lpfFreq", p.lpfFreq->getBounds() },
        { "lfGain", p.lfGain->getBounds() },
        { "mfGain", p.mfGain->getBounds() },
        { "mfFreq", p.mfFreq->getBounds() },
        { "hfGain", p.hfGain->getBounds() },
        { "lfFreqSwitch", p.lfFreqSwitch->getBounds() },
        { "hfFreqSwitch", p.hfFreqSwitch->getBounds() },
        { "compThresh", p.compThresh->getBounds() },
        { "compRelease", p.compRelease->getBounds() },
        { "compMakeup", p.compMakeup->getBounds() },
        { "compScHpf", p.compScHpf->getBounds() },
        { "bloomAmount", p.bloomAmount->getBounds() },
        { "outputGain", p.outputGain->getBounds() },
        { "titleArea", p.titleArea },
        { "emblemArea", p.emblemArea },
    };
}

void expectSame (const std::vector<Expected>& expected, const std::vector<Expected>& actual)
{
    // A size mismatch stops the test before the loop could index past the shorter list.
    ASSERT_EQ (expected.size(), actual.size());

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ (actual[i].bounds, expected[i].bounds) << expected[i].name;
}

std::vector<juce::Component*> displayRow (ChannelPage& p)
{
    // The five displays of the top row; compact must hide all of them and full must show them.
    return { &p.eqCurve, &p.grHistoryDisplay, &p.inputMeter, &p.reductionMeter, &p.outputMeter };
}

struct LayoutCase
{
    bool compact;
    bool stereo;
};

class ChannelPageLayout : public ::testing::TestWithParam<LayoutCase>
{
};

TEST_P (ChannelPageLayout, MatchesTheDesignAtTheEditorsPageSize)
{
    const auto [compact, stereo] = GetParam();
    PageRig rig (stereo ? 2 : 1, compact);
    rig.showStereoControls (stereo);
    auto& p = *rig.page;
    // 276 px is the height of the top panel in full view.
    const auto dy = compact ? 276 : 0;

    expectSame (controlRow (dy), actualControlRow (p));

    // In compact view the bottom panel starts at y 30, where the top panel starts in full view.
    EXPECT_EQ (p.bottomPanel, Bounds (48, 306 - dy, 1428, 276));

    if (compact)
    {
        EXPECT_TRUE (p.topPanel.isEmpty());
        EXPECT_TRUE (p.windowFrame.isEmpty());

        for (auto* display : displayRow (p))
            EXPECT_FALSE (display->isVisible());
    }
    else
    {
        // In full view the displays sit side by side from 148 to 1374: the EQ curve ends at 737,
        // the reduction history at 1099 and the meters at 1193, 1283 and 1374, and the window
        // frame spans the whole run.
        EXPECT_EQ (p.topPanel, Bounds (48, 30, 1428, 276));
        EXPECT_EQ (p.eqCurve.getBounds(), Bounds (148, 42, 589, 252));
        EXPECT_EQ (p.grHistoryDisplay.getBounds(), Bounds (743, 42, 356, 252));
        EXPECT_EQ (p.inputMeter.getBounds(), Bounds (1107, 42, 86, 252));
        EXPECT_EQ (p.reductionMeter.getBounds(), Bounds (1197, 42, 86, 252));
        EXPECT_EQ (p.outputMeter.getBounds(), Bounds (1287, 42, 87, 252));
        EXPECT_EQ (p.windowFrame, Bounds (148, 42, 1226, 252));

        for (auto* display : displayRow (p))
            EXPECT_TRUE (display->isVisible());
    }

    if (stereo)
    {
        // The stereo VU is 200 px tall at y 356 and the mono one 100 px at y 406; both are centred
        // on y 456.
        EXPECT_EQ (p.vuMeter->getBounds(), Bounds (886, 356 - dy, 187, 200));
        EXPECT_EQ (p.stWidth->getBounds(), Bounds (1089, 459 - dy, 86, 86));
        EXPECT_EQ (p.monoMakerHz->getBounds(), Bounds (1187, 459 - dy, 86, 86));
        EXPECT_TRUE (p.stWidth->isVisible() && p.monoMakerHz->isVisible() && p.linkToggle->isVisible());
    }
    else
    {
        EXPECT_EQ (p.vuMeter->getBounds(), Bounds (886, 406 - dy, 187, 100));
        EXPECT_FALSE (p.stWidth->isVisible() || p.monoMakerHz->isVisible() || p.linkToggle->isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P (FullCompactMonoStereo, ChannelPageLayout,
                          ::testing::Values (LayoutCase { false, false }, LayoutCase { false, true },
                                             LayoutCase { true, false }, LayoutCase { true, true }),
                          [] (const auto& testInfo) {
    // Names the four instances FullMono, FullStereo, CompactMono and CompactStereo.
    return std::string (testInfo.param.compact ? "Compact" : "Full") + (testInfo.param.stereo ? "Stereo" : "Mono");
});

// Each section's title and the controls beside it form one group centred over the section; the
// controls start 6 px right of the title. The title widths come from the font, so the test
// measures them as the page does.
TEST (ChannelPageTitles, TitleGroupsAreCentredOverTheirSectionsWithTheirControlsBesideThem)
{
    for (const auto stereo : { false, true })
    {
        PageRig rig (stereo ? 2 : 1);
        rig.showStereoControls (stereo);
        auto& p = *rig.page;
        // The same font the page uses for titles, so measureTitleWidth and getTextWidth see the
        // same glyphs.
        const auto font = makeFont (11.0f, true);

        struct Group
        {
            ChannelPage::Section section;
            const char* title;
            std::vector<juce::Component*> controls;
        };

        // The link toggle joins the COMP group only on a stereo page.
        std::vector<juce::Component*> compControls { p.compToggle.get(), p.preEqSwitch.get() };

        if (stereo)
            compControls.push_back (p.linkToggle.get());

        const Group groups[] = {
            { ChannelPage::inputSection, "INPUT", {} },
            { ChannelPage::filterSection, "FILTER", {} },
            { ChannelPage::eqSection, "EQ", { p.eqToggle.get() } },
            { ChannelPage::compSection, "COMP", compControls },
            { ChannelPage::vuSection, "VU", { p.vuSourceSelector.get() } },
            { ChannelPage::bloomSection, "BLOOM", { p.bloomSelector.get() } },
            { ChannelPage::outputSection, "OUTPUT", {} },
        };

        for (const auto& group : groups)
        {
            const auto& title = p.titleRects[(size_t) group.section];
            const auto& section = p.sectionRects[(size_t) group.section];
            SCOPED_TRACE (group.title);

            // The title rectangle's width is the page's own measurement, at least as wide as the
            // text.
            EXPECT_EQ (title.getWidth(), ChannelPage::measureTitleWidth (font, group.title));
            EXPECT_GE (title.getWidth(), (int) getTextWidth (font, group.title));
            // Titles sit 26 px below the top of the bottom panel at y 306 and are 18 px tall.
            EXPECT_EQ (title.getY(), 306 + 26);
            EXPECT_EQ (title.getHeight(), 18);

            auto extent = title;
            auto left = title.getRight() + 6;

            // Each control starts 6 px right of the previous item, shares the title's y and
            // height, and widens the group's extent.
            for (auto* control : group.controls)
            {
                EXPECT_EQ (control->getX(), left);
                EXPECT_EQ (control->getY(), title.getY());
                EXPECT_EQ (control->getHeight(), 18);
                left = control->getRight() + 6;
                extent = extent.getUnion (control->getBounds());
            }

            // The whole group, title and controls, must be centred within 1 px on its section and
            // lie inside it.
            EXPECT_NEAR (extent.getCentreX(), section.getCentreX(), 1);
            EXPECT_TRUE (section.contains (extent)) << extent;
        }
    }
}

TEST (ChannelPageSetCompact, TheCurrentModeAgainNeitherLaysOutNorRepaints)
{
    // Counts calls to resized to tell a new layout from none.
    struct CountingPage : ChannelPage
    {
        using ChannelPage::ChannelPage;

        void resized() override
        {
            ++layouts;
            ChannelPage::resized();
        }

        int layouts = 0;
    };

    for (const auto compact : { false, true })
    {
        ProcessorHarness harness (1);
        CountingPage page (harness.processor.apvts, harness.processor.meterState);
        page.setCompact (compact);
        page.setSize (1524, compact ? 336 : 612);
        page.setVisible (true);
        const auto before = page.eqCurve.getBounds();
        RepaintCounter repaints (page);
        // The count is reset after setup, so only the setCompact calls below are counted.
        page.layouts = 0;

        page.setCompact (compact);

        // The same mode again must not lay out, repaint or move anything.
        EXPECT_EQ (page.layouts, 0);
        EXPECT_EQ (repaints.get(), 0);
        EXPECT_EQ (page.eqCurve.getBounds(), before);

        page.setCompact (! compact);

        // The other mode lays out once and repaints, even though the size has not changed yet.
        EXPECT_EQ (page.layouts, 1);
        EXPECT_GT (repaints.get(), 0);
        EXPECT_EQ (page.compactLayout, ! compact);
    }
}

TEST (ChannelPageSetCompact, BackToFullShowsTheDisplayRowWhereItWas)
{
    PageRig rig (1, false);
    auto& p = *rig.page;
    const auto eqBefore = p.eqCurve.getBounds();
    const auto knobBefore = p.inputGain->getBounds();

    // As the editor does it: the mode first, then the page's new height.
    p.setCompact (true);
    p.setSize (1524, 336);
    // Compact moves the knob up by the 276 px of the display row.
    EXPECT_EQ (p.inputGain->getY(), knobBefore.getY() - 276);

    p.setCompact (false);
    p.setSize (1524, 612);

    EXPECT_TRUE (p.eqCurve.isVisible());
    // Back in full view the displays and knobs return to the same bounds as before.
    EXPECT_EQ (p.eqCurve.getBounds(), eqBefore);
    EXPECT_EQ (p.inputGain->getBounds(), knobBefore);
    EXPECT_EQ (p.windowFrame, Bounds (148, 42, 1226, 252));
}

// A session restored in compact view makes the editor switch the page before it has a size.
// Every size down to nothing lays out without a division by zero, a NaN cast to int (the
// sanitizer build checks both) or a negative size.
TEST (ChannelPageSmallSizes, LaysOutWithoutNegativeSizesDownToNothing)
{
    // Sizes from nothing up to part of the full width, in both view heights.
    const juce::Point<int> sizes[] = { { 0, 0 }, { 1, 1 }, { 96, 60 }, { 200, 100 }, { 300, 336 }, { 400, 612 } };

    for (const auto compact : { true, false })
        for (const auto stereo : { false, true })
        {
            ProcessorHarness harness (stereo ? 2 : 1);
            ChannelPage page (harness.processor.apvts, harness.processor.meterState);
            page.setCompact (compact);

            for (const auto size : sizes)
            {
                page.setSize (size.x, size.y);
                // The stereo controls' visibility is set before each layout, and resized is called
                // directly so the layout runs even when setSize leaves the size unchanged.
                page.linkToggle->setVisible (stereo);
                page.stWidth->setVisible (stereo);
                page.monoMakerHz->setVisible (stereo);
                page.resized();

                for (auto* child : page.getChildren())
                {
                    EXPECT_GE (child->getWidth(), 0) << size.toString();
                    EXPECT_GE (child->getHeight(), 0) << size.toString();
                }

                for (const auto& section : page.sectionRects)
                    EXPECT_GE (section.getWidth(), 0) << size.toString();

                // juce::Image needs at least 1 px each way, so a 0 x 0 page paints into a 1 x 1
                // image; the paint must not fail at that size.
                juce::Image image (juce::Image::ARGB, std::max (1, size.x), std::max (1, size.y), true);
                juce::Graphics g (image);
                page.paintEntireComponent (g, false);
            }
        }
}

TEST (ChannelPageSmallSizes, SectionsKeepNoWidthOnceTheVuLeavesTooLittle)
{
    // The numbers fit a scale that stays zero until more than 120 px are left beside the VU: 140 -
    // 20 leaves 120 and gives 0, 141 - 20 leaves 121 and gives more than 0.
    EXPECT_EQ (ChannelPage::sectionScale (0, 0), 0.0f);
    EXPECT_EQ (ChannelPage::sectionScale (140, 20), 0.0f); // 120 px beside the VU
    EXPECT_GT (ChannelPage::sectionScale (141, 20), 0.0f); // 121 px
    // At 1348 px with a 195 px VU, 1153 px are left and 1033 of them go past the 120 px threshold;
    // 1033 is also the summed width of the six other sections in controlRow.
    EXPECT_FLOAT_EQ (ChannelPage::sectionScale (1348, 195), 1033.0f / 1153.0f);

    // A page only a little wider than its margins: the VU keeps its share, the rest collapses.
    ProcessorHarness harness (1);
    ChannelPage page (harness.processor.apvts, harness.processor.meterState);
    // 276 px in all: the margins and 100 px more.
    page.setSize (96 + 80 + 100, 336);

    for (const auto section : { ChannelPage::inputSection, ChannelPage::filterSection, ChannelPage::eqSection,
                                ChannelPage::compSection, ChannelPage::outputSection })
        EXPECT_EQ (page.sectionRects[(size_t) section].getWidth(), 0);
}

TEST (ChannelPageControls, EveryControlIsBoundAndTheStereoOnesStartHidden)
{
    PageRig rig (1);
    auto& p = *rig.page;
    // Fifteen knobs, the two stereo ones included.
    const LabeledKnob* knobs[] = { p.inputGain.get(),   p.outputGain.get(),  p.hpfFreq.get(),    p.lpfFreq.get(),
                                   p.lfGain.get(),      p.hfGain.get(),      p.mfGain.get(),     p.mfFreq.get(),
                                   p.compThresh.get(),  p.compRelease.get(), p.compMakeup.get(), p.compScHpf.get(),
                                   p.bloomAmount.get(), p.stWidth.get(),     p.monoMakerHz.get() };

    for (const auto* knob : knobs)
    {
        // Every knob must be attached to its parameter and be a direct child of the page.
        EXPECT_TRUE (knob->isAttached()) << knob->paramID;
        EXPECT_EQ (knob->getParentComponent(), &p);
    }

    EXPECT_FALSE (p.stWidth->isVisible());
    EXPECT_FALSE (p.monoMakerHz->isVisible());
    EXPECT_FALSE (p.linkToggle->isVisible());
    // The bloom state shown starts at (-1, -1).
    EXPECT_EQ (p.shownBloomState, std::make_pair (-1, -1));
}

// The captions, strips, step kinds and detents that make the knobs behave as designed.
TEST (ChannelPageControls, KnobsCarryTheirCaptionsStripsStepsAndDetents)
{
    PageRig rig (1);
    auto& p = *rig.page;

    // The four step tables as (up to, step) rows, in step units.
    using Table = std::vector<std::pair<double, double>>;
    // An infinite upper bound marks a table's last row, which holds for every value above the row
    // before it.
    constexpr auto infinity = std::numeric_limits<double>::infinity();
    const Table tenths { { infinity, 0.1 } };
    // Steps of 0.1 up to 10, then steps of 1; onesThenTens steps by 1 up to 1000, then by 10.
    const Table tenthsThenOnes { { 10.0, 0.1 }, { infinity, 1.0 } };
    const Table ones { { infinity, 1.0 } };
    const Table onesThenTens { { 1000.0, 1.0 }, { infinity, 10.0 } };

    struct Row
    {
        LabeledKnob* knob;
        const char* caption;
        const char* strip;
        const Table& steps;
        bool detent;
        bool above;
        double detentValue;
    };

    const Row rows[] = {
        { p.inputGain.get(), "TRIM", "gain", tenths, false, false, 0.0 },
        { p.outputGain.get(), "TRIM", "gain", tenths, true, false, -59.5 },
        { p.hpfFreq.get(), "HPF", "freq", onesThenTens, true, false, 20.5 },
        { p.lpfFreq.get(), "LPF", "freq", onesThenTens, true, true, 19500.0 },
        { p.lfGain.get(), "LF GAIN", "gain", tenths, false, false, 0.0 },
        { p.hfGain.get(), "HF GAIN", "gain", tenths, false, false, 0.0 },
        { p.mfGain.get(), "MID GAIN", "gain", tenths, false, false, 0.0 },
        { p.mfFreq.get(), "MID FREQ", "freq", onesThenTens, false, false, 0.0 },
        { p.compThresh.get(), "THRESH", "gain", tenths, false, false, 0.0 },
        { p.compRelease.get(), "RELEASE", "other", tenthsThenOnes, true, true, 500.5 },
        { p.compMakeup.get(), "MAKEUP", "gain", tenths, false, false, 0.0 },
        { p.compScHpf.get(), "SC HPF", "freq", onesThenTens, false, false, 0.0 },
        { p.bloomAmount.get(), "AMOUNT", "other", ones, false, false, 0.0 },
        { p.stWidth.get(), "WIDTH", "other", ones, false, false, 0.0 },
        { p.monoMakerHz.get(), "MONO", "freq", onesThenTens, true, false, 20.5 },
    };

    for (const auto& row : rows)
    {
        auto& slider = row.knob->slider;
        SCOPED_TRACE (row.knob->paramID.toStdString());
        EXPECT_EQ (row.knob->caption, row.caption);
        EXPECT_EQ (row.knob->label.getText(), row.caption);
        EXPECT_EQ (slider.getProperties()["filmstrip"].toString(), row.strip);

        // The slider's step rows are copied into the same pair form so the whole table is compared
        // at once.
        Table steps;

        for (const auto& step : slider.steps)
            steps.emplace_back (step.upTo, step.step);

        EXPECT_EQ (steps, row.steps);
        EXPECT_EQ (slider.hasDetent, row.detent);

        // detentAbove and detentValue are checked only on knobs that have a detent.
        if (row.detent)
        {
            EXPECT_EQ (slider.detentAbove, row.above);
            EXPECT_EQ (slider.detentValue, row.detentValue);
        }
    }

    // The low-pass scale reads 1.5k at its low end and OFF at its high end.
    EXPECT_EQ (p.lpfFreq->slider.getProperties()["scaleLo"].toString(), "1.5k");
    EXPECT_EQ (p.lpfFreq->slider.getProperties()["scaleHi"].toString(), "OFF");
}

TEST (ChannelPageControls, SwitchesAndSelectorsCarryTheirTextsAndColours)
{
    PageRig rig (1);
    auto& p = *rig.page;

    // Each toggle must carry exactly the styles listed: EQ is a slide without LED or button style,
    // and LINK is an LED without slide.
    EXPECT_TRUE (p.eqToggle->slideStyle && ! p.eqToggle->ledStyle && ! p.eqToggle->buttonStyle);
    EXPECT_TRUE (p.compToggle->slideStyle);
    EXPECT_TRUE (p.linkToggle->ledStyle && ! p.linkToggle->slideStyle);
    EXPECT_EQ (p.linkToggle->label, "LINK");

    // The left text, right text and caption are joined with "|" so one comparison checks all
    // three.
    EXPECT_EQ (p.lfFreqSwitch->leftText + "|" + p.lfFreqSwitch->rightText + "|" + p.lfFreqSwitch->caption,
               "60|150|LF FREQ");
    EXPECT_EQ (p.hfFreqSwitch->leftText + "|" + p.hfFreqSwitch->rightText + "|" + p.hfFreqSwitch->caption,
               "8k|16k|HF FREQ");
    // Only the PRE/POST switch is inverted, and it has no caption.
    EXPECT_TRUE (p.preEqSwitch->invert);
    EXPECT_FALSE (p.lfFreqSwitch->invert);
    EXPECT_EQ (p.preEqSwitch->leftText + "|" + p.preEqSwitch->rightText, "PRE|POST");
    EXPECT_TRUE (p.preEqSwitch->caption.isEmpty());

    EXPECT_EQ (p.vuSourceSelector->labels.joinIntoString ("|"), "IN|OUT|GR");
    EXPECT_TRUE (p.vuSourceSelector->segmentColours.isEmpty());
    EXPECT_EQ (p.bloomSelector->labels.joinIntoString ("|"), "OFF|AIR|BODY");
    // The bloom selector carries three segment colours and the VU selector none; only the AIR
    // segment's colour is checked.
    ASSERT_EQ (p.bloomSelector->segmentColours.size(), 3);
    EXPECT_EQ (p.bloomSelector->segmentColours[1], juce::Colour (0xffd9554a));
    EXPECT_EQ (p.bloomSelector->maxFontHeight, 10.0f);
    EXPECT_EQ (p.vuSourceSelector->maxFontHeight, 10.0f);
}

// Hidden stereo controls stay bound: a parameter change reaches them while they are hidden.
TEST (ChannelPageControls, HiddenStereoControlsStillFollowTheirParameters)
{
    PageRig rig (1);
    auto& p = *rig.page;
    // The parameter is set on a mono page, where the width knob is hidden.
    rig.harness.set ("stWidth", 150.0f);

    EXPECT_FALSE (p.stWidth->isVisible());
    // The hidden slider must still read 150.
    EXPECT_NEAR (p.stWidth->slider.getValue(), 150.0, 1e-3);
}
} // namespace
