#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/timing/SharedTimer.h"

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "dsp/MeterState.h"
#include "editor/look/LayerCache.h"
#include "editor/widgets/displays/EqCurveGeometry.h"
#include "editor/widgets/displays/EqCurveSnapshot.h"

// The channel page's equaliser panel: the combined response of the three EQ bands and the high-
// and low-pass filters on a 20 Hz .. 20 kHz axis, the live spectra of the plug-in's output and of
// the colour engine behind it, and draggable handles for the LF, MF and HF bands.
//
// The curve is designed with the equaliser's own band design fixed to 48 kHz, so it looks the
// same at every host rate. A 33 ms timer transforms the meter state's rings and repaints only
// when the parameters, the rate or a visible spectrum bin changed. Message thread only.
class EQCurveDisplay : public juce::Component, private SharedTimer
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;    // 2048 samples per transform
    static constexpr int spectrumBins = fftSize / 2; // 1024 bins up to Nyquist
    static constexpr double curveSampleRate = 48000.0;
    static constexpr float spectrumSilenceDb = -100.0f;

    using Spectrum = std::array<float, spectrumBins>;

    // `meterState` may be null: the display then shows the curve without spectra.
    EQCurveDisplay (juce::AudioProcessorValueTreeState& tree, std::shared_ptr<MeterState> meterState);
    ~EQCurveDisplay() override;

    // The parameters' current values.
    EqCurveSnapshot readSnapshot() const noexcept;

    // Recomputes the curve's sections when the snapshot differs from the one they were made for.
    void updateCurve (const EqCurveSnapshot& snapshot) noexcept;

    // The curve's level in dB at a frequency (not below -60 dB), from the last updateCurve.
    float curveDbAt (float frequencyHz) const noexcept;

    // The band handle at a position: 0 none, 1 LF, 2 MF, 3 HF. None while the EQ is off or the
    // plot has no area.
    int handleAt (juce::Point<float> position);

    // Ends the change gesture of each grabbed parameter and forgets it.
    void endDragGestures();

    // One timer step: transforms both rings and decides whether anything shown has changed.
    // Returns true when the display needs a repaint (the timer then repaints).
    bool refresh();

    bool hasSpectrumShown() const noexcept { return hasSpectrum; }
    const Spectrum& getOutputSpectrumDb() const noexcept { return outputSpectrumDb; }
    const Spectrum& getEngineSpectrumDb() const noexcept { return engineSpectrumDb; }

    // The Nyquist frequency the spectrum bins are mapped with: half the meter state's rate, or
    // 24 kHz without a meter state.
    float getSpectrumNyquist() const noexcept;

    EqCurveGeometry getGeometry() const noexcept;

    // The area the last refresh found changed: the whole display, or the columns where a spectrum
    // moved. Empty when nothing changed.
    juce::Rectangle<int> getAreaToRepaint() const noexcept { return areaToRepaint; }

    // How many transforms have run: none while the display is not shown, nor for a ring holding
    // only silence.
    int getTransformCount() const noexcept { return transformCount; }

    const LayerCache& getGridLayer() const noexcept { return gridLayer; }

    // How often the curve's drawn shapes have been computed: once per snapshot and size.
    int getCurveShapeCount() const noexcept { return curveShapeCount; }

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;

private:
    using Section = std::array<double, 5>; // b0 b1 b2 a1 a2, a0 = 1
    using FftBuffer = std::array<float, 2 * fftSize>;

    // The tree's atomic values of the parameters a snapshot holds.
    struct SnapshotSources
    {
        explicit SnapshotSources (juce::AudioProcessorValueTreeState& tree);

        std::atomic<float>* lfGain;
        std::atomic<float>* mfFreq;
        std::atomic<float>* mfGain;
        std::atomic<float>* hfGain;
        std::atomic<float>* hpfFreq;
        std::atomic<float>* lpfFreq;
        std::atomic<float>* analogChannel;
        std::atomic<float>* eqOn;
        std::atomic<float>* lfFreqHi;
        std::atomic<float>* hfFreqHi;
    };

    struct DragParams
    {
        juce::RangedAudioParameter* gain = nullptr;
        juce::RangedAudioParameter* frequency = nullptr; // the MF band's only
    };

    void sharedTimerCallback() override;

    void transformRing (const MeterState::Ring& ring, const std::atomic<int>& writeIndex, FftBuffer& buffer,
                        Spectrum& spectrumDb) noexcept;
    // The y at which each plot column draws a spectrum, for the current size.
    std::vector<float> spectrumColumns (const EqCurveGeometry& geometry, const Spectrum& spectrumDb) const;

    // Compares the drawn spectra with the ones last shown and takes the columns whose step shows
    // (VisibleStep: a quarter of a device pixel, or any step onto the floor); returns the area
    // whose picture changed (empty when none).
    juce::Rectangle<int> takeChangedSpectrumArea (const EqCurveGeometry& geometry);
    double currentSampleRate() const noexcept;

    static float handleFrequency (int handle, const EqCurveSnapshot& snapshot) noexcept;
    juce::RangedAudioParameter* gainParameterFor (int handle) const noexcept;
    static float plainValueOf (const juce::RangedAudioParameter& parameter) noexcept;
    static void setPlainValue (juce::RangedAudioParameter& parameter, float plainValue);

    // The curve's fill, its stroke's outline and the handles' centres, for the curve's snapshot at
    // the display's size.
    struct CurveShapes
    {
        juce::Path area;
        juce::Path outline;
        std::array<juce::Point<float>, 3> handles;
        juce::Rectangle<int> madeForBounds;
        bool valid = false;
    };

    void updateCurveShapes (const EqCurveGeometry& geometry);

    // What does not move: the panel, both grids with their labels and the title.
    void paintGridLayer (juce::Graphics& g, const EqCurveGeometry& geometry) const;
    void paintFrequencyGrid (juce::Graphics& g, const EqCurveGeometry& geometry) const;
    void paintTitle (juce::Graphics& g) const;
    void paintLevelGrid (juce::Graphics& g, const EqCurveGeometry& geometry) const;
    // The column heights a paint draws a spectrum with (0: the output, 1: the engine's).
    std::vector<float> drawnColumns (const EqCurveGeometry& geometry, size_t index) const;
    void paintSpectrum (juce::Graphics& g, const EqCurveGeometry& geometry, const std::vector<float>& columns,
                        juce::Colour fillColour, juce::Colour strokeColour, float thickness) const;
    void paintCurve (juce::Graphics& g, const EqCurveGeometry& geometry) const;
    void paintHandles (juce::Graphics& g) const;

    std::array<Section, 15> curveSections {};
    bool curveEqActive = false;
    Section curveHpf {};
    Section curveLpf {};
    bool curveHpfActive = false;
    bool curveLpfActive = false;
    EqCurveSnapshot curveSnapshot;
    bool curveValid = false;

    juce::AudioProcessorValueTreeState& apvts;
    std::shared_ptr<MeterState> meterState;
    SnapshotSources sources { apvts };

    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { static_cast<size_t> (fftSize),
                                                 juce::dsp::WindowingFunction<float>::hann, true };
    FftBuffer outputFft {};
    Spectrum outputSpectrumDb {};
    FftBuffer engineFft {};
    Spectrum engineSpectrumDb {};
    bool hasSpectrum = false;

    bool timerSeenOnce = false;
    bool shownHasSpectrum = false;
    double shownSampleRate = 0.0;
    EqCurveSnapshot shownSnapshot;
    std::array<std::vector<float>, 2> shownColumns;

    // The bin each plot column shows, for the plot width and Nyquist frequency it was made for:
    // the logarithmic axis costs a power per column, so it is mapped once, not on every tick.
    mutable std::vector<int> columnBins;
    mutable float columnBinsWidth = -1.0f, columnBinsNyquist = -1.0f;
    juce::Rectangle<int> areaToRepaint;

    int dragHandle = 0;
    DragParams dragParams;

    LayerCache gridLayer;
    CurveShapes curveShapes;
    int curveShapeCount = 0;
    int transformCount = 0;

    // Where the drag started: gains follow the pointer relative to this, so grabbing a handle
    // never moves its band by itself.
    float dragStartGainDb = 0.0f;
    float dragStartY = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EQCurveDisplay)
};
