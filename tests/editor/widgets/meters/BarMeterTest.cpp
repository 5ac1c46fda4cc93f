/*
 * Tests the bar-meter ballistics model, the BarMeter and GRMeter components that draw it, and
 * gain-reduction cleaning. Ticker wraps a BarMeterBallistics and feeds it peak and RMS readings
 * the way the editor's timer would, taking the repaint flag after every single update so the tests
 * can count repaints. Each barCases entry runs on a fresh Ticker, so no state carries between
 * cases. The component tests either count repaint requests with RepaintCounter or render to an
 * image and probe pixels. Those pixel positions come from MeterFrameLayout and MeterBarColumns, so
 * they follow the real layout.
 */
#include <gtest/gtest.h>

#include "editor/widgets/meters/BarMeter.h"
#include "editor/widgets/meters/GRMeter.h"
#include "editor/widgets/meters/MeterFrame.h"
#include "editor/widgets/meters/MeterTestSupport.h"

#include <cmath>
#include <functional>
#include <limits>

namespace
{
// Converts dB to linear amplitude as 10^(db/20), so -20 dB gives 0.1 and -6.0206 dB gives 0.5;
// tests use it to feed readings that land on exact dB values.
float amplitudeOf (float db)
{
    return std::pow (10.0f, db / 20.0f);
}

// The model of a page meter (-60 to +6 dB) driven as the editor's timer drives it, counting the
// repaints it asks for.
struct Ticker
{
    // The page scale runs from -60 to +6 dB; -60 is the floor that levels, holds and readings
    // clamp to.
    BarMeterBallistics model { -60.0f, 6.0f };
    // Counts only the updates after which takeRepaint returned true; cases reset it to measure a
    // later stretch on its own.
    int repaints = 0;

    // Both channels get the same amplitude, and the repaint flag is taken after each update, so
    // one update's request never merges with the next one's.
    void peak (float amplitude, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            model.setPeak (amplitude, amplitude);
            repaints += model.takeRepaint() ? 1 : 0;
        }
    }

    void rms (float amplitude, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            model.setRms (amplitude, amplitude);
            repaints += model.takeRepaint() ? 1 : 0;
        }
    }

    // One editor update is a peak reading followed by an RMS reading; each is counted on its own,
    // so one tick can add up to two repaints.
    void tick (float peakAmplitude, float rmsAmplitude, int times = 1)
    {
        for (int i = 0; i < times; ++i)
        {
            peak (peakAmplitude);
            rms (rmsAmplitude);
        }
    }
};

// The description is shown through SCOPED_TRACE so that a failure names its case; run drives and
// checks a fresh Ticker.
struct BarCase
{
    const char* edgeCase;
    std::function<void (Ticker&)> run;
};

const BarCase barCases[] = {
    { "the first update repaints, even with silence",
      [] (Ticker& t) {
          // Even an all-silent first update asks for a repaint, because nothing has been drawn
          // yet.
          t.rms (0.0f);
          EXPECT_EQ (t.repaints, 1);
      } },
    { "silence: level and hold -60 at once, RMS -80, -70, -65, and no second repaint",
      [] (Ticker& t) {
          // Peak level and hold jump straight to the floor, but RMS starts below it and covers
          // half the remaining gap each update: -80, then -70, then -65.
          t.tick (0.0f, 0.0f);
          EXPECT_EQ (t.model.levelDb[0], -60.0f);
          EXPECT_EQ (t.model.peakDb[0], -60.0f);
          EXPECT_EQ (t.model.rmsDb[0], -80.0f);
          t.tick (0.0f, 0.0f);
          EXPECT_EQ (t.model.rmsDb[0], -70.0f);
          t.tick (0.0f, 0.0f);
          EXPECT_EQ (t.model.rmsDb[0], -65.0f);
          t.tick (0.0f, 0.0f, 50);
          // The later RMS changes all stay below -60, where the bar is drawn at the floor, so the
          // first repaint is the only one.
          EXPECT_EQ (t.repaints, 1);
          EXPECT_FALSE (t.model.clip[0] || t.model.clip[1]);
      } },
    { "zero, negative and NaN amplitudes read as the floor",
      [] (Ticker& t) {
          // Zero, negative and NaN amplitudes clamp to the floor, and so does 1e-6 (-120 dB); 0.5
          // gives 20·log10(0.5) = -6.0206.
          for (const auto reading : { 0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN() })
              EXPECT_EQ (t.model.toDb (reading), -60.0f);
          EXPECT_EQ (t.model.toDb (1.0e-6f), -60.0f);
          EXPECT_FLOAT_EQ (t.model.toDb (0.5f), -6.0206f);
      } },
    { "a peak of exactly 1.0 latches clip until cleared",
      [] (Ticker& t) {
          // Clip latches at an amplitude of 1.0; a hundred silent updates do not clear it, only
          // clearClipsAndHolds does.
          t.peak (1.0f);
          t.peak (0.0f, 100);
          EXPECT_TRUE (t.model.clip[0] && t.model.clip[1]);
      } },
    { "a peak of 0.999 does not clip",
      [] (Ticker& t) {
          t.peak (0.999f);
          EXPECT_FALSE (t.model.clip[0] || t.model.clip[1]);
      } },
    { "a bar at 0 dB falls 1.5 dB per update and reaches -60 in exactly 40 updates",
      [] (Ticker& t) {
          // The level falls 1.5 dB per update: 39 updates take it from 0 to -58.5, and the 40th
          // lands exactly on -60 instead of passing below it.
          t.peak (1.0f);
          EXPECT_EQ (t.model.levelDb[0], 0.0f);
          t.peak (0.0f, 39);
          EXPECT_EQ (t.model.levelDb[0], -58.5f);
          t.peak (0.0f);
          EXPECT_EQ (t.model.levelDb[0], -60.0f);
      } },
    { "RMS at -60 meeting -20 reads -40 after one update",
      [] (Ticker& t) {
          // Presetting rmsDb isolates a single step: rising from -60 toward -20 covers half the 40
          // dB gap and reads -40.
          t.model.rmsDb = { -60.0f, -60.0f };
          t.rms (amplitudeOf (-20.0f));
          EXPECT_NEAR (t.model.rmsDb[0], -40.0f, 1.0e-4f);
      } },
    { "RMS at -20 meeting -60 reads -26 after one update",
      [] (Ticker& t) {
          // Falling toward -60 moves only 6 dB, not half the gap, so -20 reads -26.
          t.model.rmsDb = { -20.0f, -20.0f };
          t.rms (amplitudeOf (-60.0f));
          EXPECT_NEAR (t.model.rmsDb[0], -26.0f, 1.0e-4f);
      } },
    { "a decaying RMS settles exactly on the floor and the repaints stop",
      [] (Ticker& t) {
          // After 200 silent updates the RMS must equal -60 exactly; if it only crept toward the
          // floor, each tiny change would keep asking for repaints.
          t.model.rmsDb = { -20.0f, -20.0f };
          t.rms (0.0f, 200);
          EXPECT_EQ (t.model.rmsDb[0], -60.0f);
          t.repaints = 0;
          t.rms (0.0f, 10);
          EXPECT_EQ (t.repaints, 0);
      } },
    { "a -10 dB hold lasts 28 lower updates and reads -10.8 after the 29th",
      [] (Ticker& t) {
          // The first reading sets the hold at -10. The next 28 lower readings leave it in place
          // while holdCount climbs to 28, and the 29th drops it by 0.8 dB.
          t.peak (amplitudeOf (-10.0f));
          const auto held = t.model.peakDb[0];
          EXPECT_NEAR (held, -10.0f, 1.0e-5f);
          t.peak (amplitudeOf (-30.0f), 28);
          EXPECT_EQ (t.model.peakDb[0], held);
          EXPECT_EQ (t.model.holdCount[0], 28);
          t.peak (amplitudeOf (-30.0f));
          EXPECT_FLOAT_EQ (t.model.peakDb[0], held - 0.8f);
          EXPECT_EQ (t.model.holdCount[0], 29);
      } },
    { "the hold counter keeps counting while the hold falls, and the hold stops at the floor",
      [] (Ticker& t) {
          // holdCount keeps counting while the hold falls. After 40 lower updates, 40 - 28 = 12
          // falls of 0.8 dB give -19.6.
          t.peak (amplitudeOf (-10.0f));
          t.peak (amplitudeOf (-59.0f), 40);
          EXPECT_EQ (t.model.holdCount[0], 40);
          EXPECT_NEAR (t.model.peakDb[0], -10.0f - 12 * 0.8f, 1.0e-4f);
          t.peak (amplitudeOf (-59.0f), 100);
          // Once the falling hold meets the -59 reading, that reading sets the hold afresh.
          EXPECT_NEAR (t.model.peakDb[0], -59.0f, 1.0e-4f); // met by the reading, which refreshes it
          t.peak (0.0f, 100);
          EXPECT_EQ (t.model.peakDb[0], -60.0f);
      } },
    { "a click clears clip and hold, keeps levels and counters; the next reading sets the hold",
      [] (Ticker& t) {
          // Sets up a clip, an RMS level and a counting hold so the click can be checked against
          // each of them.
          t.peak (1.0f);
          t.rms (amplitudeOf (-12.0f));
          t.peak (amplitudeOf (-40.0f), 3);
          // A copy taken before clearing, to show which fields the click leaves alone.
          const auto model = t.model;
          t.model.clearClipsAndHolds();
          EXPECT_FALSE (t.model.clip[0] || t.model.clip[1]);
          EXPECT_EQ (t.model.peakDb[0], -60.0f);
          EXPECT_EQ (t.model.levelDb, model.levelDb);
          EXPECT_EQ (t.model.rmsDb, model.rmsDb);
          EXPECT_EQ (t.model.holdCount, model.holdCount);
          // After a clear, the next reading sets the hold directly and restarts its count at 0.
          t.peak (amplitudeOf (-40.0f));
          EXPECT_NEAR (t.model.peakDb[0], -40.0f, 1.0e-4f);
          EXPECT_EQ (t.model.holdCount[0], 0);
      } },
    { "the channels move independently",
      [] (Ticker& t) {
          // Different amplitudes per channel: only the left clips, and the right reads -30 on its
          // own.
          t.model.setPeak (1.0f, amplitudeOf (-30.0f));
          EXPECT_TRUE (t.model.clip[0]);
          EXPECT_FALSE (t.model.clip[1]);
          EXPECT_NEAR (t.model.levelDb[1], -30.0f, 1.0e-4f);
      } },
};
} // namespace

TEST (BarMeterBallistics, EdgeCasesUpdateByUpdate)
{
    for (const auto& c : barCases)
    {
        SCOPED_TRACE (c.edgeCase);
        Ticker ticker;
        c.run (ticker);
    }
}

// The first setOverCounts call only records the counts. Clip latches on a channel whose count
// differs from the last call, and a repeated count does nothing, even right after a clear.
TEST (BarMeterBallistics, OverCountThatMovedLatchesClipOfItsChannelOnly)
{
    BarMeterBallistics model (-60.0f, 6.0f);

    // An editor opened after earlier overs does not show them.
    model.setOverCounts (5, 9);
    EXPECT_FALSE (model.clip[0] || model.clip[1]);

    model.setOverCounts (5, 9);
    EXPECT_FALSE (model.clip[0] || model.clip[1]);

    model.setOverCounts (5, 10);
    EXPECT_FALSE (model.clip[0]);
    EXPECT_TRUE (model.clip[1]);

    model.clearClipsAndHolds();
    model.setOverCounts (5, 10);
    EXPECT_FALSE (model.clip[1]);

    // The counts wrap; any move counts.
    model.setOverCounts (6, 0);
    // The right count going from 10 to 0 still differs, so a wrapped counter latches clip just as
    // an increase would.
    EXPECT_TRUE (model.clip[0] && model.clip[1]);
}

// scaleFraction is linear over the scale and clamped to 0..1, so 0 dB on -60..+6 gives 60/66 ≈
// 0.909. On a scale with no span, -60 still yields 0 rather than a non-finite value.
TEST (BarMeterBallistics, ScaleFractionClampsAndSurvivesAScaleWithoutSpan)
{
    const BarMeterBallistics page (-60.0f, 6.0f);
    EXPECT_EQ (page.scaleFraction (-60.0f), 0.0f);
    EXPECT_EQ (page.scaleFraction (6.0f), 1.0f);
    EXPECT_EQ (page.scaleFraction (20.0f), 1.0f);
    EXPECT_NEAR (page.scaleFraction (0.0f), 60.0f / 66.0f, 1.0e-6f);

    const BarMeterBallistics flat (-60.0f, -60.0f);
    EXPECT_EQ (flat.scaleFraction (-60.0f), 0.0f);
}

//==============================================================================
TEST (BarMeter, RepaintsOnlyWhenSomethingDrawnChanged)
{
    BarMeter meter ("IN", -60.0f, 6.0f);
    meter.setBounds (0, 0, 86, 252);
    meter.setVisible (true);
    RepaintCounter repaints (meter);

    // The first reading draws the meter, so it asks for exactly one repaint.
    meter.setPeak (0.0f, 0.0f);
    EXPECT_EQ (repaints.take(), 1);

    for (int i = 0; i < 30; ++i)
    {
        meter.setPeak (0.0f, 0.0f);
        meter.setRms (0.0f, 0.0f);
    }
    EXPECT_EQ (repaints.take(), 0); // the RMS rises from -100 but stays under the floor it is drawn at

    // Setting the mode the meter already has asks for no repaint; switching it to stereo does.
    meter.setStereo (false);
    EXPECT_EQ (repaints.take(), 0);
    meter.setStereo (true);
    EXPECT_EQ (repaints.take(), 1);

    meter.setPeak (0.5f, 0.5f);
    EXPECT_EQ (repaints.take(), 1);

    // The first call sets the baseline, and the repeat matches it, so neither repaints. A moved
    // left count latches clip and repaints once.
    meter.setOverCounts (0, 0);
    meter.setOverCounts (0, 0);
    EXPECT_EQ (repaints.take(), 0);
    meter.setOverCounts (1, 0);
    EXPECT_EQ (repaints.take(), 1);
    EXPECT_TRUE (meter.getBallistics().clip[0]);
}

TEST (BarMeter, ClickClearsClipsAndHoldsAndRepaints)
{
    BarMeter meter ("OUT", -60.0f, 6.0f);
    meter.setBounds (0, 0, 86, 252);
    meter.setVisible (true);
    RepaintCounter repaints (meter);

    meter.setPeak (1.0f, 1.0f);
    repaints.take();

    // A single-click event built by hand, with the meter as both event and originating component,
    // so mouseDown can be called directly.
    const juce::MouseEvent click (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &meter, &meter, juce::Time(), {}, juce::Time(), 1, false);
    meter.mouseDown (click);

    EXPECT_EQ (repaints.take(), 1);
    EXPECT_FALSE (meter.getBallistics().clip[0] || meter.getBallistics().clip[1]);
    EXPECT_EQ (meter.getBallistics().peakDb[0], -60.0f);
    // The click clears clip and hold, but the level stays at 0 dB where the peak put it.
    EXPECT_EQ (meter.getBallistics().levelDb[0], 0.0f);
}

//==============================================================================
namespace
{
// Colours the pixel tests expect to see, always compared with a tolerance because of antialiasing.
const juce::Colour frameFill { 0xff0a0c0f };
const juce::Colour trackColour { 0xff181a1f };
const juce::Colour levelLow { 0xff4caf6e };
const juce::Colour clipRed { 0xffe05a4e };
const juce::Colour clipOff { 0xff2a2d34 };
const juce::Colour accent { 0xff4fae78 };
const juce::Colour textDim { 0xff80858e };

// Floors logical coordinates to the pixel that contains them; the checks using it render at scale
// 1.
juce::Point<int> centreOf (float x, float y)
{
    return { static_cast<int> (std::floor (x)), static_cast<int> (std::floor (y)) };
}

// Pixels of a colour within `tolerance` in a rectangle given in logical pixels.
int countNear (const juce::Image& image, juce::Rectangle<float> area, juce::Colour colour, int tolerance)
{
    // getSmallestIntegerContainer includes partly covered edge pixels in the count.
    return countPixelsNear (image, area.getSmallestIntegerContainer(), colour, tolerance);
}
} // namespace

TEST (BarMeter, PaintsLevelFromTheBottomWithClipAndHoldInTheHeadBand)
{
    BarMeter meter ("IN", -60.0f, 6.0f);
    meter.setBounds (0, 0, 86, 252);
    meter.setPeak (1.0f, 1.0f); // 0 dB: clip, hold and level at 0
    meter.setRms (0.0f, 0.0f);

    const auto image = renderComponent (meter);
    const auto layout = MeterFrameLayout::forSize (86, 252);
    const auto columns = MeterBarColumns::forLayout (layout, false);
    const auto barCentreX = columns.barX (0) + columns.barWidth / 2.0f;
    // On the -60..+6 scale, 0 dB sits 60/66 of the bar height above the bottom of the bars.
    const auto zeroY = layout.barsBottom() - 60.0f / 66.0f * layout.barsHeight;

    // Green at the foot, and the bar reaches 0 dB but not +6.
    EXPECT_TRUE (isNear (image.getPixelAt (centreOf (barCentreX, layout.barsBottom() - 2.0f).x,
                                           centreOf (barCentreX, layout.barsBottom() - 2.0f).y),
                         levelLow, 6));
    // Four pixels above 0 dB the bar has stopped, so only the empty track shows there.
    const auto aboveZero = centreOf (barCentreX, zeroY - 4.0f);
    EXPECT_TRUE (isNear (image.getPixelAt (aboveZero.x, aboveZero.y), trackColour, 2));

    // The hold marker (red above -6) at 0 dB.
    const auto marker = centreOf (barCentreX, zeroY - 0.5f);
    EXPECT_TRUE (isNear (image.getPixelAt (marker.x, marker.y), clipRed, 2));

    // Mono: one bar over the whole bar area, no stereo gap in its middle.
    const auto middle = centreOf (7.0f + layout.barsWidth / 2.0f, layout.barsBottom() - 10.0f);
    EXPECT_FALSE (isNear (image.getPixelAt (middle.x, middle.y), frameFill, 6));

    // The clip indicator lit; a click turns it off.
    const juce::Rectangle<float> indicator (6.0f, 6.0f, 4.0f, std::max (layout.headHeight - 2.0f, 0.0f));
    EXPECT_GT (countNear (image, indicator.reduced (1.0f), clipRed, 4), 0);

    // After a click the same area must hold no red and show the unlit indicator colour instead.
    meter.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f,
                                       0.0f, 0.0f, &meter, &meter, juce::Time(), {}, juce::Time(), 1, false));
    const auto cleared = renderComponent (meter);
    EXPECT_EQ (countNear (cleared, indicator.reduced (1.0f), clipRed, 4), 0);
    EXPECT_GT (countNear (cleared, indicator.reduced (1.0f), clipOff, 4), 0);
}

TEST (BarMeter, StereoDrawsTwoBarsWithAGap)
{
    BarMeter meter ("OUT", -60.0f, 6.0f);
    meter.setBounds (0, 0, 86, 252);
    meter.setStereo (true);
    meter.setPeak (amplitudeOf (-3.0f), 0.0f); // left high, right at the floor

    const auto image = renderComponent (meter);
    const auto layout = MeterFrameLayout::forSize (86, 252);
    const auto columns = MeterBarColumns::forLayout (layout, true);
    // A row halfway up the bars: the left bar at -3 dB passes it, while the right bar at the floor
    // leaves track.
    const auto y = layout.barsBottom() - 0.5f * layout.barsHeight;

    const auto left = centreOf (columns.barX (0) + columns.barWidth / 2.0f, y);
    const auto right = centreOf (columns.barX (1) + columns.barWidth / 2.0f, y);
    // Just past the left bar's right edge lies the gap, which shows the frame fill.
    const auto gap = centreOf (columns.barX (0) + columns.barWidth + 1.5f, y);

    EXPECT_FALSE (isNear (image.getPixelAt (left.x, left.y), trackColour, 4));
    EXPECT_TRUE (isNear (image.getPixelAt (right.x, right.y), trackColour, 2));
    EXPECT_TRUE (isNear (image.getPixelAt (gap.x, gap.y), frameFill, 2));
}

TEST (BarMeter, InvertedScaleDrawsNoScaleLabels)
{
    // Ink: pixels of the scale column that are not the frame's fill. Glyph edges are shaded
    // differently by each JUCE's rasteriser, so everything drawn counts, not only label colour.
    const auto scaleInk = [] (float minDb, float maxDb)
    {
        BarMeter meter ("IN", minDb, maxDb);
        meter.setBounds (0, 0, 86, 252);
        const auto image = renderComponent (meter);
        const auto layout = MeterFrameLayout::forSize (86, 252);
        const juce::Rectangle<float> column { layout.scaleX, layout.barsY - 7.0f, layout.scaleWidth,
                                              layout.barsHeight + 14.0f };
        // Clipping to the image keeps the pixel total in step with what countNear can actually
        // find.
        const auto pixels = column.getSmallestIntegerContainer().getIntersection (image.getBounds());
        return pixels.getWidth() * pixels.getHeight() - countNear (image, column, frameFill, 24);
    };

    EXPECT_GT (scaleInk (-60.0f, 6.0f), 100);
    // With the minimum above the maximum, no labels or ticks are drawn at all.
    EXPECT_EQ (scaleInk (-60.0f, -70.0f), 0);
}

TEST (BarMeter, PaintsAtDegenerateSizesWithoutFault)
{
    // A bar area of no height makes the level gradient span nothing; tiny frames give negative
    // widths in the spec'd arithmetic. None of it may fault (this runs under the sanitizers).
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 13, 13 }, { 86, 14 }, { 86, 18 }, { 3, 252 } })
    {
        for (const auto stereo : { false, true })
        {
            BarMeter meter ("IN", -60.0f, 6.0f);
            meter.setBounds (0, 0, w, h);
            meter.setStereo (stereo);
            meter.setPeak (1.0f, 0.5f);
            meter.setRms (0.5f, 0.1f);

            for (const auto scale : { 1.0f, 1.5f, 2.0f })
                EXPECT_TRUE (renderComponent (meter, scale).isValid());
        }
    }
}

//==============================================================================
TEST (GRMeter, ValuesNearZeroAndNonFiniteOnesAreCleanedOthersPassWithTheirSign)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    // Values of magnitude 0.0005 and any non-finite value clean to 0; from 0.001 on, values pass
    // through unchanged with their sign.
    const std::pair<float, float> cases[] = { { 0.0005f, 0.0f }, { -0.0005f, 0.0f }, { nan, 0.0f },
                                              { inf, 0.0f },     { -inf, 0.0f },     { -3.0f, -3.0f },
                                              { 3.0f, 3.0f },    { 0.001f, 0.001f }, { -0.001f, -0.001f },
                                              { 45.0f, 45.0f } };

    for (const auto& [in, out] : cases)
        EXPECT_EQ (cleanGainReduction (in), out) << in;

    GRMeter meter ("GR");
    // Each channel is cleaned on its own: the NaN becomes 0 and the 3 is kept.
    meter.setGainReduction (nan, 3.0f);
    EXPECT_EQ (meter.getGainReduction()[0], 0.0f);
    EXPECT_EQ (meter.getGainReduction()[1], 3.0f);
}

TEST (GRMeter, RepeatedValuesDoNotRepaint)
{
    GRMeter meter ("GR");
    meter.setBounds (0, 0, 86, 252);
    meter.setVisible (true);
    RepaintCounter repaints (meter);

    // Both values clean to 0, which matches what the meter already holds, so it asks for no
    // repaint.
    meter.setGainReduction (0.0005f, -0.0005f); // cleans to the stored 0, 0
    EXPECT_EQ (repaints.take(), 0);

    // Only the first of two identical calls changes the stored values, so there is one repaint.
    meter.setGainReduction (6.0f, 6.0f);
    meter.setGainReduction (6.0f, 6.0f);
    EXPECT_EQ (repaints.take(), 1);

    meter.setGainReduction (6.0f, 6.5f);
    EXPECT_EQ (repaints.take(), 1);

    // Only the first call changes the mode, so there is one repaint.
    meter.setStereo (true);
    meter.setStereo (true);
    EXPECT_EQ (repaints.take(), 1);
}

TEST (GRMeter, BarGrowsDownFromTheTopOverTwentyDecibels)
{
    GRMeter meter ("GR");
    meter.setBounds (0, 0, 86, 252);
    meter.setGainReduction (10.0f, 10.0f);

    const auto image = renderComponent (meter);
    const auto layout = MeterFrameLayout::forSize (86, 252);
    const auto x = 7.0f + layout.barsWidth / 2.0f;

    // 10 dB on the 20 dB scale fills the top half: the quarter-height point shows accent and the
    // three-quarter point shows track.
    const auto upper = centreOf (x, layout.barsY + 0.25f * layout.barsHeight);
    const auto lower = centreOf (x, layout.barsY + 0.75f * layout.barsHeight);
    EXPECT_TRUE (isNear (image.getPixelAt (upper.x, upper.y), accent, 2));
    EXPECT_TRUE (isNear (image.getPixelAt (lower.x, lower.y), trackColour, 2));

    // A gain increase draws no bar.
    meter.setGainReduction (-3.0f, -3.0f);
    // A negative value survives cleaning but draws no bar.
    const auto increase = renderComponent (meter);
    EXPECT_TRUE (isNear (increase.getPixelAt (upper.x, upper.y), trackColour, 2));
}

TEST (GRMeter, ReadoutTurnsAccentAboveFiveHundredthsOfADecibel)
{
    // Counts accent-coloured pixels in the head band, where the readout sits.
    const auto readoutAccentPixels = [] (float db)
    {
        GRMeter meter ("GR");
        meter.setBounds (0, 0, 86, 252);
        meter.setGainReduction (db, db);
        const auto image = renderComponent (meter);
        const auto layout = MeterFrameLayout::forSize (86, 252);
        return countNear (image, { 5.0f, 5.0f, layout.contentWidth, layout.headHeight }, accent, 30);
    };

    // 0.05 dB keeps the readout out of accent, and 0.06 dB turns it on.
    EXPECT_EQ (readoutAccentPixels (0.05f), 0);
    EXPECT_GT (readoutAccentPixels (0.06f), 0);
}

TEST (GRMeter, PaintsAtDegenerateSizesWithoutFault)
{
    for (const auto& [w, h] : { std::pair { 0, 0 }, { 1, 1 }, { 13, 13 }, { 86, 14 }, { 3, 252 } })
    {
        for (const auto stereo : { false, true })
        {
            GRMeter meter ("GR");
            meter.setBounds (0, 0, w, h);
            meter.setStereo (stereo);
            // 30 dB is past the 20 dB scale, so the bar must also be clamped safely at tiny and
            // zero sizes.
            meter.setGainReduction (30.0f, 5.0f);
            EXPECT_TRUE (renderComponent (meter, 2.0f).isValid());
        }
    }
}
