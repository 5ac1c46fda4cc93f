/*
 * A slider with a fine mode: while the command key is held, drags and wheel turns move the value
 * one grid step at a time. The grid is a list of rows, each giving a step size up to a limit, and
 * it is measured in optional step units converted to and from values. mouseDown records anchors,
 * and command-drags accumulate pixels in stepByFineDrag. The first plain drag afterwards sets an
 * offset so the ordinary drag continues from the value fine mode reached. nextFineValue picks the
 * next grid value and honours an optional detent zone; searchFineValue accepts only values that
 * survive the parameter's single-precision normalisation.
 */
#include "editor/widgets/controls/FineSlider.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// An infinite limit marks the last grid row; quiet NaN is the "nothing found" result, which
// nextFineValue replaces with a range end.
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double quietNaN = std::numeric_limits<double>::quiet_NaN();

// Knob sweep from -135 to +135 degrees: the filmstrip frames, the ticks and the zero marker are
// drawn for it (JUCE's default is +-144).
constexpr float rotaryStart = juce::MathConstants<float>::pi * 1.25f;
constexpr float rotaryEnd = juce::MathConstants<float>::pi * 2.75f;

// Grid searches give up after this many passes and fall back to the range end.
constexpr int maxSearchPasses = 100000;
// Sixty halvings narrow [0, 1] below double precision's spacing, so further rounds would change
// nothing.
constexpr int bisectionRounds = 60;

// Moves x to the next grid line of its row in direction d (the rows are walked in order).
double advanceOnGrid (const std::vector<FineStep>& steps, double x, int d)
{
    // previous is the lower row's limit; a downward step never drops below it, so the walk crosses
    // into the lower row's finer grid one row at a time.
    auto previous = -infinity;

    for (const auto& row : steps)
    {
        // The relative tolerance lets a value a rounding error below a row limit count as on the
        // limit; infinite limits need none.
        const auto tolerance = std::isfinite (row.upTo) ? std::max (std::abs (row.upTo), 1.0) * 1.0e-9 : 0.0;

        // The 1e-4 nudge keeps a value already on a line from stepping onto itself. With rows {10,
        // 0.1}, {inf, 1}, x = 9.95 gives floor(99.5) + 1 = 100 steps, which is 10.0, capped at 10.
        // From 10 the next row gives 11.
        if (d > 0 && row.upTo - tolerance > x)
            return std::min ((std::floor (x / row.step + 1.0e-4) + 1.0) * row.step, row.upTo);

        if (d < 0 && x <= row.upTo + tolerance)
            return std::max ((std::ceil (x / row.step - 1.0e-4) - 1.0) * row.step, previous);

        previous = row.upTo;
    }

    // x comes back unchanged only when no row applies, such as an empty list.
    return x;
}
} // namespace

// Each known kind gives one grid; for example, kind 4 steps by 1 up to 1000 and by 10 above it.
// Any other kind gives an empty list, which turns fine mode off.
std::vector<FineStep> makeFineSteps (int kind)
{
    switch (kind)
    {
        case 1: return { { infinity, 0.1 } };
        case 2: return { { 10.0, 0.1 }, { infinity, 1.0 } };
        case 3: return { { infinity, 1.0 } };
        case 4: return { { 1000.0, 1.0 }, { infinity, 10.0 } };
        default: return {};
    }
}

// Each conversion rebuilds the parameter's float range with the start and end it is asked about,
// so values and snapping land where the parameter will.
juce::NormalisableRange<double> makeAttachedSliderRange (const juce::RangedAudioParameter& parameter)
{
    // The same conversions SliderParameterAttachment installs on its slider.
    auto range = parameter.getNormalisableRange();

    auto convertFrom0To1 = [range] (double start, double end, double normalised) mutable
    {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertFrom0to1 ((float) normalised);
    };

    auto convertTo0To1 = [range] (double start, double end, double mapped) mutable
    {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.convertTo0to1 ((float) mapped);
    };

    auto snapToLegalValue = [range] (double start, double end, double mapped) mutable
    {
        range.start = (float) start;
        range.end = (float) end;
        return (double) range.snapToLegalValue ((float) mapped);
    };

    juce::NormalisableRange<double> result { (double) range.start, (double) range.end, std::move (convertFrom0To1),
                                             std::move (convertTo0To1), std::move (snapToLegalValue) };
    // Interval and skew are copied so code reading them off the range sees the parameter's
    // settings.
    result.interval = range.interval;
    result.skew = range.skew;
    result.symmetricSkew = range.symmetricSkew;
    return result;
}

//==============================================================================
FineSlider::FineSlider()
{
    // true stops the knob at its ends instead of wrapping around.
    setRotaryParameters (rotaryStart, rotaryEnd, true);
}

FineSlider::~FineSlider() = default;

void FineSlider::setFineStepKind (int kind, StepUnitFunction toUnits, StepUnitFunction fromUnits)
{
    steps = makeFineSteps (kind);
    toStepUnits = std::move (toUnits);
    fromStepUnits = std::move (fromUnits);

    // The modifier keys swap into velocity mode only when there is no grid; with a grid, the
    // command key is left free for fine mode.
    setVelocityModeParameters (1.0, 1, 0.0, steps.empty(), juce::ModifierKeys::ctrlAltCommandModifiers);
}

void FineSlider::setFineRange (juce::NormalisableRange<double> range)
{
    fineRange = std::move (range);
}

juce::NormalisableRange<double> FineSlider::getFineRange() const
{
    if (fineRange.has_value())
        return *fineRange;

    // Without a set fine range, one is built from the slider's own range and skew.
    return { getMinimum(), getMaximum(), getInterval(), getSkewFactor(), isSymmetricSkew() };
}

void FineSlider::clearFineDrag() noexcept
{
    fineActive = false;
    fineAccum = 0.0f;
    dragOffset = 0.0f;
}

//==============================================================================
void FineSlider::mouseDown (const juce::MouseEvent& e)
{
    // The fine state is reset and the anchors are stored before JUCE handles the press, because
    // leaveFineMode measures travel from them.
    clearFineDrag();
    downX = lastX = e.position.x;
    downY = lastY = e.position.y;
    valueAtMouseDown = getValue();
    juce::Slider::mouseDown (e);
}

void FineSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Fine mode needs a grid, an enabled slider and an open drag as isDragging reports; otherwise
    // the event is an ordinary drag.
    const bool fineModeAvailable = ! steps.empty() && isEnabled() && isDragging();

    if (! fineModeAvailable)
    {
        passDragToSlider (e);
        return;
    }

    // With command held, JUCE's own drag is not called, so its tracking cannot move the value as
    // well.
    if (e.mods.isCommandDown())
    {
        stepByFineDrag (e.position.x, e.position.y);
        return;
    }

    // The last point also follows plain drags, so a later command press measures from here and not
    // from a stale point.
    lastX = e.position.x;
    lastY = e.position.y;

    // The first plain event after fine mode only computes the offset; it does not move the value
    // itself.
    if (fineActive)
        leaveFineMode (e.position.x, e.position.y);
    else
        passDragToSlider (e);
}

void FineSlider::mouseUp (const juce::MouseEvent& e)
{
    juce::Slider::mouseUp (e);
    clearFineDrag();
}

void FineSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (steps.empty() || ! isEnabled() || ! isScrollWheelEnabled() || ! e.mods.isCommandDown())
    {
        juce::Slider::mouseWheelMove (e, wheel);
        return;
    }

    // Hosts sometimes deliver the same wheel event twice.
    if (e.eventTime == lastWheelTime)
        return;

    lastWheelTime = e.eventTime;

    // The axis that moved more decides the direction; the horizontal delta counts with its sign
    // flipped.
    auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

    if (wheel.isReversed)
        delta = -delta;

    // One step is taken per event, however large the delta; a zero or non-finite delta does
    // nothing.
    if (delta == 0.0f || ! std::isfinite (delta))
        return;

    const auto next = nextFineValue (delta > 0.0f ? 1 : -1);

    // At a range end the value does not change, so nothing is sent.
    if (next == getValue())
        return;

    if (isDragging())
    {
        // Part of the open drag gesture; the next plain drag event re-anchors on this value.
        setValue (next, juce::sendNotificationSync);
        fineActive = true;
        fineAccum = 0.0f;
        return;
    }

    // A step on its own is a whole gesture for the host.
    const juce::Slider::ScopedDragNotification gesture (*this);
    setValue (next, juce::sendNotificationSync);
}

void FineSlider::startedDragging()
{
    // This is a counter, not a flag; stoppedDragging clamps it at zero so an unmatched stop cannot
    // drive it negative.
    ++openDrags;
}

void FineSlider::stoppedDragging()
{
    openDrags = std::max (openDrags - 1, 0);
}

//==============================================================================
void FineSlider::stepByFineDrag (float x, float y)
{
    if (! fineActive)
    {
        fineActive = true;
        fineAccum = 0.0f;
    }

    // Right and up count positive, as in JUCE's horizontal-vertical drag.
    fineAccum += (x - lastX) + (lastY - y);
    lastX = x;
    lastY = y;

    // A non-finite accumulator would never compare as settled, so it is reset.
    if (! std::isfinite (fineAccum))
        fineAccum = 0.0f;

    while (fineAccum != 0.0f)
    {
        const int direction = fineAccum > 0.0f ? 1 : -1;
        const auto current = getValue();
        const auto next = nextFineValue (direction);
        // The span is the step's share of the slider length, between 0 and 1.
        const auto span = std::abs (valueToProportionOfLength (next) - valueToProportionOfLength (current));

        if (! (span > 0.0))
        {
            fineAccum = 0.0f; // at the range end: nothing left to step over
            return;
        }

        // Half the ordinary drag rate, and never more than one step per minPixelsPerStep.
        const auto threshold = std::max ((float) (2.0 * getMouseDragSensitivity() * span), minPixelsPerStep);

        // With a sensitivity of 250 and a step spanning 1% of the length, the threshold is 5
        // pixels, twice the ordinary 2.5, unless minPixelsPerStep is larger. Only whole thresholds
        // step, and several may fire in one event.
        if (threshold > std::abs (fineAccum))
            return;

        // The remainder is kept, so slow movement still adds up to a step.
        fineAccum -= (float) direction * threshold;
        setValue (next, juce::sendNotificationSync);

        // A value the slider will not take cannot be stepped onto; stop rather than spin.
        if (getValue() == current)
        {
            // The value refused the step, so the accumulator is dropped to end the loop.
            fineAccum = 0.0f;
            return;
        }
    }
}

void FineSlider::leaveFineMode (float x, float y)
{
    // JUCE measures the drag from the mouse-down point: shift later events so that the plain drag
    // carries on from the value fine mode reached.
    fineActive = false;
    // Suppose the mouse moved 40 pixels right of the down point, while fine mode moved the value
    // by 5% of the length at sensitivity 200, which is 10 pixels. The offset is then 30, so JUCE
    // sees a 10-pixel travel that matches the value.
    const auto travelled = (x - downX) + (downY - y);
    const auto valueTravel = (valueToProportionOfLength (getValue()) - valueToProportionOfLength (valueAtMouseDown))
                             * getMouseDragSensitivity();
    dragOffset = travelled - (float) valueTravel;
}

void FineSlider::passDragToSlider (const juce::MouseEvent& e)
{
    if (! isEnabled())
        return;

    // Only x is shifted by the whole offset, even though the travel summed both axes.
    if (dragOffset != 0.0f)
        juce::Slider::mouseDrag (e.withNewPosition (juce::Point<float> (e.position.x - dragOffset, e.position.y)));
    else
        juce::Slider::mouseDrag (e);
}

//==============================================================================
double FineSlider::toUnits (double value) const
{
    return toStepUnits ? toStepUnits (value) : value;
}

double FineSlider::fromUnits (double units, const juce::NormalisableRange<double>& range) const
{
    // A given inverse is used first; with no conversion at all, units and values are the same.
    if (fromStepUnits)
        return fromStepUnits (units);

    if (! toStepUnits)
        return units;

    // Inverse of toStepUnits by bisection over the range's normalised positions.
    const bool increasing = toUnits (range.end) >= toUnits (range.start);
    // The search runs over normalised positions, and the increasing flag flips the comparison for
    // a conversion that falls as the value rises.
    double lo = 0.0, hi = 1.0;

    for (int i = 0; i < bisectionRounds; ++i)
    {
        const auto mid = (lo + hi) * 0.5;
        const auto y = toUnits (range.convertFrom0to1 (juce::jlimit (0.0, 1.0, mid)));

        if ((units > y) == increasing)
            lo = mid;
        else
            hi = mid;
    }

    return range.convertFrom0to1 ((lo + hi) * 0.5);
}

bool FineSlider::isInDetentZone (double value) const noexcept
{
    // The detent zone runs from detentValue to the range end on the detentAbove side, boundary
    // included.
    return detentAbove ? value >= detentValue : value <= detentValue;
}

double FineSlider::nextFineValue (int direction)
{
    const auto range = getFineRange();
    // direction is in value terms, while the grid is walked in units, so the direction flips when
    // units fall as the value rises.
    const int gridDirection = toUnits (range.end) >= toUnits (range.start) ? direction : -direction;
    // When no grid value is left, stepping up lands on the range end and stepping down on the
    // start.
    const auto fallback = direction > 0 ? range.end : range.start;
    const auto value = getValue();

    const auto orFallback = [fallback] (double found) { return std::isnan (found) ? fallback : found; };

    if (! hasDetent)
        return orFallback (searchFineValue (range, toUnits (value), gridDirection, toUnits (value), false));

    const int zoneSide = detentAbove ? 1 : -1;
    const auto zoneEdge = detentAbove ? range.end : range.start;

    // Inside the zone, a step further in jumps to the zone edge; a step out starts searching from
    // the detent and must leave the zone.
    if (isInDetentZone (value))
    {
        if (direction == zoneSide)
            return zoneEdge;

        // Out of the zone: the first grid value beyond the detent.
        const auto detent = toUnits (detentValue);
        return orFallback (searchFineValue (range, detent, gridDirection, detent, true));
    }

    const auto found = orFallback (searchFineValue (range, toUnits (value), gridDirection, toUnits (value), false));
    // A plain step that lands in the zone goes straight to the zone edge.
    return isInDetentZone (found) ? zoneEdge : found;
}

double FineSlider::searchFineValue (juce::NormalisableRange<double> range, double x, int direction, double reference,
                                    bool checkDetent)
{
    if (steps.empty() || direction == 0 || ! std::isfinite (x))
        return quietNaN;

    const auto lo = std::min (toUnits (range.start), toUnits (range.end));
    const auto hi = std::max (toUnits (range.start), toUnits (range.end));
    // A candidate must move past the reference by more than a relative 1e-9, so grid lines that
    // round back onto the current value are skipped.
    const auto moveTolerance = std::max (std::abs (reference), 1.0) * 1.0e-9;

    for (int pass = 0; pass < maxSearchPasses; ++pass)
    {
        x = advanceOnGrid (steps, x, direction);

        // Once the walk passes the range in units, it returns NaN and the caller falls back to the
        // range end.
        if ((direction > 0 && x >= hi) || (direction < 0 && x <= lo))
            return quietNaN;

        // The value the parameter will really hold once normalised in single precision.
        auto candidate = range.snapToLegalValue (juce::jlimit (range.start, range.end, fromUnits (x, range)));
        const auto normalised = (double) (float) range.convertTo0to1 (candidate);
        // The value is snapped again after the float round trip, because that trip can move it off
        // the interval.
        candidate = range.snapToLegalValue (range.convertFrom0to1 (normalised));

        if ((toUnits (candidate) - reference) * direction > moveTolerance)
        {
            // When leaving a detent, candidates still inside the zone are passed over.
            if (! (checkDetent && hasDetent && isInDetentZone (candidate)))
                return candidate;
        }
    }

    // This is reached only after maxSearchPasses without a candidate that moves.
    return quietNaN;
}
