/*
 * Lays out and paints the channel page: an optional display row (EQ curve, gain-reduction history
 * and three meters) above a row of seven sections whose knobs, switches and selectors are bound to
 * parameters of the value tree. The constructor builds every control and sets its fine steps and
 * detents. resized then works in a fixed order: panels, display row (only outside compact layout),
 * section rectangles, titles with their inline controls, knobs. Each step reads the rectangles the
 * previous one stored. paint draws panels, frames, titles and the side artwork from those
 * rectangles, and paintOverChildren adds a cached bezel round the display row.
 */
#include "editor/ChannelPage.h"

#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/look/FilmstripCache.h"
#include "editor/look/GradientFill.h"
#include "editor/widgets/meters/LayerOcclusion.h"
#include "shell/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace
{
// The page's own colours beyond the palette.
const juce::Colour windowWell { 0xff0a0c0f };      // the display row's well
const juce::Colour titleEngraving { 0xffd8dbe1 };  // the product title
const juce::Colour engravingShadow { 0x8c000000 }; // the etched text's dark copy
const juce::Colour emblemInk { 0xebffffff };
const juce::Colour panelRail { 0xff0c0e11 };
const juce::Colour panelScrew { 0xff34383f };
const juce::Colour sectionFrame = ConsolePalette::outline.brighter (0.25f);

// The bezel round the display row.
const juce::Colour bezelRing { 0x55000000 };
const juce::Colour bezelLip { 0x1effffff };
const juce::Colour bezelInnerLine { 0xaa070910 };
const juce::Colour shadeTop { 0xa6000000 };
const juce::Colour shadeLeft { 0x64000000 };
const juce::Colour shadeBottom { 0x30d4dae4 };
const juce::Colour shadeRight { 0x1ec6cdd8 };

// layOutTitles pairs sectionTitles[i] with static_cast<Section> (i), so this array must follow the
// order of the Section enumeration.
const char* const sectionTitles[] = { "INPUT", "FILTER", "EQ", "COMP", "VU", "BLOOM", "OUTPUT" };
const char* const ringText = "TALVO AUDIO | DEVELOPMENT LAB | ";

constexpr float titleFontHeight = 11.0f;
constexpr int titleHeight = 18;
constexpr int numEmblemRays = 56;

// Where the page's controls sit against the knob row's centre line.
constexpr int upperKnobOffset = -43;
constexpr int lowerKnobOffset = 41;

// Casts toward zero, which floors the non-negative widths it is used on: 0.48 × 801 = 384.48 gives
// 384.
int truncated (float value) noexcept
{
    return static_cast<int> (value);
}

juce::Font titleFont()
{
    return makeFont (titleFontHeight, true);
}

// One edge shade of the bezel: a gradient from `colour` at `from` to transparent at `to`,
// filling `area`.
void fillEdgeShade (juce::Graphics& g, juce::Colour colour, juce::Point<float> from, juce::Point<float> to,
                    juce::Rectangle<float> area)
{
    applyGradientFill (g, juce::ColourGradient (colour, from, juce::Colours::transparentBlack, to, false));
    g.fillRect (area);
}
} // namespace

// buildControls must run first, because hiding width and mono maker and setting steps and detents
// dereference the knobs it creates. linkToggle must exist before any layout, since layOutTitles
// reads its visibility.
ChannelPage::ChannelPage (juce::AudioProcessorValueTreeState& treeToUse, std::shared_ptr<MeterState> meterState)
    : tree (treeToUse),
      eqCurve (treeToUse, meterState),
      grHistoryDisplay (meterState),
      inputMeter ("IN", -60.0f, 6.0f),
      outputMeter ("OUT", -60.0f, 6.0f),
      reductionMeter ("GR")
{
    buildControls();

    // Width and mono maker only mean something in stereo: the editor shows them when the
    // instance has two channels.
    stWidth->setVisible (false);
    monoMakerHz->setVisible (false);

    setStepsAndDetents();

    // Created hidden. layOutTitles widens the COMP title group only while it is visible, so a
    // change of its visibility takes effect at the next resized.
    linkToggle = std::make_unique<SectionToggle> (tree, ParamIds::compLink, ConsolePalette::accent, "LINK", false, true,
                                                  false);
    addAndMakeVisible (*linkToggle);
    linkToggle->setVisible (false);

    addAndMakeVisible (eqCurve);
    addAndMakeVisible (grHistoryDisplay);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (reductionMeter);
    addAndMakeVisible (outputMeter);

    // The flag depends on compactLayout, so setCompact computes it again whenever the layout mode
    // changes.
    updatePanelImageFlag();
}

ChannelPage::~ChannelPage() = default;

void ChannelPage::buildControls()
{
    using namespace ConsolePalette;

    inputGain = createLabeledKnob (ParamIds::inputGain, "TRIM", bronze);
    outputGain = createLabeledKnob (ParamIds::outputGain, "TRIM", bronze);

    polarityDot = std::make_unique<PolarityDot> (tree, ParamIds::polarity);
    addAndMakeVisible (*polarityDot);

    hpfFreq = createLabeledKnob (ParamIds::hpfFreq, "HPF", slate);
    lpfFreq = createLabeledKnob (ParamIds::lpfFreq, "LPF", slate);
    lpfFreq->slider.getProperties().set ("scaleLo", "1.5k");
    lpfFreq->slider.getProperties().set ("scaleHi", "OFF");

    lfGain = createLabeledKnob (ParamIds::lfGain, "LF GAIN", bronze);
    hfGain = createLabeledKnob (ParamIds::hfGain, "HF GAIN", bronze);
    mfGain = createLabeledKnob (ParamIds::mfGain, "MID GAIN", bronze);
    mfFreq = createLabeledKnob (ParamIds::mfFreq, "MID FREQ", slate);

    eqToggle = std::make_unique<SectionToggle> (tree, ParamIds::eqOn, accent, "", false, false, true);
    addAndMakeVisible (*eqToggle);

    lfFreqSwitch = std::make_unique<FreqSwitch> (tree, ParamIds::lfFreqHi, "60", "150", "LF FREQ");
    hfFreqSwitch = std::make_unique<FreqSwitch> (tree, ParamIds::hfFreqHi, "8k", "16k", "HF FREQ");
    addAndMakeVisible (*lfFreqSwitch);
    addAndMakeVisible (*hfFreqSwitch);

    compThresh = createLabeledKnob (ParamIds::compThresh, "THRESH", bronze);
    compRelease = createLabeledKnob (ParamIds::compRelease, "RELEASE", sage);
    compMakeup = createLabeledKnob (ParamIds::compMakeup, "MAKEUP", bronze);
    compScHpf = createLabeledKnob (ParamIds::compScHpf, "SC HPF", slate);

    compToggle = std::make_unique<SectionToggle> (tree, ParamIds::compOn, accent, "", false, false, true);
    addAndMakeVisible (*compToggle);

    // The switch reads PRE on the left, and PRE means the parameter is on.
    preEqSwitch = std::make_unique<FreqSwitch> (tree, ParamIds::compPreEq, "PRE", "POST", "");
    // The switch draws its own state, so the repaint lets the inverted reading show without
    // waiting for a parameter change.
    preEqSwitch->invert = true;
    preEqSwitch->repaint();
    addAndMakeVisible (*preEqSwitch);

    vuMeter = std::make_unique<AnalogVU>();
    addAndMakeVisible (*vuMeter);

    vuSourceSelector = std::make_unique<PushSelector> (
        tree, ParamIds::vuSource, juce::StringArray { "IN", "OUT", "GR" }, accent, 10.0f, juce::Array<juce::Colour>());
    addAndMakeVisible (*vuSourceSelector);

    bloomAmount = createLabeledKnob (ParamIds::bloomAmount, "AMOUNT", sage);

    const auto& modeColours = bloomModeColours;
    // One colour per mode, taken from bloomModeColours in order. vuSourceSelector above passes an
    // empty colour array instead.
    bloomSelector = std::make_unique<PushSelector> (
        tree, ParamIds::bloomMode, juce::StringArray { "OFF", "AIR", "BODY" }, accent, 10.0f,
        juce::Array<juce::Colour> (modeColours.data(), (int) modeColours.size()));
    addAndMakeVisible (*bloomSelector);

    stWidth = createLabeledKnob (ParamIds::stWidth, "WIDTH", sage);
    monoMakerHz = createLabeledKnob (ParamIds::monoMakerHz, "MONO", slate);
}

void ChannelPage::setStepsAndDetents()
{
    // Each of the fifteen knobs built in buildControls gets a step kind here. The numbers are
    // handed unchanged to setFineStepKind.
    const std::pair<LabeledKnob*, int> stepKinds[] = {
        { inputGain.get(), 1 },   { outputGain.get(), 1 },  { hpfFreq.get(), 4 },     { lpfFreq.get(), 4 },
        { lfGain.get(), 1 },      { hfGain.get(), 1 },      { mfGain.get(), 1 },      { mfFreq.get(), 4 },
        { compThresh.get(), 1 },  { compRelease.get(), 2 }, { compMakeup.get(), 1 },  { compScHpf.get(), 4 },
        { bloomAmount.get(), 3 }, { stWidth.get(), 3 },     { monoMakerHz.get(), 4 },
    };

    for (const auto& [knob, kind] : stepKinds)
        knob->slider.setFineStepKind (kind, {}, {});

    // Fine steps cross each OFF, AUTO or -inf zone in one step.
    const auto setDetent = [] (LabeledKnob& knob, double value, bool zoneAbove)
    {
        knob.slider.hasDetent = true;
        knob.slider.detentAbove = zoneAbove;
        knob.slider.detentValue = value;
    };

    // outputGain, hpfFreq and monoMakerHz mark their zone below the detent value, lpfFreq and
    // compRelease above it.
    setDetent (*outputGain, -59.5, false);
    setDetent (*hpfFreq, 20.5, false);
    setDetent (*lpfFreq, 19500.0, true);
    setDetent (*compRelease, 500.5, true);
    setDetent (*monoMakerHz, 20.5, false);
}

// Reads compactLayout to choose between the compact and full panel images.
void ChannelPage::updatePanelImageFlag()
{
    // The editor draws the panel artwork of the current mode; when that image does not decode the
    // page draws its own panels instead, so the page never shows neither.
    hasPanelImage = getCachedImage (compactLayout ? "panel_bg_compact.png" : "panel_bg.png").isValid();
}

// Wraps the free function so that each knob becomes a visible child as soon as it is made. The
// constructor hides width and mono maker again afterwards.
std::unique_ptr<LabeledKnob> ChannelPage::createLabeledKnob (const juce::String& paramID, const juce::String& caption,
                                                             juce::Colour colour)
{
    auto knob = ::createLabeledKnob (tree, paramID, caption, colour);
    addAndMakeVisible (*knob);
    return knob;
}

void ChannelPage::setCompact (bool shouldBeCompact)
{
    // An unchanged mode returns here, so repeated calls cost no re-layout or repaint.
    if (shouldBeCompact == compactLayout)
        return;

    compactLayout = shouldBeCompact;
    updatePanelImageFlag();
    resized();
    repaint();
}

//==============================================================================
float ChannelPage::sectionScale (int contentWidth, int vuWidth) noexcept
{
    // Gives the factor applied to the design shares of the sections beside the VU. With
    // contentWidth 920 and vuWidth 133, besideVu is 787 and the factor is 667 / 787 ≈ 0.8475. At
    // 120 px or less it is 0, and every section but VU and BLOOM collapses to zero width.
    const auto besideVu = contentWidth - vuWidth;

    if (besideVu <= 120)
        return 0.0f;

    return static_cast<float> (besideVu - 120) / static_cast<float> (besideVu);
}

void ChannelPage::resized()
{
    // Margins of 48 px at each side and 30 px at top and bottom, clamped so that a tiny page gives
    // empty rather than negative panels.
    const auto cw = std::max (getWidth() - 96, 0);
    const auto ch = std::max (getHeight() - 60, 0);

    if (compactLayout)
    {
        // Compact layout has no top panel and no window frame, so paintArtwork draws no well and
        // paintOverChildren draws no bezel.
        topPanel = {};
        windowFrame = {};
        bottomPanel = { 48, 30, cw, ch };
    }
    else
    {
        // The top panel takes at most 276 px, and the bottom panel takes the rest of the height
        // below it.
        topPanel = { 48, 30, cw, std::min (ch, 276) };
        bottomPanel = { 48, 30 + topPanel.getHeight(), cw, ch - topPanel.getHeight() };
    }

    for (auto* display : std::initializer_list<juce::Component*> { &eqCurve, &grHistoryDisplay, &inputMeter,
                                                                   &reductionMeter, &outputMeter })
        display->setVisible (! compactLayout);

    if (! compactLayout)
        layOutDisplayRow();

    layOutSections();
    layOutTitles();
    layOutControls();

    // Whenever the bottom panel is at least 200 px wide (c ≥ 120 in layOutSections), both side
    // areas come out 100 px wide. The input section starts 60 + 40 px in from the panel's left,
    // and the output section ends 20 px short of c, leaving 80 + 20 px at the right.
    const auto& input = sectionRects[inputSection];
    const auto& output = sectionRects[outputSection];
    const auto sideHeight = std::max (bottomPanel.getHeight() - 24, 0);

    titleArea = { bottomPanel.getX(), bottomPanel.getY() + 12, input.getX() - bottomPanel.getX(), sideHeight };
    emblemArea = { output.getRight(), bottomPanel.getY() + 12, bottomPanel.getRight() - output.getRight(), sideHeight };

    // A layout can move the artwork without changing the page's bounds (the COMP title making
    // room for LINK), and JUCE repaints only a moved child's own bounds: repaint the whole page.
    ++layoutVersion;
    // The cached bezel is drawn from windowFrame, which this layout may have moved.
    bezelLayer.invalidate();
    repaint();
}

void ChannelPage::layOutDisplayRow()
{
    // Example for a top panel 1000 px wide: c = 920, a = 800 after the 60 px at each side. That
    // gives eqW 384, gap 6, grW 232, gap 6, then 172 px for the meters, split 57, 57 and 58.
    const auto c = std::max (topPanel.getWidth() - 80, 0);
    const auto rowH = std::max (topPanel.getHeight() - 24, 0);
    const auto rowY = topPanel.getY() + 12;
    const auto left = std::min (c, 60);
    const auto x0 = topPanel.getX() + left;
    auto a = c - left;
    a -= std::min (a, 60);

    // Each width takes at most what is left, so the meters shrink first on a narrow page.
    const auto eqW = std::min (truncated (static_cast<float> (a) * 0.48f), a);
    const auto grW0 = truncated (static_cast<float> (a) * 0.29f);
    a -= eqW;
    const auto gap1 = std::min (a, 6);
    a -= gap1;
    const auto grW = std::min (grW0, a);
    a -= grW;
    const auto gap2 = std::min (a, 6);
    a -= gap2;

    eqCurve.setBounds (x0 + 40, rowY, eqW, rowH);
    grHistoryDisplay.setBounds (x0 + eqW + gap1 + 40, rowY, grW, rowH);

    // m is the meters' left edge before their 42 px offset, which is 2 px more than the 40 px the
    // EQ and history displays are shifted.
    const auto m = x0 + eqW + gap1 + grW + gap2;
    const auto third = a / 3;
    const auto m1 = std::min (a, third);
    a -= m1;
    const auto m2 = std::min (a, third);
    a -= m2;

    // Each meter is 4 px narrower than its share, leaving a 4 px gap between neighbours. The
    // output meter takes the remainder, so rounding from the thirds lands on it.
    inputMeter.setBounds (m + 42, rowY, std::max (m1 - 4, 0), rowH);
    reductionMeter.setBounds (m + m1 + 42, rowY, std::max (m2 - 4, 0), rowH);
    outputMeter.setBounds (m + m1 + m2 + 42, rowY, std::max (a - 4, 0), rowH);

    windowFrame = {};

    // reductionMeter is not listed, but it lies between the input and output meters on the same
    // row, so it falls inside the union whenever both of them are non-empty.
    for (auto* display :
         std::initializer_list<juce::Component*> { &eqCurve, &grHistoryDisplay, &inputMeter, &outputMeter })
    {
        const auto bounds = display->getBounds();

        if (! bounds.isEmpty())
            windowFrame = windowFrame.isEmpty() ? bounds : windowFrame.getUnion (bounds);
    }
}

void ChannelPage::layOutSections()
{
    // Worked for c = 920: vuW 133, scale ≈ 0.8475. The widths come out input 66, filter 58, EQ
    // 191, comp 159 and VU 133, which is 607 of the 800 px available. BLOOM gets 135 and OUTPUT
    // 58.
    const auto c = std::max (bottomPanel.getWidth() - 80, 0);
    const auto sh = std::max (bottomPanel.getHeight() - 24, 0);
    const auto sy = bottomPanel.getY() + 12;
    const auto left = std::min (c, 60);
    auto px = bottomPanel.getX() + left;
    auto a = c - left;
    a -= std::min (a, 60);

    const auto vuW = truncated (static_cast<float> (c) * 0.145f);
    const auto s = sectionScale (c, vuW);
    const auto designWidth = [c, s] (float share) { return truncated (static_cast<float> (c) * share * s); };

    // Sections are placed left to right, and each is clamped to what remains, so on a narrow page
    // the right-hand sections shrink first, down to zero width. Every rectangle is shifted 40 px
    // right of the running position px.
    const auto place = [&] (Section section, int width)
    {
        width = std::min (width, a);
        a -= width;
        sectionRects[(size_t) section] = { px + 40, sy, width, sh };
        px += width;
    };

    const auto filterWidth = designWidth (0.075f); // OUTPUT gets the FILTER width too

    place (inputSection, designWidth (0.085f));
    place (filterSection, filterWidth);
    place (eqSection, designWidth (0.245f));
    place (compSection, designWidth (0.205f));
    place (vuSection, vuW);

    // BLOOM takes what is left, OUTPUT sits at the right end.
    const auto oW = std::min (filterWidth, a);
    // OUTPUT is right-aligned in the remainder and BLOOM fills the space in between. px + a stays
    // equal to the start position plus the initial a throughout placement, so OUTPUT's right edge
    // does not depend on the other widths.
    sectionRects[outputSection] = { px + a - oW + 40, sy, oW, sh };
    sectionRects[bloomSection] = { px + 40, sy, a - oW, sh };
}

int ChannelPage::measureTitleWidth (const juce::Font& font, const juce::String& text)
{
    // Two extra pixels keep the measured text from being clipped once it is rounded.
    return juce::roundToInt (getTextWidth (font, text)) + 2;
}

int ChannelPage::sectionCentreX (Section section) const noexcept
{
    const auto& r = sectionRects[(size_t) section];
    return r.getX() + r.getWidth() / 2;
}

void ChannelPage::layOutTitles()
{
    const auto font = titleFont();
    const auto ty = bottomPanel.getY() + 26;
    const auto linkShown = linkToggle->isVisible();

    for (int i = 0; i < numSections; ++i)
    {
        const auto section = static_cast<Section> (i);
        const auto tw = measureTitleWidth (font, sectionTitles[i]);
        const auto cx = sectionCentreX (section);

        // The title and the controls beside it are centred as one group over the section.
        int groupExtra = 0;

        // groupExtra is the span of the inline controls after the title. For VU and BLOOM it is a
        // 6 px gap plus a 110 px selector, which is 116. For EQ it is 6 + 34 = 40. For COMP,
        // toggle and switch end at tw + 108, and LINK at tw + 164.
        if (section == vuSection || section == bloomSection)
            groupExtra = 116;
        else if (section == eqSection)
            groupExtra = 40;
        else if (section == compSection)
            groupExtra = linkShown ? 164 : 108;

        // Centres title plus controls as one group. An EQ section centred at x = 300 with a 20 px
        // title puts the title at 300 − 30 = 270.
        const auto titleX = cx - (tw + groupExtra) / 2;
        titleRects[(size_t) i] = { titleX, ty, tw, titleHeight };

        switch (section)
        {
            case vuSection: vuSourceSelector->setBounds (titleX + tw + 6, ty, 110, titleHeight); break;
            case bloomSection: bloomSelector->setBounds (titleX + tw + 6, ty, 110, titleHeight); break;
            case eqSection: eqToggle->setBounds (titleX + tw + 6, ty, 34, titleHeight); break;
            case compSection:
                compToggle->setBounds (titleX + tw + 6, ty, 34, titleHeight);
                preEqSwitch->setBounds (titleX + tw + 46, ty, 62, titleHeight);

                // A hidden LINK keeps its old bounds, so it is only placed while visible.
                if (linkShown)
                    linkToggle->setBounds (titleX + tw + 114, ty, 50, titleHeight);

                break;
            case inputSection:
            case filterSection:
            case outputSection:
            case numSections: break;
        }
    }
}

void ChannelPage::layOutControls()
{
    const auto& vu = sectionRects[vuSection];
    const auto& eq = sectionRects[eqSection];
    const auto& comp = sectionRects[compSection];
    const auto& bloom = sectionRects[bloomSection];
    const auto& output = sectionRects[outputSection];

    const auto sy = vu.getY();
    const auto sh = vu.getHeight();
    // Upper knobs sit 43 px above this line and lower knobs 41 px below it. The input's polarity
    // dot and the EQ frequency switches hang a further 59–63 px down.
    const auto k = sy + truncated (0.4f * static_cast<float> (sh)); // the knob row's centre line
    const auto upperY = k + upperKnobOffset;
    const auto lowerY = k + lowerKnobOffset;

    const auto placeKnob = [] (LabeledKnob& knob, int x, int y) { knob.setBounds (x, y, knobSize, knobSize); };

    const auto inputCentre = sectionCentreX (inputSection);
    placeKnob (*inputGain, inputCentre - 43, upperY);
    polarityDot->setBounds (inputCentre - 15, k + 63, 30, 30);

    const auto filterCentre = sectionCentreX (filterSection);
    placeKnob (*hpfFreq, filterCentre - 43, upperY);
    placeKnob (*lpfFreq, filterCentre - 43, lowerY);

    // Three equal EQ columns. For a width of 191, u = x + 31 and e3 = 63, so the column centres
    // are x + 31, x + 94 and x + 157.
    const auto u = eq.getX() + eq.getWidth() / 6;
    const auto e3 = eq.getWidth() / 3;
    placeKnob (*lfGain, u - 43, upperY);
    placeKnob (*mfGain, u + e3 - 43, upperY);
    placeKnob (*mfFreq, u + e3 - 43, lowerY);
    placeKnob (*hfGain, u + 2 * e3 - 43, upperY);
    lfFreqSwitch->setBounds (u - 36, k + 59, 72, 40);
    hfFreqSwitch->setBounds (u + 2 * e3 - 36, k + 59, 72, 40);

    // 172 reserves two 86 px columns, with the rest split into three gaps of at least 6. A 159 px
    // section gives (−13) / 3 = −4, which is clamped to 6, and a 250 px section gives gaps of 26.
    const auto compGap = std::max ((comp.getWidth() - 172) / 3, 6);
    placeKnob (*compThresh, comp.getX() + compGap, upperY);
    placeKnob (*compMakeup, comp.getX() + compGap, lowerY);
    placeKnob (*compRelease, comp.getX() + 2 * compGap + 86, upperY);
    placeKnob (*compScHpf, comp.getX() + 2 * compGap + 86, lowerY);

    // Stereo stacks two meters, so it may take twice the height.
    const auto stereoShown = stWidth->isVisible();
    // The VU sits 24 px below the section top and is capped at 100 px, or 200 px in stereo. When
    // there is more room it is centred, so vh 150 in mono gives a height of 100 and a 25 px
    // offset.
    const auto cap = stereoShown ? 200 : 100;
    const auto vh = std::max (std::max (vu.getHeight(), 0) - 24, 0);
    const auto vuHeight = std::min (vh, cap);
    const auto vuY = vu.getY() + 24 + (vh > cap ? (vh - cap) / 2 : 0);
    vuMeter->setBounds (vu.getX() + 4, vuY, std::max (vu.getWidth() - 8, 0), vuHeight);

    const auto bloomGap = std::max ((bloom.getWidth() - 172) / 3, 6);
    // Centres the amount knob over the two lower columns, which run from x + gap to x + 2 gap +
    // 172. With the 6 px minimum gap it lands at bloom.getX() + 52.
    placeKnob (*bloomAmount, (3 * bloomGap + 2 * bloom.getX() + 172) / 2 - 43, upperY);

    // Width and mono maker are placed only while shown. Their visibility is read through stWidth
    // alone.
    if (stereoShown)
    {
        placeKnob (*stWidth, bloom.getX() + bloomGap, lowerY);
        placeKnob (*monoMakerHz, bloom.getX() + 2 * bloomGap + 86, lowerY);
    }

    placeKnob (*outputGain, output.getX() + output.getWidth() / 2 - 43, upperY);
}

//==============================================================================
void ChannelPage::paint (juce::Graphics& g)
{
    // When this flag is set, paint leaves all the artwork out. paintArtwork is separate and const,
    // so it can still be drawn into another context.
    if (artworkDrawnByParent)
        return;

    // A repaint that lies under the VU's window layers (a needle moving) draws nothing here.
    if (vuMeter != nullptr && isPaintCoveredByLayers (g, *this, vuMeter->getVisibleLayers()))
        return;

    paintArtwork (g);
}

void ChannelPage::paintArtwork (juce::Graphics& g) const
{
    // Without the decoded panel image, each non-empty panel gets the drawn substitute. In compact
    // layout that is only the bottom panel.
    if (! hasPanelImage)
        for (const auto& panel : { topPanel, bottomPanel })
            if (! panel.isEmpty())
                drawFallbackPanel (g, panel);

    // The well uses a 5 px corner radius, the same radius the bezel uses to clip its shades.
    if (! windowFrame.isEmpty())
    {
        g.setColour (windowWell);
        g.fillRoundedRectangle (windowFrame.toFloat(), 5.0f);
    }

    paintSectionFrames (g);
    paintTitles (g);
    paintProductTitle (g);
    paintEmblem (g);
}

void ChannelPage::paintSectionFrames (juce::Graphics& g) const
{
    g.setColour (sectionFrame);

    for (const auto& s : sectionRects)
    {
        // A 3.5 px inset puts the 1.2 px line on pixel centres. Shrinking by 7 puts the right edge
        // 3.5 px in as well, and the max calls keep tiny sections from giving negative sizes.
        const auto w = (float) std::max (std::max (s.getWidth() - 6, 0) - 1, 0);
        const auto h = (float) std::max (std::max (s.getHeight() - 6, 0) - 1, 0);
        g.drawRoundedRectangle ((float) s.getX() + 3.5f, (float) s.getY() + 3.5f, w, h, 6.0f, 1.2f);
    }
}

void ChannelPage::paintTitles (juce::Graphics& g) const
{
    g.setColour (ConsolePalette::accent);
    g.setFont (titleFont());

    // Each title is drawn in the rectangle layOutTitles computed for its section, including
    // sections narrowed to zero width.
    for (size_t i = 0; i < titleRects.size(); ++i)
        g.drawText (sectionTitles[i], titleRects[i], juce::Justification::centred, true);
}

void ChannelPage::paintProductTitle (juce::Graphics& g) const
{
    const auto area = titleArea.toFloat();
    // The font size follows the area's width within 12..16. A 100 px area gives 16.5, which is
    // clamped to 16, with 20 px lines placed just above and below the vertical centre.
    const auto fs = juce::jlimit (12.0f, 16.0f, 0.165f * area.getWidth());
    const auto lh = fs + 4.0f;
    const auto cy = area.getY() + area.getHeight() / 2.0f;

    drawEtchedText (g, "MIROVEL", { area.getX(), cy - lh, area.getWidth(), lh }, fs, titleEngraving);
    drawEtchedText (g, "CHANNEL", { area.getX(), cy, area.getWidth(), lh }, fs, titleEngraving);
}

void ChannelPage::paintEmblem (juce::Graphics& g) const
{
    const auto area = emblemArea.toFloat();
    // The emblem radius is limited by both height and width. A 100 × 200 area gives min (44, 47) =
    // 44.
    const auto radius = std::min (0.22f * area.getHeight(), 0.47f * area.getWidth());
    const auto centre = area.getCentre();
    const auto pointAt = [centre] (float angle, float distance)
    { return centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * distance; };

    g.setColour (emblemInk);

    // A sunburst of rays in three lengths.
    const auto rayThickness = std::max (0.013f * radius, 0.6f);

    for (int i = 0; i < numEmblemRays; ++i)
    {
        const auto angle = (float) i * juce::MathConstants<float>::twoPi / (float) numEmblemRays;
        // Rays cycle through 0.82, 0.6 and 0.72 of the radius and all start at 0.3, leaving the
        // centre empty. 56 is not a multiple of 3, so the cycle restarts one step early where the
        // last ray meets the first.
        const auto lengthFactor = i % 3 == 0 ? 0.82f : (i % 3 == 1 ? 0.6f : 0.72f);
        g.drawLine (juce::Line<float> (pointAt (angle, 0.3f * radius), pointAt (angle, lengthFactor * radius)),
                    rayThickness);
    }

    // The maker line set round the rays, clockwise from the top, each letter standing on the ring.
    const juce::String ring (ringText);
    const auto n = ring.length();
    const auto fh = std::max (0.165f * radius, 6.0f);
    g.setFont (makeFont (fh, true));

    for (int k = 0; k < n; ++k)
    {
        // Angle 0 is at the top, and the angle grows clockwise because y grows downward. Each
        // character gets an equal share of the full circle.
        const auto angle = (float) k * juce::MathConstants<float>::twoPi / (float) n
                           - juce::MathConstants<float>::halfPi;
        const auto p = pointAt (angle, 0.9f * radius);

        juce::Graphics::ScopedSaveState saved (g);
        // Turning each letter by its angle plus a quarter turn makes its upright point away from
        // the centre.
        g.addTransform (juce::AffineTransform::rotation (angle + juce::MathConstants<float>::halfPi, p.x, p.y));
        g.drawText (juce::String::charToString (ring[k]),
                    juce::Rectangle<float> (p.x - 10.0f, p.y - fh, 20.0f, 2.0f * fh), juce::Justification::centred,
                    true);
    }
}

void ChannelPage::drawEtchedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                                  float height, juce::Colour colour)
{
    g.setFont (makeFont (height, true));
    g.setColour (engravingShadow);
    // The dark copy one pixel lower shows under the coloured text as an engraved edge.
    g.drawText (text, area.translated (0.0f, 1.0f), juce::Justification::centred, true);
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, true);
}

void ChannelPage::drawFallbackPanel (juce::Graphics& g, juce::Rectangle<int> area)
{
    const auto r = area.toFloat();
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    g.setColour (ConsolePalette::surface);
    g.fillRoundedRectangle (r, 8.0f);
    g.setColour (ConsolePalette::outline);
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 8.0f, 1.5f);

    g.setColour (panelRail);
    // Two 22 px rails run 4 px in from each side, 5 px short of top and bottom.
    g.fillRoundedRectangle (x + 4.0f, y + 5.0f, 22.0f, h - 10.0f, 4.0f);
    g.fillRoundedRectangle (x + w - 26.0f, y + 5.0f, 22.0f, h - 10.0f, 4.0f);

    g.setColour (panelScrew);

    // The four screws sit 15 px in from the sides and 16 px from top and bottom, inside the rails.
    for (const auto& centre :
         { juce::Point<float> (x + 15.0f, y + 16.0f), juce::Point<float> (x + 15.0f, y + h - 16.0f),
           juce::Point<float> (x + w - 15.0f, y + 16.0f), juce::Point<float> (x + w - 15.0f, y + h - 16.0f) })
        g.drawEllipse (juce::Rectangle<float> (10.0f, 10.0f).withCentre (centre), 1.2f);
}

void ChannelPage::paintOverChildren (juce::Graphics& g)
{
    // No frame exists in compact layout or when every display is empty.
    if (windowFrame.isEmpty())
        return;

    // The bezel draws only along the frame's edges: its shades reach 18 px in from the top, 14 from
    // the left, 9 from the right and 8 from the bottom, its ring and lip 2 px beyond the frame.
    // Copying the layer only there leaves the displays' insides alone.
    const auto f = windowFrame;
    juce::RectangleList<int> edges;
    // Each strip reaches one pixel past its shade (19 down, 9 up, 15 in at the left, 10 at the
    // right) and 3 px outside the frame, which covers the ring and the lip.
    edges.add (juce::Rectangle<int>::leftTopRightBottom (f.getX() - 3, f.getY() - 3, f.getRight() + 3, f.getY() + 19));
    edges.add (juce::Rectangle<int>::leftTopRightBottom (f.getX() - 3, f.getBottom() - 9, f.getRight() + 3,
                                                         f.getBottom() + 3));
    edges.add (juce::Rectangle<int>::leftTopRightBottom (f.getX() - 3, f.getY(), f.getX() + 15, f.getBottom()));
    edges.add (juce::Rectangle<int>::leftTopRightBottom (f.getRight() - 10, f.getY(), f.getRight() + 3, f.getBottom()));

    // An empty clip means none of the bezel is visible in this repaint.
    if (! g.reduceClipRegion (edges))
        return;

    // The layer covers the frame plus 3 px. resized invalidates it whenever windowFrame may have
    // moved.
    bezelLayer.draw (g, *this, windowFrame.expanded (3), [this] (juce::Graphics& layer) { paintBezel (layer); });
}

void ChannelPage::paintBezel (juce::Graphics& g) const
{
    const auto frame = windowFrame.toFloat();
    const auto x = frame.getX(), y = frame.getY(), w = frame.getWidth(), h = frame.getHeight();

    g.setColour (bezelRing);
    // The ring lies one pixel outside the frame, and the lip runs along the bottom 1.4 px below
    // it, 5 px short of each corner.
    g.drawRoundedRectangle (x - 1.0f, y - 1.0f, std::max (w + 2.0f, 0.0f), std::max (h + 2.0f, 0.0f), 6.0f, 1.2f);

    g.setColour (bezelLip);
    g.drawLine (x + 5.0f, y + h + 1.4f, x + w - 5.0f, y + h + 1.4f, 1.0f);

    {
        juce::Graphics::ScopedSaveState saved (g);
        juce::Path well;
        well.addRoundedRectangle (frame, 5.0f);
        // Clipping to the well's rounded shape keeps the edge shades out of its corners.
        g.reduceClipRegion (well);

        fillEdgeShade (g, shadeTop, { x, y }, { x, y + 17.0f }, { x, y, w, 18.0f });
        fillEdgeShade (g, shadeLeft, { x, y }, { x + 13.0f, y }, { x, y, 14.0f, h });
        fillEdgeShade (g, shadeBottom, { x, y + h }, { x, y + h - 8.0f }, { x, y + h - 8.0f, w, 8.0f });
        fillEdgeShade (g, shadeRight, { x + w, y }, { x + w - 9.0f, y }, { x + w - 9.0f, y, 9.0f, h });
    }

    g.setColour (bezelInnerLine);
    // The inner line sits half a pixel inside the frame, on the well's own 5 px radius.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), 5.0f, 1.0f);
}
