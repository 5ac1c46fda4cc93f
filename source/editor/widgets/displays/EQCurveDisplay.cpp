/*
 * Draws the EQ's frequency response over two live spectra and lets the band handles be dragged. On
 * each 33 ms shared-timer tick, refresh turns the output and engine sample rings of MeterState
 * into smoothed dB spectra. It then compares the parameter snapshot, sample rate and spectrum
 * presence with what was last shown, and chooses either the whole component or only the visibly
 * moved spectrum columns as the area to repaint. paint redesigns the response only when the
 * snapshot changes, through updateCurve and updateCurveShapes, then draws the grid layer, the
 * spectra, the curve and the handles. The mouse handlers hit-test the curve and wrap every edit in
 * host change gestures.
 */
#include "editor/widgets/displays/EQCurveDisplay.h"

#include "dsp/ChannelVariation.h"
#include "dsp/FilterPair.h"
#include "dsp/eq/EqBandDesign.h"
#include "editor/look/ConsoleFonts.h"
#include "editor/look/ConsolePalette.h"
#include "editor/look/ScreenVisibility.h"
#include "editor/look/VisibleStep.h"
#include "editor/widgets/displays/DisplayPanel.h"
#include "shell/ParameterIds.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>

namespace
{
constexpr int timerIntervalMs = 33;
// Example: a bin held at −60 dB that now measures −20 dB becomes 0.6 × −60 + 0.4 × −20 = −44 dB
// after one tick.
constexpr float spectrumSmoothing = 0.6f; // weight of the previous value per tick

// A pointer is over a handle when it is nearer than this to it in x and in y.
constexpr float handleReachX = 22.0f;
constexpr float handleReachY = 40.0f;

// The MF handle moves its band over the band's own frequency range.
constexpr float mfLowestHz = 220.0f;
constexpr float mfHighestHz = 7000.0f;

struct GridFrequency
{
    float hz;
    const char* label;
};

constexpr GridFrequency gridFrequencies[] = {
    { 20.0f, "20" },   { 50.0f, "50" },   { 100.0f, "100" }, { 200.0f, "200" },   { 500.0f, "500" },
    { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" }, { 10000.0f, "10k" }, { 20000.0f, "20k" },
};

constexpr int gridLevelsDb[] = { -12, -6, 0, 6, 12 };

const juce::Colour outputSpectrumFill = ConsolePalette::blue.withAlpha (static_cast<juce::uint8> (0x1f));
const juce::Colour outputSpectrumStroke = ConsolePalette::blue.withAlpha (static_cast<juce::uint8> (0x73));
const juce::Colour engineSpectrumFill = ConsolePalette::amber.withAlpha (static_cast<juce::uint8> (0x24));
const juce::Colour engineSpectrumStroke = ConsolePalette::amber.withAlpha (static_cast<juce::uint8> (0x8c));
const juce::Colour curveFill = ConsolePalette::accent.withAlpha (static_cast<juce::uint8> (0x1f));

// jassert only checks in debug builds. In release a missing ID leaves a null pointer, and load
// reads that as 0.
std::atomic<float>* rawValue (juce::AudioProcessorValueTreeState& tree, const char* id)
{
    auto* value = tree.getRawParameterValue (id);
    jassert (value != nullptr);
    return value;
}

float load (const std::atomic<float>* value) noexcept
{
    return value != nullptr ? value->load() : 0.0f;
}

// The channel number the variation is made for: the parameter value truncated, within 1..72.
int channelNumberFor (float analogChannel) noexcept
{
    using namespace channelVariationConstants;
    return static_cast<int> (
        clampOrLow (analogChannel, static_cast<float> (firstChannel), static_cast<float> (lastChannel)));
}

// The Audio EQ Cookbook high- or low-pass at the filters' Q, at the curve's rate.
std::array<double, 5> cookbookPass (bool highPass, float cutoffHz) noexcept
{
    // w0 is the cutoff's angle at the fixed curveSampleRate, not the host's rate, so the curve
    // shows the filter as designed at that rate. The returned order is b0, b1, b2, a1, a2, all
    // divided by a0, which matches k[0..4] in multiplyByMagnitude.
    const double w0 = juce::MathConstants<double>::twoPi * static_cast<double> (cutoffHz)
                      / EQCurveDisplay::curveSampleRate;
    const double s = std::sin (w0);
    const double c = std::cos (w0);
    const double alpha = s / (2.0 * static_cast<double> (FilterPair::resonance));
    const double a0 = 1.0 + alpha;
    const double b0 = (highPass ? (1.0 + c) : (1.0 - c)) / 2.0 / a0;
    const double b1 = (highPass ? -(1.0 + c) : (1.0 - c)) / a0;
    return { b0, b1, b0, -2.0 * c / a0, (1.0 - alpha) / a0 };
}

// Multiplies `product` by a section's magnitude at e^(jw); a section whose denominator vanishes
// counts as 1.
void multiplyByMagnitude (double& product, const std::array<double, 5>& k, std::complex<double> z1) noexcept
{
    // With z1 = e^(−jw), this evaluates |b0 + b1 z⁻¹ + b2 z⁻²| / |1 + a1 z⁻¹ + a2 z⁻²|, the
    // section's gain at that frequency.
    const auto z2 = z1 * z1;
    const double denominator = std::abs (1.0 + k[3] * z1 + k[4] * z2);

    if (denominator > 0.0)
        product *= std::abs (k[0] + k[1] * z1 + k[2] * z2) / denominator;
}

void fillDisc (juce::Graphics& g, juce::Point<float> centre, float diameter, juce::Colour colour)
{
    g.setColour (colour);
    g.fillEllipse (centre.x - diameter * 0.5f, centre.y - diameter * 0.5f, diameter, diameter);
}

juce::String levelLabel (int db)
{
    // Positive levels get a plus sign ("+6"). Zero and negative levels print as they are.
    return db > 0 ? "+" + juce::String (db) : juce::String (db);
}
} // namespace

EQCurveDisplay::SnapshotSources::SnapshotSources (juce::AudioProcessorValueTreeState& tree)
    : lfGain (rawValue (tree, ParamIds::lfGain)),
      mfFreq (rawValue (tree, ParamIds::mfFreq)),
      mfGain (rawValue (tree, ParamIds::mfGain)),
      hfGain (rawValue (tree, ParamIds::hfGain)),
      hpfFreq (rawValue (tree, ParamIds::hpfFreq)),
      lpfFreq (rawValue (tree, ParamIds::lpfFreq)),
      analogChannel (rawValue (tree, ParamIds::analogChannel)),
      eqOn (rawValue (tree, ParamIds::eqOn)),
      lfFreqHi (rawValue (tree, ParamIds::lfFreqHi)),
      hfFreqHi (rawValue (tree, ParamIds::hfFreqHi))
{
}

EQCurveDisplay::EQCurveDisplay (juce::AudioProcessorValueTreeState& tree, std::shared_ptr<MeterState> state)
    : apvts (tree),
      meterState (std::move (state))
{
    outputSpectrumDb.fill (spectrumSilenceDb);
    engineSpectrumDb.fill (spectrumSilenceDb);
    startSharedTimer (timerIntervalMs);
}

EQCurveDisplay::~EQCurveDisplay()
{
    // A drag still open when the page goes must not leave the host inside a gesture.
    endDragGestures();
    stopSharedTimer();
}

EqCurveSnapshot EQCurveDisplay::readSnapshot() const noexcept
{
    EqCurveSnapshot snapshot;
    snapshot.lfGain = load (sources.lfGain);
    snapshot.mfFreq = load (sources.mfFreq);
    snapshot.mfGain = load (sources.mfGain);
    snapshot.hfGain = load (sources.hfGain);
    snapshot.hpfFreq = load (sources.hpfFreq);
    snapshot.lpfFreq = load (sources.lpfFreq);
    snapshot.analogChannel = load (sources.analogChannel);
    // A bool parameter counts as on when its value is above 0.5.
    snapshot.eqOn = load (sources.eqOn) > 0.5f;
    snapshot.lfFreqHi = load (sources.lfFreqHi) > 0.5f;
    snapshot.hfFreqHi = load (sources.hfFreqHi) > 0.5f;
    return snapshot;
}

void EQCurveDisplay::updateCurve (const EqCurveSnapshot& snapshot) noexcept
{
    // Returns early when the snapshot equals the one the sections were built from, so repeated
    // paints and hit tests do not redesign the filters.
    if (curveValid && snapshot == curveSnapshot)
        return;

    curveSnapshot = snapshot;
    curveValid = true;
    // Any new snapshot invalidates the cached paths, so updateCurveShapes rebuilds them on the
    // next paint.
    curveShapes.valid = false;

    curveEqActive = snapshot.eqOn;
    if (curveEqActive)
    {
        // The same band design and channel variation as the audio path, on the 48 kHz tables.
        const auto variation = makeChannelVariation (channelNumberFor (snapshot.analogChannel));
        EqCurveSettings settings;
        settings.lfFreqHi = snapshot.lfFreqHi ? 1 : 0;
        settings.lfGain = snapshot.lfGain;
        settings.mfFreq = snapshot.mfFreq;
        settings.mfGain = snapshot.mfGain;
        settings.hfFreqHi = snapshot.hfFreqHi ? 1 : 0;
        settings.hfGain = snapshot.hfGain;
        // The curve takes entries 0, 1 and 3 of the variation's scale arrays for its three bands.
        settings.freqScale = { variation.freqScale[0], variation.freqScale[1], variation.freqScale[3] };
        settings.gainScale = { variation.gainScale[0], variation.gainScale[1], variation.gainScale[3] };

        std::array<Biquad<double>, eqNumSections> sections;
        settings.designSections (curveSampleRate, sections);

        // Each designed biquad is copied as five coefficients, the layout multiplyByMagnitude
        // expects.
        for (size_t i = 0; i < sections.size(); ++i)
            curveSections[i] = { sections[i].b0, sections[i].b1, sections[i].b2, sections[i].a1, sections[i].a2 };
    }

    // A filter joins the curve only when strictly past its off threshold. At or below the HPF
    // threshold, or at or above the LPF one, that filter leaves the curve untouched.
    curveHpfActive = snapshot.hpfFreq > FilterPair::hpfOffAtOrBelowHz;
    if (curveHpfActive)
        curveHpf = cookbookPass (true, snapshot.hpfFreq);

    curveLpfActive = snapshot.lpfFreq < FilterPair::lpfOffAtOrAboveHz;
    if (curveLpfActive)
        curveLpf = cookbookPass (false, snapshot.lpfFreq);
}

float EQCurveDisplay::curveDbAt (float frequencyHz) const noexcept
{
    // The curve never reads below −60 dB, so deep notches and steep filter slopes stay inside the
    // scale.
    constexpr double floorDb = -60.0;
    const double w = juce::MathConstants<double>::twoPi * static_cast<double> (frequencyHz) / curveSampleRate;
    const auto z1 = std::polar (1.0, -w);
    double product = 1.0;

    if (curveEqActive)
        for (const auto& section : curveSections)
            multiplyByMagnitude (product, section, z1);

    if (curveHpfActive)
        multiplyByMagnitude (product, curveHpf, z1);

    if (curveLpfActive)
        multiplyByMagnitude (product, curveLpf, z1);

    // The negated test also catches NaN, which returns the floor just as a zero product does.
    if (! (product > 0.0))
        return static_cast<float> (floorDb);

    // Example: a product of 2 gives about +6.02 dB, and 0.0001 gives −80 dB, which is raised to
    // −60.
    return static_cast<float> (std::max (20.0 * std::log10 (product), floorDb));
}

EqCurveGeometry EQCurveDisplay::getGeometry() const noexcept
{
    return EqCurveGeometry::forSize (static_cast<float> (getWidth()), static_cast<float> (getHeight()));
}

float EQCurveDisplay::handleFrequency (int handle, const EqCurveSnapshot& snapshot) noexcept
{
    // The LF and HF handles sit at fixed frequencies chosen by their Hi switches. The MF handle
    // follows its frequency parameter. Any handle other than 1 or 2 is treated as HF.
    switch (handle)
    {
        case 1: return snapshot.lfFreqHi ? 150.0f : 60.0f;
        case 2: return snapshot.mfFreq;
        default: return snapshot.hfFreqHi ? 16000.0f : 8000.0f;
    }
}

// A handle can be hit only while the EQ is on and the plot has room. x is tested first, so the
// curve is evaluated only for bands within reach.
int EQCurveDisplay::handleAt (juce::Point<float> position)
{
    const auto snapshot = readSnapshot();
    const auto geometry = getGeometry();

    if (! snapshot.eqOn || ! geometry.hasPlot())
        return 0;

    int found = 0;
    float bestDx = 1.0e9f;

    for (int handle = 1; handle <= 3; ++handle)
    {
        const float frequency = handleFrequency (handle, snapshot);
        const float dx = std::abs (position.x - geometry.xForFrequency (frequency));

        if (! (dx < handleReachX))
            continue;

        // updateCurve runs before curveDbAt so the sections match this snapshot, which may be
        // newer than the one the last paint used.
        updateCurve (snapshot);
        const float hy = geometry.yForCurveDb (curveDbAt (frequency));

        // Strictly nearer only: on equal distances the earlier band keeps the handle.
        if (std::abs (position.y - hy) < handleReachY && dx < bestDx)
        {
            found = handle;
            bestDx = dx;
        }
    }

    return found;
}

juce::RangedAudioParameter* EQCurveDisplay::gainParameterFor (int handle) const noexcept
{
    switch (handle)
    {
        case 1: return apvts.getParameter (ParamIds::lfGain);
        case 2: return apvts.getParameter (ParamIds::mfGain);
        case 3: return apvts.getParameter (ParamIds::hfGain);
        default: return nullptr;
    }
}

float EQCurveDisplay::plainValueOf (const juce::RangedAudioParameter& parameter) noexcept
{
    // getValue is normalised to 0..1; this converts it back to the parameter's own units.
    return parameter.convertFrom0to1 (parameter.getValue());
}

void EQCurveDisplay::setPlainValue (juce::RangedAudioParameter& parameter, float plainValue)
{
    // The value is snapped to the range's legal values before normalising, so a stepped parameter
    // receives an allowed value.
    const auto legal = parameter.getNormalisableRange().snapToLegalValue (plainValue);
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (legal));
}

void EQCurveDisplay::endDragGestures()
{
    // Ends each open gesture and clears its pointer, so a second call, or a call with nothing
    // open, ends nothing further.
    for (auto** parameter : { &dragParams.gain, &dragParams.frequency })
    {
        if (*parameter != nullptr)
            (*parameter)->endChangeGesture();

        *parameter = nullptr;
    }
}

void EQCurveDisplay::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (handleAt (e.position) != 0 ? juce::MouseCursor::PointingHandCursor
                                               : juce::MouseCursor::NormalCursor);
}

void EQCurveDisplay::mouseDown (const juce::MouseEvent& e)
{
    // Any gesture left open by an earlier press is closed before a new one begins, which keeps
    // begin and end calls paired.
    endDragGestures();
    dragHandle = 0;

    if (e.mods.isRightButtonDown())
        return;

    dragHandle = handleAt (e.position);
    if (dragHandle == 0)
        return;

    dragParams.gain = gainParameterFor (dragHandle);
    // Only the MF handle also moves a frequency; LF and HF drags change gain alone.
    dragParams.frequency = dragHandle == 2 ? apvts.getParameter (ParamIds::mfFreq) : nullptr;
    dragStartY = e.position.y;
    // The gain at press time. mouseDrag adds the pointer's vertical travel to it rather than
    // following the pointer's absolute height, so pressing a handle does not make its gain jump.
    dragStartGainDb = dragParams.gain != nullptr ? plainValueOf (*dragParams.gain) : 0.0f;

    for (auto* parameter : { dragParams.gain, dragParams.frequency })
        if (parameter != nullptr)
            parameter->beginChangeGesture();
}

void EQCurveDisplay::mouseDrag (const juce::MouseEvent& e)
{
    const auto geometry = getGeometry();

    // Without a plot there is no scale to map the pointer onto (the panel may have shrunk during
    // the drag).
    if (dragHandle == 0 || ! geometry.hasPlot())
        return;

    if (dragParams.gain != nullptr)
    {
        // The gain follows the pointer from where the drag started: the full plot height is 24 dB.
        const float range = EqCurveGeometry::curveRangeDb;
        // Example: with the 24 dB span of a 200 px plot, dragging 50 px upward adds 50 / 200 × 24
        // = 6 dB.
        const float moved = (dragStartY - e.position.y) / geometry.plotHeight * 2.0f * range;
        setPlainValue (*dragParams.gain, clampOrLow (dragStartGainDb + moved, -range, range));
    }

    if (dragParams.frequency != nullptr)
    {
        // The pointer's x is read as a frequency through the plot's scale, held within the MF
        // band's own range.
        const float frequency = clampOrLow (geometry.frequencyForX (e.position.x), mfLowestHz, mfHighestHz);
        setPlainValue (*dragParams.frequency, frequency);
    }
}

void EQCurveDisplay::mouseUp (const juce::MouseEvent&)
{
    endDragGestures();
    dragHandle = 0;
}

void EQCurveDisplay::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double-click on a handle sets its band's gain to the plain value 0 as one gesture. A miss
    // gives handle 0, which has no parameter, so nothing changes.
    auto* gain = gainParameterFor (handleAt (e.position));

    if (gain == nullptr)
        return;

    gain->beginChangeGesture();
    setPlainValue (*gain, 0.0f);
    gain->endChangeGesture();
}

void EQCurveDisplay::sharedTimerCallback()
{
    if (refresh())
        repaint (areaToRepaint);
}

double EQCurveDisplay::currentSampleRate() const noexcept
{
    return meterState != nullptr ? meterState->sampleRate.load() : 0.0;
}

float EQCurveDisplay::getSpectrumNyquist() const noexcept
{
    // Without a MeterState, a 24 kHz Nyquist still gives the columns a bin mapping.
    return meterState != nullptr ? static_cast<float> (currentSampleRate() * 0.5) : 24000.0f;
}

void EQCurveDisplay::transformRing (const MeterState::Ring& ring, const std::atomic<int>& writeIndex, FftBuffer& buffer,
                                    Spectrum& spectrumDb) noexcept
{
    // The newest samples, oldest first, windowed; the upper half of the buffer is the transform's
    // working space.
    MeterState::readRecent (ring, writeIndex, buffer.data(), fftSize);

    // Silence transforms to silence: every bin reads the floor, without the transform's cost.
    if (std::all_of (buffer.begin(), buffer.begin() + fftSize, [] (float sample) { return sample == 0.0f; }))
    {
        // Without a transform, each bin moves 40% of the way toward the floor per tick, so a
        // spectrum decays smoothly into silence.
        for (auto& db : spectrumDb)
            db = spectrumSmoothing * db + (1.0f - spectrumSmoothing) * spectrumSilenceDb;

        return;
    }

    // transformCount counts only real transforms, not the silent shortcut above.
    ++transformCount;
    window.multiplyWithWindowingTable (buffer.data(), static_cast<size_t> (fftSize));
    // The window covers fftSize samples. The zeroed upper half is the working space the
    // frequency-only transform needs, since it takes a buffer twice the transform size.
    std::fill (buffer.begin() + fftSize, buffer.end(), 0.0f);
    fft.performFrequencyOnlyForwardTransform (buffer.data(), true);

    for (size_t k = 0; k < spectrumDb.size(); ++k)
    {
        // A full-scale sine in the middle of a bin reads 0 dB: the window's sum is the transform size.
        const float magnitude = buffer[k] / static_cast<float> (spectrumBins) + 1.0e-9f;
        // The 1e-9 keeps the log finite for an empty bin: on its own it gives −180 dB before the
        // max with spectrumSilenceDb.
        const float db = magnitude > 0.0f ? std::max (20.0f * std::log10 (magnitude), spectrumSilenceDb)
                                          : spectrumSilenceDb;
        spectrumDb[k] = spectrumSmoothing * spectrumDb[k] + (1.0f - spectrumSmoothing) * db;
    }
}

std::vector<float> EQCurveDisplay::spectrumColumns (const EqCurveGeometry& geometry, const Spectrum& spectrumDb) const
{
    const float nyquist = getSpectrumNyquist();
    // There is one column per plot pixel, lastColumn + 1 in all, and never fewer than three.
    const int lastColumn = std::max (2, static_cast<int> (geometry.plotWidth));

    // The column-to-bin map is rebuilt only when the plot width or the Nyquist frequency changes,
    // because each entry costs a frequency lookup.
    if (columnBinsWidth != geometry.plotWidth || columnBinsNyquist != nyquist)
    {
        columnBins.resize (static_cast<size_t> (lastColumn + 1));

        for (size_t j = 0; j < columnBins.size(); ++j)
            columnBins[j] = spectrumBinFor (geometry.frequencyForX (EqCurveGeometry::plotLeft + static_cast<float> (j)),
                                            nyquist);

        columnBinsWidth = geometry.plotWidth;
        columnBinsNyquist = nyquist;
    }

    std::vector<float> columns (columnBins.size());

    for (size_t j = 0; j < columns.size(); ++j)
        columns[j] = geometry.yForSpectrumDb (spectrumDb[static_cast<size_t> (columnBins[j])]);

    return columns;
}

juce::Rectangle<int> EQCurveDisplay::takeChangedSpectrumArea (const EqCurveGeometry& geometry)
{
    const std::array<const Spectrum*, 2> spectra { &outputSpectrumDb, &engineSpectrumDb };

    // A column that moved by less than a quarter of a device pixel keeps its drawn height (a
    // steady tone moves most columns by less than that on every tick), unless it reached the
    // floor: a column at rest on the floor is drawn there, where the spectrum draws nothing.
    const auto step = VisibleStep::forComponent (this);
    const auto floorY = geometry.bottom();
    int firstColumn = std::numeric_limits<int>::max(), lastColumn = -1;
    float topY = floorY;
    bool newColumns = false;

    for (size_t s = 0; s < spectra.size(); ++s)
    {
        auto columns = spectrumColumns (geometry, *spectra[s]);
        auto& shown = shownColumns[s];

        // A size change means the plot width changed. The fresh heights are adopted outright and
        // the whole component repaints.
        if (shown.size() != columns.size())
        {
            shown = std::move (columns);
            newColumns = true;
            continue;
        }

        for (size_t j = 0; j < columns.size(); ++j)
        {
            const auto drawnBefore = shown[j];

            // When take reports a visible change, shown[j] holds the new height and the column
            // joins the span to repaint.
            if (! step.take (shown[j], columns[j], columns[j] == floorY))
                continue;

            firstColumn = std::min (firstColumn, static_cast<int> (j));
            lastColumn = std::max (lastColumn, static_cast<int> (j));
            // Both the old and the new height bound the top, so the repaint covers where the line
            // was and where it now is.
            topY = std::min ({ topY, shown[j], drawnBefore });
        }
    }

    if (newColumns)
        return getLocalBounds();

    if (lastColumn < 0)
        return {};

    // A moved point changes the segments on both sides of it, the stroke reaches a pixel beyond
    // its line, and the fill runs down to the plot's bottom.
    const auto left = static_cast<int> (std::floor (EqCurveGeometry::plotLeft)) + firstColumn - 3;
    // Example: columns 10 to 20 moved with plotLeft at 30, so the repaint runs from x = 37 to x =
    // 54.
    const auto right = static_cast<int> (std::ceil (EqCurveGeometry::plotLeft)) + lastColumn + 4;
    const auto top = static_cast<int> (std::floor (topY)) - 3;
    const auto bottom = static_cast<int> (std::ceil (geometry.bottom())) + 3;
    return juce::Rectangle<int>::leftTopRightBottom (left, top, right, bottom).getIntersection (getLocalBounds());
}

// Returns whether anything needs repainting and leaves the region in areaToRepaint for
// sharedTimerCallback.
bool EQCurveDisplay::refresh()
{
    // Cleared first so that an early return leaves nothing to repaint.
    areaToRepaint = {};

    // Hidden (the compact layout), empty or off screen: the transforms would feed no picture.
    if (! isShownOnScreen (*this))
        return false;

    if (meterState != nullptr)
    {
        transformRing (meterState->outputRing, meterState->outputRingWrite, outputFft, outputSpectrumDb);
        transformRing (meterState->engineRing, meterState->engineRingWrite, engineFft, engineSpectrumDb);
        hasSpectrum = true;
    }

    // timerSeenOnce is false on the first tick or after a paint saw newer settings, and either
    // case forces a full repaint.
    bool changed = ! timerSeenOnce;

    const auto snapshot = readSnapshot();
    if (snapshot != shownSnapshot)
    {
        shownSnapshot = snapshot;
        changed = true;
    }

    const auto rate = currentSampleRate();
    if (rate != shownSampleRate)
    {
        shownSampleRate = rate;
        changed = true;
    }

    if (hasSpectrum != shownHasSpectrum)
    {
        shownHasSpectrum = hasSpectrum;
        changed = true;
    }

    timerSeenOnce = true;

    // The spectra are compared as drawn, column by column, so a tick repaints only the columns
    // where a spectrum moved.
    const auto spectrumArea = hasSpectrum ? takeChangedSpectrumArea (getGeometry()) : juce::Rectangle<int>();
    // A full repaint wins over the spectrum area. takeChangedSpectrumArea still ran above, so
    // shownColumns stays current either way.
    areaToRepaint = changed ? getLocalBounds() : spectrumArea;
    return ! areaToRepaint.isEmpty();
}

void EQCurveDisplay::paint (juce::Graphics& g)
{
    // A paint that shows newer settings than the timer has seen makes the next tick repaint too.
    const auto snapshot = readSnapshot();
    if (snapshot != shownSnapshot || currentSampleRate() != shownSampleRate)
        timerSeenOnce = false;

    // Redesigns the filter sections only if the snapshot changed, which also invalidates the
    // cached curve paths.
    updateCurve (snapshot);

    const auto geometry = getGeometry();
    // The panel, grid, title and labels are painted by this lambda through gridLayer.
    gridLayer.draw (g, *this, getLocalBounds(),
                    [this, &geometry] (juce::Graphics& layer) { paintGridLayer (layer, geometry); });

    if (! geometry.hasPlot())
        return;

    if (hasSpectrum)
    {
        // The output spectrum is drawn first, and the engine spectrum goes over it with a slightly
        // thicker stroke.
        paintSpectrum (g, geometry, drawnColumns (geometry, 0), outputSpectrumFill, outputSpectrumStroke, 1.0f);
        paintSpectrum (g, geometry, drawnColumns (geometry, 1), engineSpectrumFill, engineSpectrumStroke, 1.2f);
    }

    updateCurveShapes (geometry);
    paintCurve (g, geometry);

    if (snapshot.eqOn)
        paintHandles (g);
}

void EQCurveDisplay::paintGridLayer (juce::Graphics& g, const EqCurveGeometry& geometry) const
{
    DisplayPanel::paint (g, static_cast<float> (getWidth()), static_cast<float> (getHeight()));

    if (! geometry.hasPlot())
        return;

    paintFrequencyGrid (g, geometry);
    paintTitle (g);
    paintLevelGrid (g, geometry);
}

void EQCurveDisplay::updateCurveShapes (const EqCurveGeometry& geometry)
{
    // The paths are rebuilt when updateCurve invalidated them or when the component's size
    // changed.
    if (curveShapes.valid && curveShapes.madeForBounds == getLocalBounds())
        return;

    const int lastColumn = std::max (2, static_cast<int> (geometry.plotWidth));
    juce::Path path;

    // One point per plot pixel, each taken from the response at that pixel's frequency.
    for (int j = 0; j <= lastColumn; ++j)
    {
        const float x = EqCurveGeometry::plotLeft + static_cast<float> (j);
        const float y = geometry.yForCurveDb (curveDbAt (geometry.frequencyForX (x)));

        if (j == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }

    curveShapes.area = path;
    // The filled area closes along the plot's centre line, so the fill lies between the curve and
    // that line.
    curveShapes.area.lineTo (geometry.right(), geometry.centre());
    curveShapes.area.lineTo (EqCurveGeometry::plotLeft, geometry.centre());
    curveShapes.area.closeSubPath();

    curveShapes.outline.clear();
    // The 2 px outline is kept as a stroked-path outline, so paintCurve fills it rather than
    // stroking the curve on every paint.
    juce::PathStrokeType (2.0f).createStrokedPath (curveShapes.outline, path);

    for (int handle = 1; handle <= 3; ++handle)
    {
        const float frequency = handleFrequency (handle, curveSnapshot);
        // The handle positions use curveSnapshot, the snapshot the sections were designed from, so
        // each handle sits on the drawn curve.
        curveShapes.handles[static_cast<size_t> (handle - 1)] = { geometry.xForFrequency (frequency),
                                                                  geometry.yForCurveDb (curveDbAt (frequency)) };
    }

    curveShapes.madeForBounds = getLocalBounds();
    curveShapes.valid = true;
    ++curveShapeCount;
}

void EQCurveDisplay::paintFrequencyGrid (juce::Graphics& g, const EqCurveGeometry& geometry) const
{
    g.setFont (makeFont (9.0f, false));

    for (const auto& line : gridFrequencies)
    {
        const float x = geometry.xForFrequency (line.hz);

        g.setColour (ConsolePalette::outline);
        // trunc puts each 1 px grid line on a whole pixel.
        g.fillRect (std::trunc (x), EqCurveGeometry::plotTop, 1.0f, geometry.plotHeight);

        g.setColour (ConsolePalette::textDim);
        g.drawText (line.label, juce::Rectangle<float> (x - 16.0f, geometry.bottom() + 1.0f, 32.0f, 12.0f),
                    juce::Justification::centred, true);
    }
}

void EQCurveDisplay::paintTitle (juce::Graphics& g) const
{
    const auto inner = getLocalBounds().toFloat().reduced (4.0f);
    g.setFont (makeFont (10.0f, true));
    g.setColour (ConsolePalette::text);
    // The title sits in the bottom 12 px of the panel, inset 4 px.
    g.drawText ("EQ CURVE", inner.withTop (inner.getBottom() - 12.0f), juce::Justification::centred, false);
}

void EQCurveDisplay::paintLevelGrid (juce::Graphics& g, const EqCurveGeometry& geometry) const
{
    g.setFont (makeFont (9.0f, false));

    for (const int db : gridLevelsDb)
    {
        const float y = geometry.yForCurveDb (static_cast<float> (db));

        g.setColour (db == 0 ? ConsolePalette::outline.brighter (0.3f) : ConsolePalette::outline);
        g.fillRect (EqCurveGeometry::plotLeft, std::trunc (y), geometry.plotWidth, 1.0f);

        g.setColour (ConsolePalette::textDim);
        // The level labels are right-aligned in a 20 px box starting at x = 5, to the left of the
        // plot.
        g.drawText (levelLabel (db), juce::Rectangle<float> (5.0f, y - 6.0f, 20.0f, 12.0f),
                    juce::Justification::centredRight, true);
    }
}

std::vector<float> EQCurveDisplay::drawnColumns (const EqCurveGeometry& geometry, size_t index) const
{
    auto columns = spectrumColumns (geometry, index == 0 ? outputSpectrumDb : engineSpectrumDb);

    // The heights the last tick took, while they are for this plot: what a partial repaint beside
    // an earlier one must draw to match it.
    if (shownColumns[index].size() == columns.size())
        return shownColumns[index];

    return columns;
}

void EQCurveDisplay::paintSpectrum (juce::Graphics& g, const EqCurveGeometry& geometry,
                                    const std::vector<float>& columns, juce::Colour fillColour,
                                    juce::Colour strokeColour, float thickness) const
{
    const float floorY = geometry.bottom();
    juce::Path area, line;
    bool anyAboveFloor = false;
    juce::Point<float> previous;

    for (size_t j = 0; j < columns.size(); ++j)
    {
        const juce::Point<float> point (EqCurveGeometry::plotLeft + static_cast<float> (j), columns[j]);

        if (j == 0)
        {
            area.startNewSubPath (point);
        }
        else
        {
            area.lineTo (point);

            // Stretches lying on the floor are not drawn: a silent spectrum leaves the plot's
            // bottom edge (and the grid line on it) alone.
            if (point.y < floorY || previous.y < floorY)
            {
                // A new sub-path starts wherever the line resumes after a stretch on the floor.
                // The stroke therefore has gaps there while the fill stays one continuous shape.
                if (line.isEmpty() || line.getCurrentPosition() != previous)
                    line.startNewSubPath (previous);

                line.lineTo (point);
                anyAboveFloor = true;
            }
        }

        previous = point;
    }

    // A spectrum lying entirely on the floor draws neither fill nor stroke.
    if (! anyAboveFloor)
        return;

    // The fill closes down to the plot's bottom edge, beneath the spectrum line.
    area.lineTo (geometry.right(), geometry.bottom());
    area.lineTo (EqCurveGeometry::plotLeft, geometry.bottom());
    area.closeSubPath();

    g.setColour (fillColour);
    g.fillPath (area);
    g.setColour (strokeColour);
    g.strokePath (line, juce::PathStrokeType (thickness));
}

void EQCurveDisplay::paintCurve (juce::Graphics& g, const EqCurveGeometry&) const
{
    g.setColour (curveFill);
    g.fillPath (curveShapes.area);
    g.setColour (ConsolePalette::accent);
    g.fillPath (curveShapes.outline);
}

void EQCurveDisplay::paintHandles (juce::Graphics& g) const
{
    for (const auto& centre : curveShapes.handles)
    {
        // Three stacked discs, 8, 6 and 3 px across: a surface-coloured rim, an accent body and a
        // text-coloured centre.
        fillDisc (g, centre, 8.0f, ConsolePalette::surface);
        fillDisc (g, centre, 6.0f, ConsolePalette::accent);
        fillDisc (g, centre, 3.0f, ConsolePalette::text);
    }
}
