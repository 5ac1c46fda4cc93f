/*
 * Tests VisibleStep, which decides whether a change in a drawn value is large enough to repaint.
 * It is built with a number of device pixels per unit of the value. isTaken reports whether the
 * move from the shown value to the next covers at least a quarter of a device pixel or lands on
 * the rest position. take makes the same decision and also writes the next value into the shown
 * one when the move is taken. forComponent derives the scale from a component's transform and an
 * optional count of logical pixels per unit.
 */
#include <gtest/gtest.h>

#include "editor/look/VisibleStep.h"

#include <cmath>
#include <limits>

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();
} // namespace

TEST (VisibleStep, StepsSmallerThanAQuarterDevicePixelWaitUnlessTheyReachTheRest)
{
    // Each case gives the scale, the shown and next values, and whether next is the rest; e.g. at
    // 1.0 pixels per unit, 100.0 to 100.2 is 0.2 of a pixel, under the quarter, so it waits unless
    // it reaches the rest.
    const struct
    {
        const char* what;
        float devicePixelsPerUnit, shown, next;
        bool atRest, taken;
    } cases[] = {
        { "a fifth of a pixel waits", 1.0f, 100.0f, 100.2f, false, false },
        { "a quarter pixel is drawn", 1.0f, 100.0f, 100.25f, false, true },
        { "downwards too", 1.0f, 100.0f, 99.75f, false, true },
        { "a fifth of a pixel onto the rest is drawn", 1.0f, 100.0f, 100.2f, true, true },
        { "a ten-thousandth of a pixel onto the rest is drawn", 1.0f, 100.0f, 100.0001f, true, true },
        { "no move, even at rest, draws nothing", 1.0f, 100.0f, 100.0f, true, false },
        { "at 200 % an eighth of a logical pixel shows", 2.0f, 100.0f, 100.125f, false, true },
        { "at 200 % a tenth still waits", 2.0f, 100.0f, 100.1f, false, false },
        { "a needle 60 px long: 0.004 rad moves its tip 0.24 px", 60.0f, 0.3f, 0.304f, false, false },
        { "a needle 60 px long: 0.0042 rad moves it 0.252 px", 60.0f, 0.3f, 0.3042f, false, true },
        { "a drawing of no size moves only onto its rest", 0.0f, 1.0f, 50.0f, false, false },
        { "a drawing of no size still comes to rest", 0.0f, 1.0f, 50.0f, true, true },
        { "a NaN is not drawn", 1.0f, 100.0f, notANumber, false, false },
        { "a NaN at rest is not drawn either", 1.0f, 100.0f, notANumber, true, false },
        { "a drawn NaN gives way", 1.0f, notANumber, 100.0f, false, true },
        { "an infinite move is taken", 1.0f, 100.0f, infinity, false, true },
    };

    for (const auto& c : cases)
    {
        const VisibleStep step (c.devicePixelsPerUnit);
        EXPECT_EQ (step.isTaken (c.shown, c.next, c.atRest), c.taken) << c.what;

        // take changes its first argument, so a copy is passed and compared with the original
        // afterwards.
        auto shown = c.shown;
        EXPECT_EQ (step.take (shown, c.next, c.atRest), c.taken) << c.what;

        if (c.taken)
            EXPECT_EQ (shown, c.next) << c.what;
        else
            EXPECT_TRUE (shown == c.shown || (std::isnan (shown) && std::isnan (c.shown))) << c.what;
    }
}

// Steps that each wait add up: the drawing moves once the value is a quarter pixel away from where
// it was last drawn, not from where it was on the tick before.
TEST (VisibleStep, SmallStepsAddUpUntilTheyShow)
{
    // One device pixel per unit, so the threshold is 0.25 units.
    const VisibleStep step (1.0f);
    float shown = 10.0f;

    // 10.0 to 10.1 is 0.1 px, under the quarter, so shown stays at 10.0.
    EXPECT_FALSE (step.take (shown, 10.1f, false));
    // 10.2 is measured from the drawn 10.0, still only 0.2 px, so it waits.
    EXPECT_FALSE (step.take (shown, 10.2f, false));
    // 10.3 is 0.3 px from the drawn 10.0, past the quarter, so it is taken.
    EXPECT_TRUE (step.take (shown, 10.3f, false));
    EXPECT_EQ (shown, 10.3f);

    // Coming back down to a rest 0.1 px below the drawn value is drawn at once.
    EXPECT_TRUE (step.take (shown, 10.2f, true));
    EXPECT_EQ (shown, 10.2f);
}

TEST (VisibleStep, AComponentsScaleToTheDeviceSetsTheThreshold)
{
    juce::Component unscaled, doubled;
    // Scaling the component by 2 makes one logical unit cover two device pixels, which halves the
    // threshold to 0.125 logical px.
    doubled.setTransform (juce::AffineTransform::scale (2.0f));

    EXPECT_FALSE (VisibleStep::forComponent (&unscaled).isTaken (0.0f, 0.2f, false));
    EXPECT_TRUE (VisibleStep::forComponent (&unscaled).isTaken (0.0f, 0.25f, false));
    // At scale 2, 0.12 is 0.24 device pixels and waits, while 0.13 is 0.26 and is drawn.
    EXPECT_FALSE (VisibleStep::forComponent (&doubled).isTaken (0.0f, 0.12f, false));
    EXPECT_TRUE (VisibleStep::forComponent (&doubled).isTaken (0.0f, 0.13f, false));

    // A value in units of 40 logical pixels (a needle's angle in radians, 40 px to its tip).
    EXPECT_FALSE (VisibleStep::forComponent (&doubled, 40.0f).isTaken (0.0f, 0.003f, false));
    EXPECT_TRUE (VisibleStep::forComponent (&doubled, 40.0f).isTaken (0.0f, 0.0032f, false));
}
