#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "editor/WindowRepaintLog.h"
#include "editor/look/ConsolePalette.h"
#include "editor/widgets/displays/DisplayPanel.h"
#include "editor/widgets/displays/DisplayTestTools.h"
#include "editor/widgets/displays/EQCurveDisplay.h"
#include "shell/ParameterIds.h"
#include "support/ProcessorHarness.h"

namespace
{
using displaytest::mouseAt;
using displaytest::ParameterLog;
using Event = ParameterLog::Event;

constexpr double meterRate = 48000.0;

// `count` samples of a sine in the middle of transform bin `bin` at 48 kHz.
std::vector<float> binCentredSine (int bin, float amplitude, int count)
{
    const double frequency = bin * meterRate / EQCurveDisplay::fftSize;
    std::vector<float> out (static_cast<size_t> (count));
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = amplitude
                 * static_cast<float> (
                     std::sin (2.0 * std::numbers::pi * frequency * static_cast<double> (n) / meterRate));
    return out;
}

void push (MeterState::Ring& ring, std::atomic<int>& write, const std::vector<float>& samples)
{
    MeterState::pushBlockToRing (ring, write, samples.data(), static_cast<int> (samples.size()));
}

void pushSilence (MeterState::Ring& ring, std::atomic<int>& write, int count)
{
    MeterState::pushBlockToRing (ring, write, nullptr, count);
}

void tick (EQCurveDisplay& display, int times)
{
    for (int i = 0; i < times; ++i)
        display.refresh();
}

float maxOf (const EQCurveDisplay::Spectrum& spectrum)
{
    return *std::max_element (spectrum.begin(), spectrum.end());
}

// A 997 Hz sine at -12 dBFS over white noise for the output ring, and quieter noise of its own
// for the colour engine's ring, from a seeded generator.
class BroadbandSignal
{
public:
    explicit BroadbandSignal (int seed) : noise (seed) {}

    void fill (std::vector<float>& output, std::vector<float>& engine)
    {
        for (size_t i = 0; i < output.size(); ++i, ++sampleIndex)
        {
            const auto phase = 2.0 * std::numbers::pi * 997.0 * static_cast<double> (sampleIndex) / meterRate;
            output[i] = 0.25f * static_cast<float> (std::sin (phase)) + 0.05f * whiteNoise();
            engine[i] = 0.02f * whiteNoise();
        }
    }

private:
    float whiteNoise() { return 2.0f * noise.nextFloat() - 1.0f; }

    juce::Random noise;
    long sampleIndex = 0;
};

struct ImageDifference
{
    int pixels = 0;
    int largest = 0; // levels, in the channel that differs most
    juce::Rectangle<int> where;
};

// The pixels of two images of one size whose colours differ by more than `tolerance` levels in
// any channel.
ImageDifference compareImages (const juce::Image& a, const juce::Image& b, int tolerance)
{
    ImageDifference d;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            const auto levels = std::max ({ std::abs (p.getRed() - q.getRed()), std::abs (p.getGreen() - q.getGreen()),
                                            std::abs (p.getBlue() - q.getBlue()),
                                            std::abs (p.getAlpha() - q.getAlpha()) });

            if (levels > tolerance)
            {
                ++d.pixels;
                d.largest = std::max (d.largest, levels);
                d.where = d.where.getUnion ({ x, y, 1, 1 });
            }
        }

    return d;
}

// One timer tick as the display's clock runs it: refresh, then repaint what it found changed.
void tickAndRepaint (EQCurveDisplay& display)
{
    if (display.refresh())
        display.repaint (display.getAreaToRepaint());
}

// A display on a real parameter tree, at the channel page's size, with a meter state at 48 kHz.
struct Fixture
{
    explicit Fixture (int width = 589, int height = 252, bool withMeters = true)
        : meters (withMeters ? std::make_shared<MeterState>() : nullptr)
    {
        if (meters != nullptr)
            meters->sampleRate.store (meterRate);
        display = std::make_unique<EQCurveDisplay> (harness.processor.apvts, meters);
        display->setSize (width, height);
        display->setVisible (true); // shown, as on the page: a hidden display runs no transform
    }

    juce::RangedAudioParameter& parameter (const char* id) { return *harness.processor.apvts.getParameter (id); }

    EqCurveGeometry geometry() const { return display->getGeometry(); }

    // Where the display draws a band's handle right now.
    juce::Point<float> handlePosition (float frequency)
    {
        display->updateCurve (display->readSnapshot());
        const auto g = geometry();
        return { g.xForFrequency (frequency), g.yForCurveDb (display->curveDbAt (frequency)) };
    }

    ProcessorHarness harness;
    std::shared_ptr<MeterState> meters;
    std::unique_ptr<EQCurveDisplay> display;
};
} // namespace

//==================================================================================================
// Spectrum

TEST (EQCurveDisplay, BinCentredSinesAcrossTheRingWrapReadTheirLevelsInTheirOwnSpectra)
{
    Fixture f;
    auto& m = *f.meters;

    // Both rings are written so that their newest 2048 samples run over the end of the ring.
    pushSilence (m.outputRing, m.outputRingWrite, 3000);
    push (m.outputRing, m.outputRingWrite, binCentredSine (100, 0.5f, 2200));
    pushSilence (m.engineRing, m.engineRingWrite, 3500);
    push (m.engineRing, m.engineRingWrite, binCentredSine (300, 0.25f, 2100));
    ASSERT_LT (m.outputRingWrite.load(), EQCurveDisplay::fftSize);
    ASSERT_LT (m.engineRingWrite.load(), EQCurveDisplay::fftSize);

    tick (*f.display, 40);

    ASSERT_TRUE (f.display->hasSpectrumShown());
    const auto& output = f.display->getOutputSpectrumDb();
    const auto& engine = f.display->getEngineSpectrumDb();
    EXPECT_NEAR (output[100], 20.0 * std::log10 (0.5), 0.05);
    EXPECT_NEAR (engine[300], 20.0 * std::log10 (0.25), 0.05);
    EXPECT_LT (output[300], -60.0f);
    EXPECT_LT (engine[100], -60.0f);
}

TEST (EQCurveDisplay, SpectrumSmoothsTowardEachNewTransform)
{
    Fixture f;
    auto& m = *f.meters;
    push (m.outputRing, m.outputRingWrite, binCentredSine (64, 1.0f, 2048));

    // Each tick moves the smoothed level 40 % of the way from -100 dB toward the sine's 0 dB.
    f.display->refresh();
    EXPECT_NEAR (f.display->getOutputSpectrumDb()[64], -60.0, 0.05);
    f.display->refresh();
    EXPECT_NEAR (f.display->getOutputSpectrumDb()[64], -36.0, 0.05);
}

TEST (EQCurveDisplay, SineOlderThanTheNewestTransformLengthFadesOut)
{
    Fixture f;
    auto& m = *f.meters;
    push (m.outputRing, m.outputRingWrite, binCentredSine (100, 1.0f, 2048));
    tick (*f.display, 5);
    ASSERT_GT (f.display->getOutputSpectrumDb()[100], -10.0f);

    pushSilence (m.outputRing, m.outputRingWrite, EQCurveDisplay::fftSize);
    tick (*f.display, 60);
    EXPECT_LE (maxOf (f.display->getOutputSpectrumDb()), -99.9f);
}

TEST (EQCurveDisplay, WithoutMeterStateThereIsNoSpectrumAndBinsMapWithA24kHzNyquist)
{
    Fixture f (589, 252, false);
    tick (*f.display, 3);

    EXPECT_FALSE (f.display->hasSpectrumShown());
    EXPECT_EQ (maxOf (f.display->getOutputSpectrumDb()), EQCurveDisplay::spectrumSilenceDb);
    EXPECT_EQ (f.display->getSpectrumNyquist(), 24000.0f);

    Fixture at96k;
    at96k.meters->sampleRate.store (96000.0);
    EXPECT_EQ (at96k.display->getSpectrumNyquist(), 48000.0f);
}

TEST (EQCurveDisplay, SpectrumBinOfAFrequency)
{
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float frequency, nyquist;
        int bin;
    } cases[] = {
        { 0.0f, 24000.0f, 0 },        { 11.7f, 24000.0f, 0 },       { 11718.75f, 24000.0f, 500 },
        { 23999.0f, 24000.0f, 1023 }, { 24000.0f, 24000.0f, 1023 }, { 40000.0f, 24000.0f, 1023 },
        { 1000.0f, 48000.0f, 21 },    { 1000.0f, 0.0f, 1023 },      { nan, 24000.0f, 0 },
        { 1000.0f, nan, 1023 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (spectrumBinFor (c.frequency, c.nyquist), c.bin) << c.frequency << " Hz, Nyquist " << c.nyquist;
}

TEST (EQCurveDisplay, TimerRepaintsOnlyWhenSomethingShownChanged)
{
    Fixture f;
    auto& d = *f.display;

    EXPECT_TRUE (d.refresh()) << "first tick";
    EXPECT_FALSE (d.refresh()) << "silence, nothing changed";

    f.harness.set (ParamIds::lfGain, 3.0f);
    EXPECT_TRUE (d.refresh()) << "parameter";
    EXPECT_FALSE (d.refresh());

    f.meters->sampleRate.store (96000.0);
    EXPECT_TRUE (d.refresh()) << "sample rate";
    EXPECT_FALSE (d.refresh());

    // The first transform of a new sine is smoothed to just below the -60 dB floor of the plot;
    // the second shows.
    push (f.meters->engineRing, f.meters->engineRingWrite, binCentredSine (40, 0.5f, 2048));
    EXPECT_FALSE (d.refresh());
    EXPECT_TRUE (d.refresh()) << "engine spectrum";

    Fixture withoutMeters (589, 252, false);
    EXPECT_TRUE (withoutMeters.display->refresh());
    EXPECT_FALSE (withoutMeters.display->refresh());
}

//==================================================================================================
// Handles

TEST (EQCurveDisplay, HandleHitTable)
{
    Fixture f;
    const float lf = 60.0f, mf = 1000.0f, hf = 8000.0f;

    const struct
    {
        const char* name;
        float frequency, dx, dy;
        int handle;
    } cases[] = {
        { "LF centre", lf, 0.0f, 0.0f, 1 },
        { "MF centre", mf, 0.0f, 0.0f, 2 },
        { "HF centre", hf, 0.0f, 0.0f, 3 },
        { "21.5 px right of HF", hf, 21.5f, 0.0f, 3 },
        { "22.5 px left of HF", hf, -22.5f, 0.0f, 0 },
        { "39.5 px below MF", mf, 0.0f, 39.5f, 2 },
        { "40.5 px above MF", mf, 0.0f, -40.5f, 0 },
        { "between LF and MF", 300.0f, 0.0f, 0.0f, 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (f.display->handleAt (f.handlePosition (c.frequency) + juce::Point<float> (c.dx, c.dy)), c.handle)
            << c.name;

    f.harness.set (ParamIds::eqOn, 0.0f);
    for (const float frequency : { lf, mf, hf })
        EXPECT_EQ (f.display->handleAt (f.handlePosition (frequency)), 0) << "EQ off, " << frequency << " Hz";
}

TEST (EQCurveDisplay, CloseHandlesGoToTheNearerInXAndToTheLowerBandOnATie)
{
    // LF at 150 Hz and MF at 220 Hz lie within a few pixels of each other on a narrow panel. Find
    // a width where a pointer can sit exactly halfway between them.
    for (int width = 100; width <= 200; ++width)
    {
        Fixture f (width, 252);
        f.harness.set (ParamIds::lfFreqHi, 1.0f);
        f.harness.set (ParamIds::mfFreq, 220.0f);

        const auto lf = f.handlePosition (150.0f);
        const auto mf = f.handlePosition (220.0f);
        ASSERT_LT (mf.x - lf.x, 22.0f);

        const float halfway = (lf.x + mf.x) * 0.5f;
        if (halfway - lf.x != mf.x - halfway)
            continue;

        EXPECT_EQ (f.display->handleAt ({ halfway, lf.y }), 1) << "tie, width " << width;
        EXPECT_EQ (f.display->handleAt ({ mf.x - 0.5f, lf.y }), 2) << "nearer MF, width " << width;
        EXPECT_EQ (f.display->handleAt ({ lf.x + 0.5f, lf.y }), 1) << "nearer LF, width " << width;
        return;
    }

    FAIL() << "no width gave an exact tie";
}

//==================================================================================================
// Dragging

TEST (EQCurveDisplay, GrabbingAHandleMovesItsGainOnlyByThePointersTravel)
{
    Fixture f (589, 280); // a 240 px plot: 0.1 dB per pixel
    f.harness.set (ParamIds::hfGain, 12.0f);
    const auto handle = f.handlePosition (8000.0f);
    ASSERT_LT (handle.y, f.geometry().centre()); // the shelf's handle sits halfway up, not at +12

    f.display->mouseDown (mouseAt (*f.display, handle));
    EXPECT_FLOAT_EQ (f.harness.get (ParamIds::hfGain), 12.0f) << "a press alone changes nothing";

    f.display->mouseDrag (mouseAt (*f.display, handle + juce::Point<float> (0.0f, 1.0f)));
    EXPECT_NEAR (f.harness.get (ParamIds::hfGain), 11.9f, 1.0e-4f);

    f.display->mouseDrag (mouseAt (*f.display, handle + juce::Point<float> (0.0f, 25.0f)));
    EXPECT_NEAR (f.harness.get (ParamIds::hfGain), 9.5f, 1.0e-4f);
    f.display->mouseUp (mouseAt (*f.display, handle));
}

TEST (EQCurveDisplay, DragsBeyondThePlotStopAtTheBandLimits)
{
    Fixture f (589, 280);
    const auto g = f.geometry();
    const float halfPlot = g.plotHeight * 0.5f;

    const auto lf = f.handlePosition (60.0f);
    ASSERT_FLOAT_EQ (lf.y, g.centre());
    f.display->mouseDown (mouseAt (*f.display, lf));
    f.display->mouseDrag (mouseAt (*f.display, { lf.x, EqCurveGeometry::plotTop - halfPlot }));
    EXPECT_FLOAT_EQ (f.harness.get (ParamIds::lfGain), 12.0f);
    f.display->mouseDrag (mouseAt (*f.display, { lf.x, g.bottom() + halfPlot }));
    EXPECT_FLOAT_EQ (f.harness.get (ParamIds::lfGain), -12.0f);
    f.display->mouseUp (mouseAt (*f.display, lf));

    const auto mf = f.handlePosition (1000.0f);
    f.display->mouseDown (mouseAt (*f.display, mf));
    f.display->mouseDrag (mouseAt (*f.display, { -500.0f, mf.y }));
    EXPECT_FLOAT_EQ (f.harness.get (ParamIds::mfFreq), 220.0f);
    f.display->mouseDrag (mouseAt (*f.display, { 5000.0f, mf.y }));
    EXPECT_FLOAT_EQ (f.harness.get (ParamIds::mfFreq), 7000.0f);
    f.display->mouseDrag (mouseAt (*f.display, { g.xForFrequency (1000.0f), mf.y }));
    EXPECT_NEAR (f.harness.get (ParamIds::mfFreq), 1000.0f, 0.1f);
    f.display->mouseUp (mouseAt (*f.display, mf));
}

TEST (EQCurveDisplay, EachDragIsOneGesturePairPerGrabbedParameter)
{
    Fixture f;
    ParameterLog lfGain (f.parameter (ParamIds::lfGain));
    ParameterLog mfGain (f.parameter (ParamIds::mfGain));
    ParameterLog mfFreq (f.parameter (ParamIds::mfFreq));
    ParameterLog hfGain (f.parameter (ParamIds::hfGain));

    for (int drag = 0; drag < 2; ++drag)
        for (const float frequency : { 60.0f, 1000.0f })
        {
            const auto start = f.handlePosition (frequency);
            f.display->mouseDown (mouseAt (*f.display, start));
            for (float step = 1.0f; step <= 5.0f; step += 1.0f)
                f.display->mouseDrag (mouseAt (*f.display, start + juce::Point<float> (3.0f * step, -4.0f * step)));
            f.display->mouseUp (mouseAt (*f.display, start));
        }

    for (const auto* log : { &lfGain, &mfGain, &mfFreq })
    {
        EXPECT_EQ (log->count (Event::begin), 2);
        EXPECT_EQ (log->count (Event::end), 2);
        EXPECT_EQ (log->count (Event::value), 10);
        EXPECT_TRUE (log->valuesOnlyInsideGestures());
    }
    EXPECT_TRUE (hfGain.events.empty());
}

TEST (EQCurveDisplay, NewPressAndDestructionEndOpenGestures)
{
    Fixture f;
    ParameterLog lfGain (f.parameter (ParamIds::lfGain));
    ParameterLog hfGain (f.parameter (ParamIds::hfGain));

    f.display->mouseDown (mouseAt (*f.display, f.handlePosition (60.0f)));
    f.display->mouseDown (mouseAt (*f.display, f.handlePosition (8000.0f))); // no release in between
    EXPECT_EQ (lfGain.count (Event::begin), 1);
    EXPECT_EQ (lfGain.count (Event::end), 1);
    EXPECT_EQ (hfGain.count (Event::begin), 1);
    EXPECT_EQ (hfGain.count (Event::end), 0);

    f.display.reset();
    EXPECT_EQ (hfGain.count (Event::end), 1);
    EXPECT_TRUE (hfGain.valuesOnlyInsideGestures());
}

TEST (EQCurveDisplay, RightClicksAndDoubleClicksAwayFromHandlesChangeNothing)
{
    Fixture f;
    f.harness.set (ParamIds::lfGain, 5.0f);
    ParameterLog lfGain (f.parameter (ParamIds::lfGain));
    const auto handle = f.handlePosition (60.0f);

    f.display->mouseDown (mouseAt (*f.display, handle, displaytest::rightButton));
    f.display->mouseDrag (mouseAt (*f.display, handle + juce::Point<float> (0.0f, -30.0f), displaytest::rightButton));
    f.display->mouseUp (mouseAt (*f.display, handle, displaytest::rightButton));

    const juce::Point<float> awayFromHandles { f.geometry().xForFrequency (300.0f), 30.0f };
    f.display->mouseDoubleClick (mouseAt (*f.display, awayFromHandles, {}, 2));

    EXPECT_TRUE (lfGain.events.empty());
    EXPECT_FLOAT_EQ (f.harness.get (ParamIds::lfGain), 5.0f);
}

TEST (EQCurveDisplay, DoubleClickOnAHandleResetsItsGainInOneGesture)
{
    Fixture f;
    f.harness.set (ParamIds::mfGain, -7.5f);
    ParameterLog mfGain (f.parameter (ParamIds::mfGain));
    ParameterLog mfFreq (f.parameter (ParamIds::mfFreq));

    f.display->mouseDoubleClick (mouseAt (*f.display, f.handlePosition (1000.0f), {}, 2));

    EXPECT_EQ (f.harness.get (ParamIds::mfGain), 0.0f);
    EXPECT_EQ (mfGain.count (Event::begin), 1);
    EXPECT_EQ (mfGain.count (Event::end), 1);
    EXPECT_TRUE (mfGain.valuesOnlyInsideGestures());
    EXPECT_TRUE (mfFreq.events.empty());
}

// At 40 px and less the plot has no width or height; at 41 px it has one pixel. Painting and every
// mouse path must stay defined there and never hand the host a non-finite value.
TEST (EQCurveDisplay, TinySizesPaintAndHandleTheMouseWithFiniteValues)
{
    for (const int size : { 0, 40, 41 })
    {
        Fixture f (size, size);
        f.harness.set (ParamIds::lfGain, 4.0f);
        f.harness.set (ParamIds::hfGain, -6.0f);
        f.harness.set (ParamIds::hpfFreq, 100.0f);
        push (f.meters->outputRing, f.meters->outputRingWrite, binCentredSine (100, 0.5f, 2048));

        std::vector<std::unique_ptr<ParameterLog>> logs;
        for (const auto* id : { ParamIds::lfGain, ParamIds::mfGain, ParamIds::mfFreq, ParamIds::hfGain })
            logs.push_back (std::make_unique<ParameterLog> (f.parameter (id)));

        tick (*f.display, 2);
        displaytest::render (*f.display, 64);

        std::vector<juce::Point<float>> positions {
            { -10.0f, -10.0f }, { 0.0f, 0.0f },   { 20.0f, 20.0f }, { 28.2f, 12.5f },
            { 28.5f, 12.5f },   { 29.0f, 13.0f }, { 40.0f, 40.0f }, { 1.0e6f, -1.0e6f },
        };
        for (const float frequency : { 60.0f, 1000.0f, 8000.0f })
            positions.push_back (f.handlePosition (frequency));

        for (const auto p : positions)
        {
            f.display->mouseMove (mouseAt (*f.display, p));
            f.display->mouseDown (mouseAt (*f.display, p));
            for (const auto q : positions)
                f.display->mouseDrag (mouseAt (*f.display, q));
            f.display->mouseUp (mouseAt (*f.display, p));
            f.display->mouseDoubleClick (mouseAt (*f.display, p, {}, 2));
            f.display->mouseDown (mouseAt (*f.display, p, displaytest::rightButton));
            f.display->mouseUp (mouseAt (*f.display, p, displaytest::rightButton));
        }
        displaytest::render (*f.display, 64);

        int gestures = 0;
        for (const auto& log : logs)
        {
            EXPECT_TRUE (log->allValuesFinite()) << size << " px";
            EXPECT_TRUE (log->valuesOnlyInsideGestures()) << size << " px";
            gestures += log->count (Event::begin);
        }

        if (size <= 40)
            EXPECT_EQ (gestures, 0) << "no handle without a plot, " << size << " px";
        else
            EXPECT_GT (gestures, 0) << "the one-pixel plot still has handles";
    }
}

//==================================================================================================
// Painting

TEST (EQCurveDisplay, FlatCurveRunsAlongTheZeroLineWithHandlesOnIt)
{
    Fixture f (589, 252, false);
    const auto g = f.geometry();
    const auto image = displaytest::render (*f.display);

    // The 2 px stroke centred on the 0 dB line covers the row above it fully.
    const int row = static_cast<int> (g.centre()) - 1;
    for (const float frequency : { 30.0f, 700.0f, 3000.0f, 15000.0f })
        EXPECT_EQ (image.getPixelAt (static_cast<int> (g.xForFrequency (frequency)), row), ConsolePalette::accent)
            << frequency;

    for (const float frequency : { 60.0f, 1000.0f, 8000.0f })
    {
        const auto handle = f.handlePosition (frequency);
        EXPECT_EQ (image.getPixelAt (static_cast<int> (handle.x), static_cast<int> (handle.y)), ConsolePalette::text)
            << frequency;
    }

    // The panel shows outside the plot.
    EXPECT_EQ (image.getPixelAt (10, 30), DisplayPanel::fill);
}

TEST (EQCurveDisplay, HandlesFollowTheCurveAndVanishWithTheEq)
{
    Fixture f (589, 252, false);
    f.harness.set (ParamIds::hfGain, 12.0f);
    const auto handle = f.handlePosition (8000.0f);
    ASSERT_LT (handle.y, f.geometry().centre() - 40.0f);

    auto image = displaytest::render (*f.display);
    EXPECT_EQ (image.getPixelAt (static_cast<int> (handle.x), static_cast<int> (handle.y)), ConsolePalette::text);

    f.harness.set (ParamIds::eqOn, 0.0f);
    image = displaytest::render (*f.display);
    for (const float frequency : { 60.0f, 1000.0f, 8000.0f })
    {
        const auto h = f.handlePosition (frequency);
        EXPECT_NE (image.getPixelAt (static_cast<int> (h.x), static_cast<int> (h.y)), ConsolePalette::text)
            << frequency;
    }
}

TEST (EQCurveDisplay, SpectrumIsDrawnUnderItsPeakOnly)
{
    Fixture withSpectrum;
    Fixture withoutSpectrum (589, 252, false);
    push (withSpectrum.meters->outputRing, withSpectrum.meters->outputRingWrite, binCentredSine (128, 0.5f, 2048));
    tick (*withSpectrum.display, 20);
    tick (*withoutSpectrum.display, 20);

    const auto shown = displaytest::render (*withSpectrum.display);
    const auto plain = displaytest::render (*withoutSpectrum.display);
    const auto g = withSpectrum.geometry();
    const int row = 100; // below the -6 dB peak, above the 0 dB line, on no grid line

    // A column that shows the sine's bin or a neighbour, within 6 dB of the peak.
    int peakColumn = -1;
    for (int j = 0; j <= static_cast<int> (g.plotWidth) && peakColumn < 0; ++j)
        if (std::abs (spectrumBinFor (g.frequencyForX (EqCurveGeometry::plotLeft + static_cast<float> (j)), 24000.0f)
                      - 128)
            <= 1)
            peakColumn = static_cast<int> (EqCurveGeometry::plotLeft) + j;

    ASSERT_GE (peakColumn, 0);
    EXPECT_NE (shown.getPixelAt (peakColumn, row), plain.getPixelAt (peakColumn, row));

    const int quietColumn = static_cast<int> (g.xForFrequency (70.0f));
    EXPECT_EQ (shown.getPixelAt (quietColumn, row), plain.getPixelAt (quietColumn, row));
}

// Both spectra at their floor, after silence has been transformed: nothing of them is drawn, not
// even a line along the plot's bottom edge over the grid, so the display looks as one that never
// had a spectrum. Once a sine's peak has decayed the same holds.
TEST (EQCurveDisplay, ASilentSpectrumDrawsNothingAtItsFloor)
{
    Fixture silent;
    Fixture withoutSpectrum (589, 252, false);
    pushSilence (silent.meters->outputRing, silent.meters->outputRingWrite, 4096);
    tick (*silent.display, 5);
    tick (*withoutSpectrum.display, 5);
    ASSERT_TRUE (silent.display->hasSpectrumShown());

    const auto plain = displaytest::render (*withoutSpectrum.display);
    const auto countDiffering = [&plain] (const juce::Image& image)
    {
        int differing = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                differing += image.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;
        return differing;
    };

    EXPECT_EQ (countDiffering (displaytest::render (*silent.display)), 0);

    push (silent.meters->outputRing, silent.meters->outputRingWrite, binCentredSine (128, 0.5f, 2048));
    tick (*silent.display, 3);
    EXPECT_GT (countDiffering (displaytest::render (*silent.display)), 100) << "the sine shows";

    pushSilence (silent.meters->outputRing, silent.meters->outputRingWrite, 4096);
    tick (*silent.display, 40);
    EXPECT_EQ (countDiffering (displaytest::render (*silent.display)), 0) << "decayed to the floor";
}

// A steady sine whose level wobbles by a hundredth of a dB from tick to tick: once its spectrum
// has settled, the columns move by far less than a quarter pixel and nothing repaints; the same
// sine 6 dB louder repaints.
TEST (EQCurveDisplay, SpectrumStepsTooSmallToSeeRepaintNothing)
{
    Fixture f;
    auto& d = *f.display;
    d.refresh();

    for (int tick = 0; tick < 60; ++tick)
    {
        const auto amplitude = tick % 2 == 0 ? 0.25f : 0.25f * 1.00115f; // +0.01 dB
        push (f.meters->outputRing, f.meters->outputRingWrite, binCentredSine (40, amplitude, 2048));
        d.refresh();
    }

    for (int tick = 0; tick < 10; ++tick)
    {
        const auto amplitude = tick % 2 == 0 ? 0.25f : 0.25f * 1.00115f;
        push (f.meters->outputRing, f.meters->outputRingWrite, binCentredSine (40, amplitude, 2048));
        EXPECT_FALSE (d.refresh()) << "tick " << tick;
    }

    push (f.meters->outputRing, f.meters->outputRingWrite, binCentredSine (40, 0.5f, 2048));
    EXPECT_TRUE (d.refresh());
}

// A broadband signal that stops: a 997 Hz sine over seeded white noise in both rings, written a
// tick's worth of samples at a time as the audio thread does, then silence. The columns decay onto
// the floor at rates of their own, and a column whose last tick above the floor leaves it within a
// quarter pixel of it must still be drawn on the floor when it gets there. The window's picture,
// repainted only where the display asked, shows the plot as a display that never had a spectrum
// within a second (30 ticks) of silence, whatever the noise.
TEST (EQCurveDisplay, ABroadbandSpectrumThatStopsLeavesThePlotEmptyWithinASecond)
{
    constexpr int samplesPerTick = 1584; // 33 ms at 48 kHz

    Fixture neverHadSpectrum (589, 252, false);
    const auto empty = WindowRepaintLog::attachTo (*neverHadSpectrum.display).update();

    for (int seed = 1; seed <= 24; ++seed)
    {
        SCOPED_TRACE ("noise seed " + std::to_string (seed));
        Fixture f;
        auto& m = *f.meters;
        auto& window = WindowRepaintLog::attachTo (*f.display);
        BroadbandSignal signal (seed);
        std::vector<float> output (samplesPerTick), engine (samplesPerTick);

        for (int t = 0; t < 20; ++t)
        {
            signal.fill (output, engine);
            push (m.outputRing, m.outputRingWrite, output);
            push (m.engineRing, m.engineRingWrite, engine);
            tickAndRepaint (*f.display);
            window.update();
        }

        ASSERT_GT (maxOf (f.display->getOutputSpectrumDb()), -20.0f) << "the sine shows";

        for (int t = 0; t < 30; ++t)
        {
            pushSilence (m.outputRing, m.outputRingWrite, samplesPerTick);
            pushSilence (m.engineRing, m.engineRingWrite, samplesPerTick);
            tickAndRepaint (*f.display);
            window.update();
        }

        // Where a repaint's clip cuts through the curve, JUCE's edge tables give the cut pixel a
        // level or two less coverage than a full paint does; a column left drawn above the floor
        // differs by tens of levels.
        const auto d = compareImages (window.update(), empty, 2);
        EXPECT_EQ (d.pixels, 0) << "largest difference " << d.largest << " within " << d.where.toString()
                                << "; the plot's floor is row " << f.geometry().bottom();
    }
}
