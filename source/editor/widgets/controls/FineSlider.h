#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <vector>

// One row of a fine-step table: values from the previous row's upTo (minus infinity for the first
// row) up to this row's upTo, in step units, move on a grid of `step`. The last row of a table
// always reaches +infinity.
struct FineStep
{
    double upTo;
    double step;
};

// The step table of a step kind: 1 = 0.1 everywhere; 2 = 0.1 below 10, 1 from 10 up; 3 = 1
// everywhere; 4 = 1 below 1000, 10 from 1000 up. Any other kind gives an empty table, which
// turns fine mode off.
std::vector<FineStep> makeFineSteps (int kind);

// The range a SliderParameterAttachment gives its slider for this parameter: the parameter's
// float range, its conversions and snapping done in single precision, with its interval and skew.
// JUCE 7 cannot read a slider's range back, so the fine slider keeps this copy.
juce::NormalisableRange<double> makeAttachedSliderRange (const juce::RangedAudioParameter& parameter);

// A rotary slider with a fine mode: while Ctrl is held, a drag or a wheel turn moves the value by
// whole steps of its step table instead of JUCE's continuous drag, and an optional detent makes a
// step cross an "OFF" or "AUTO" zone at a range end in one go. With an empty table it is a plain
// JUCE rotary slider.
class FineSlider : public juce::Slider
{
public:
    using StepUnitFunction = std::function<double (double)>;

    FineSlider();
    ~FineSlider() override;

    // Fills the step table for the kind and takes the unit maps (empty: identity, or the inverse
    // of toStepUnits by bisection). JUCE's own Ctrl switch to velocity drag stays available only
    // for a slider without a table.
    void setFineStepKind (int kind, StepUnitFunction toUnits, StepUnitFunction fromUnits);

    // The range the fine steps are searched in: the copy given here (set after the parameter
    // attachment), or without one, the slider's own range, interval and skew.
    void setFineRange (juce::NormalisableRange<double> range);
    juce::NormalisableRange<double> getFineRange() const;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void startedDragging() override;
    void stoppedDragging() override;

    // The value one fine step away (+1 up, -1 down), with the detent applied; the range end in
    // that direction when no grid value is left.
    double nextFineValue (int direction);

    // The first grid value beyond x (in step units) in `direction` that, after snapping and the
    // parameter's single-precision round trip, really differs from `reference`; NaN when none is
    // left inside the range. With checkDetent, values inside the detent zone are passed over.
    double searchFineValue (juce::NormalisableRange<double> range, double x, int direction, double reference,
                            bool checkDetent);

    // Forgets the fine-mode state of the current press.
    void clearFineDrag() noexcept;

    // True between JUCE's startedDragging and the stoppedDragging that closes the outermost drag.
    bool isDragging() const noexcept { return openDrags > 0; }

    float minPixelsPerStep = 4.0f; // least drag distance for one fine step
    std::vector<FineStep> steps;
    StepUnitFunction toStepUnits;   // slider value -> step units; empty: identity
    StepUnitFunction fromStepUnits; // step units -> slider value; empty: inverse of toStepUnits

    // The detent zone: values at or above (detentAbove) or at or below detentValue, in slider
    // units. Set by the owner after construction.
    bool hasDetent = false;
    bool detentAbove = false;
    double detentValue = 0.0;

    // Drag state of the current press.
    // Drag notifications open and not yet closed. JUCE can open a second one inside a press (a
    // double-click's reset) and close it while the press goes on, so a flag would end the drag
    // too early.
    int openDrags = 0;
    bool fineActive = false; // the press is in fine mode
    float fineAccum = 0.0f;  // fine drag distance not yet turned into steps, in px
    float dragOffset = 0.0f; // horizontal correction of plain drag events after fine mode was left
    float lastX = 0.0f, lastY = 0.0f;
    float downX = 0.0f, downY = 0.0f;
    double valueAtMouseDown = 0.0;
    juce::Time lastWheelTime; // event time of the last wheel event handled in fine mode

private:
    double toUnits (double value) const;
    double fromUnits (double units, const juce::NormalisableRange<double>& range) const;
    bool isInDetentZone (double value) const noexcept;
    void stepByFineDrag (float x, float y);
    void leaveFineMode (float x, float y);
    void passDragToSlider (const juce::MouseEvent& e);

    std::optional<juce::NormalisableRange<double>> fineRange;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FineSlider)
};
