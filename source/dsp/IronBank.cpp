/*
 * Runs a saturating feedback loop on up to two channels, between a pre-emphasis shelf and its
 * inverse, along the IronPath chosen for each call. The tanhStage and antiderivative paths run the
 * whole loop at the block rate. The residual paths split the loop in two: its tangent-line part
 * runs at the block rate, and its nonlinear excess runs between half-band up and down FIRs at two
 * or four times that rate. Integer delays keep the dry, driven and residual signals aligned.
 * prepare() must run before processing; the design calls set coefficients, the clear calls reset
 * state, and processOutputStage adds output shelves, a DC blocker and makeup gain.
 */
#include "dsp/IronBank.h"

#include "dsp/OversamplingLatency.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double ln2 = 0.6931471805599453;
// Below this input step the antiderivative's difference quotient loses precision, so the curve is
// evaluated at the midpoint instead.
constexpr double midpointThreshold = 1.0e-6;

// Delays of the extra stages (figures shared with the latency bookkeeping), in samples at the
// rate where each delay line runs.
constexpr int stage2xDelay = ironstage::twoTimesStageDelay;              // dry and driven signal at R, paths 5 and 8
constexpr int path5ResidualDelay = ironstage::bodyResidualDelay;         // at 2R, between the 31-tap up and down
constexpr int path8InnerDelay = ironstage::innerResidualDelay;           // at 4R, between the 27-tap up and down
constexpr int stage4xDelay = ironstage::fourTimesStageDelay;             // dry and driven signal at R, path 9
constexpr int path9ResidualDelay = ironstage::fourTimesResidualDelay;    // at 2R, between the 15-tap up and down

// Gain of a dB value, with -100 dB and below as silence.
double gainFromDb (double db) noexcept
{
    return db > -100.0 ? std::pow (10.0, 0.05 * db) : 0.0;
}

// A shelf designed in double precision and normalised by a0. Single precision is not enough at
// high oversampled rates: a 250 Hz low shelf at 8x of 192 kHz turns unstable, and the pre- and
// de-emphasis shelves stop being each other's inverse.
KernelBiquad makeShelf (bool high, double rate, double frequency, double q, double gain) noexcept
{
    using Coefficients = juce::dsp::IIR::ArrayCoefficients<double>;
    // c holds b0, b1, b2, a0, a1, a2; dividing by a0 leaves a filter whose a0 is 1.
    const auto c = high ? Coefficients::makeHighShelf (rate, frequency, q, gain)
                        : Coefficients::makeLowShelf (rate, frequency, q, gain);
    const double inverseA0 = 1.0 / c[3];
    KernelBiquad s;
    s.b0 = c[0] * inverseA0;
    s.b1 = c[1] * inverseA0;
    s.b2 = c[2] * inverseA0;
    s.a1 = c[4] * inverseA0;
    s.a2 = c[5] * inverseA0;
    return s;
}

// True when no value is NaN or infinite, and also for an empty list.
bool finite (std::initializer_list<double> values) noexcept
{
    return std::all_of (values.begin(), values.end(), [] (double v) { return std::isfinite (v); });
}
} // namespace

// Builds per-block constants from the parameter array c: bias c[5], tanh gain g c[6], feedback
// gain c[7] and memory c[8]. slope = 1 - tanh²(g·b) is the derivative of tanh(g(u + b))/g at u =
// 0. The float copies serve tanhStage.
IronDerivedConstants makeIronDerivedConstants (const std::array<float, 20>& c, double blockRate,
                                               double dcPoleAtBlockRate) noexcept
{
    IronDerivedConstants k;
    k.tanhGain = c[6];
    k.bias = c[5];
    k.biasTanh = std::tanh (k.tanhGain * k.bias);
    k.slope = 1.0 - k.biasTanh * k.biasTanh;
    k.feedbackGain = c[7];
    k.memory1 = c[8];
    // A one-pole coefficient m per sample at R becomes m^(1/2) at 2R and m^(1/4) at 4R, so the
    // decay over time stays the same. For example, m = 0.81 gives 0.9 at 2R, and two steps of 0.9
    // decay as much as one step of 0.81.
    k.memory2 = std::sqrt (static_cast<double> (c[8]));
    k.memory4 = std::pow (static_cast<double> (c[8]), 0.25);
    k.dcPole1 = dcPoleAtBlockRate;
    // A non-positive or NaN rate falls back to 44100. The same constant spread over twice and four
    // times the rate gives the DC poles of the 2R and 4R stages.
    const double rate = blockRate > 0.0 ? blockRate : 44100.0;
    k.dcPole2 = std::exp (-125.66370614359172 / (2.0 * rate));
    k.dcPole4 = std::exp (-125.66370614359172 / (4.0 * rate));
    k.biasF = c[5];
    k.tanhGainF = c[6];
    k.feedbackGainF = c[7];
    k.memoryF = c[8];
    return k;
}

// Antiderivative of curve(): log cosh(g(u + b))/g² - u·tanh(g b)/g - slope·u²/2. log cosh is even,
// so taking |w| changes nothing, and the arbitrary constant term cancels because callers only use
// differences.
double IronBank::logCoshIntegral (double u, const IronDerivedConstants& k) noexcept
{
    const double w = std::abs ((u + k.bias) * k.tanhGain);
    // log(cosh(w)) written so that it cannot overflow: |w| + log1p(exp(-2|w|)) - ln 2.
    const double logCosh = std::log1p (std::exp (-2.0 * w)) + w - ln2;
    return logCosh / (k.tanhGain * k.tanhGain) - u * k.biasTanh / k.tanhGain - 0.5 * k.slope * u * u;
}

// tanh(g(u + b))/g minus its tangent line at u = 0, which leaves only the nonlinear excess. Its
// value and slope are both 0 at u = 0.
double IronBank::curve (double u, const IronDerivedConstants& k) noexcept
{
    return (std::tanh (k.tanhGain * (u + k.bias)) - k.biasTanh) / k.tanhGain - k.slope * u;
}

// First-order antiderivative anti-aliasing of curve(): y0 = (F(u) - F(previous))/(u - previous).
// The first call has no previous input and uses curve(u). Steps of 1e-6 or less use the curve at
// the midpoint to avoid dividing by a tiny step. The tangent part slope·u is added directly.
double IronBank::Antiderivative::process (double u, const IronDerivedConstants& k) noexcept
{
    const double integral = logCoshIntegral (u, k);
    double y0;
    if (! primed)
    {
        y0 = curve (u, k);
        primed = true;
    }
    else
    {
        const double delta = u - previousInput;
        y0 = std::abs (delta) <= midpointThreshold ? curve (0.5 * (u + previousInput), k)
                                                    : (integral - previousIntegral) / delta;
    }
    // Caching the integral means F is computed only once per sample.
    previousInput = u;
    previousIntegral = integral;
    return k.slope * u + y0;
}

// Runs the feedback loop twice on the same input p, once with the tangent line (lin) and once
// through the antiderivative nonlinearity (y). Each loop feeds back a one-pole average of its own
// output with coefficient memory and tracks its own DC with dcPole. The caller passes both values
// to match the stage's rate.
double IronBank::ResidualStage::process (double p, double memory, double dcPole, const IronDerivedConstants& k) noexcept
{
    // Uses the memory left from the previous sample, which gives the feedback its one-sample
    // delay.
    const double lin = k.slope * (p + k.feedbackGain * linearMemory);
    linearMemory = memory * linearMemory + (1.0 - memory) * lin;
    linearDc = dcPole * linearDc + (1.0 - dcPole) * lin;

    const double y = nl.process (p + k.feedbackGain * nonlinearMemory, k);
    nonlinearMemory = memory * nonlinearMemory + (1.0 - memory) * y;
    nonlinearDc = dcPole * nonlinearDc + (1.0 - dcPole) * y;

    // The DC-blocked loop output minus what the same loop gives with the tanh replaced by its
    // tangent at the bias point: only the nonlinear excess.
    return (y - nonlinearDc) - (lin - linearDc);
}

// Also checks the antiderivative's cached input and integral, because a NaN there would carry into
// every later quotient.
bool IronBank::ResidualStage::isFinite() const noexcept
{
    return finite ({ linearMemory, linearDc, nonlinearMemory, nonlinearDc, nl.previousInput, nl.previousIntegral });
}

// Delay, in block-rate samples, that the dry and driven signals need to line up with the
// residual's FIR latency. The direct paths add none.
int IronBank::residualPathDelay (IronPath path) noexcept
{
    switch (path)
    {
        case IronPath::residualBody2x:
        case IronPath::residualAir2x: return stage2xDelay;
        case IronPath::residual4x: return stage4xDelay;
        case IronPath::tanhStage:
        case IronPath::antiderivative: return 0;
    }
    return 0;
}

// Designs the three half-band FIRs and sets every compensation delay for each channel.
// designKaiserFir allocates, unlike the noexcept processing calls.
void IronBank::prepare()
{
    for (auto& ch : channels)
    {
        designKaiserFir (ch.fir31, ironstage::outerTaps, ironstage::outerBeta);
        designKaiserFir (ch.fir27, ironstage::innerTaps, ironstage::innerBeta);
        designKaiserFir (ch.fir15, ironstage::fourTimesTaps, ironstage::fourTimesBeta);
        ch.drivenDelay2x.setDelay (stage2xDelay);
        ch.dryDelay2x.setDelay (stage2xDelay);
        ch.residualDelay5.setDelay (path5ResidualDelay);
        ch.innerResidualDelay8.setDelay (path8InnerDelay);
        ch.drivenDelay4x.setDelay (stage4xDelay);
        ch.dryDelay4x.setDelay (stage4xDelay);
        ch.residualDelay4x.setDelay (path9ResidualDelay);
    }
}

// Air mode uses a high shelf at c[10], other modes a low shelf at c[12], both with Q c[11].
// Pre-emphasis boosts by c[9] dB and de-emphasis cuts by the same amount, so the pair cancel
// around the nonlinearity. The frequency is capped at 0.49 of the rate: 30 kHz at 44.1 kHz becomes
// 21609 Hz.
void IronBank::designEmphasis (const std::array<float, 20>& c, double blockRate) noexcept
{
    // A non-positive or NaN rate leaves the previous coefficients in place.
    if (! (blockRate > 0.0))
        return;

    const bool air = mode == airMode;
    const double frequency = std::min (static_cast<double> (air ? c[10] : c[12]), 0.49 * blockRate);
    const auto pre = makeShelf (air, blockRate, frequency, c[11], gainFromDb (c[9]));
    const auto de = makeShelf (air, blockRate, frequency, c[11], gainFromDb (-c[9]));
    for (auto& ch : channels)
    {
        ch.preEmphasis.copyCoefficients (pre);
        ch.deEmphasis.copyCoefficients (de);
    }
}

// Designed at the host rate: a low shelf at c[13] Hz (Q c[14], gain c[15] dB) and a high shelf at
// the smaller of c[16] Hz and c[17] times the host rate (Q c[18], gain c[19] dB).
void IronBank::designOutputShelves (const std::array<float, 20>& c, double hostRate) noexcept
{
    if (! (hostRate > 0.0))
        return;

    const auto low = makeShelf (false, hostRate, std::min (static_cast<double> (c[13]), 0.49 * hostRate), c[14], gainFromDb (c[15]));
    const auto highFrequency = static_cast<double> (std::min (c[16], static_cast<float> (hostRate) * c[17]));
    const auto high = makeShelf (true, hostRate, highFrequency, c[18], gainFromDb (c[19]));
    for (auto& ch : channels)
    {
        ch.outputLowShelf.copyCoefficients (low);
        ch.outputHighShelf.copyCoefficients (high);
    }
}

// Resets the outer chain: the tanh feedback, the DC trackers, the DC blocker and the four shelves,
// while leaving the kernel untouched.
void IronBank::clearFilters() noexcept
{
    for (auto& ch : channels)
    {
        ch.tanhFeedback = 0.0f;
        ch.tanhDc = 0.0;
        ch.blockerInput = ch.blockerOutput = 0.0;
        ch.preEmphasis.clearState();
        ch.deEmphasis.clearState();
        ch.outputLowShelf.clearState();
        ch.outputHighShelf.clearState();
    }
}

// Clears the loop memories, both residual stages, the FIR rings and the delay lines; coefficients
// and delay lengths stay as set.
void IronBank::clearKernel() noexcept
{
    for (auto& ch : channels)
    {
        ch.path2Memory = ch.path2Dc = 0.0;
        ch.path2Nl = {};
        ch.linearMemory = ch.linearDc = 0.0;
        ch.stage = {};
        ch.innerStage = {};
        for (auto* fir : { &ch.fir31, &ch.fir27, &ch.fir15 })
            fir->reset();
        for (auto* line : { &ch.drivenDelay2x, &ch.dryDelay2x, &ch.residualDelay5, &ch.innerResidualDelay8,
                            &ch.drivenDelay4x, &ch.dryDelay4x, &ch.residualDelay4x })
            line->reset();
    }
}

void IronBank::clearEmphasisAndTanhDc() noexcept
{
    for (auto& ch : channels)
    {
        ch.preEmphasis.clearState();
        ch.deEmphasis.clearState();
        ch.tanhDc = 0.0;
    }
}

// Checks the scalar states, the four shelves and both residual stages of every channel.
bool IronBank::hasFiniteState() const noexcept
{
    return std::all_of (channels.begin(), channels.end(), [] (const ChannelState& ch)
    {
        return std::isfinite (ch.tanhFeedback)
               && finite ({ ch.tanhDc, ch.blockerInput, ch.blockerOutput, ch.path2Memory, ch.path2Dc,
                            ch.path2Nl.previousInput, ch.path2Nl.previousIntegral, ch.linearMemory, ch.linearDc })
               && ch.preEmphasis.hasFiniteState() && ch.deEmphasis.hasFiniteState()
               && ch.outputLowShelf.hasFiniteState() && ch.outputHighShelf.hasFiniteState()
               && ch.stage.isFinite() && ch.innerStage.isFinite();
    });
}

// Single-precision direct path: the input plus the fed-back one-pole average goes through tanh(g(·
// + b))/g. The value at zero input is subtracted, so silence gives 0. The DC tracker runs in
// double with the block-rate pole.
float IronBank::tanhStage (float x, ChannelState& ch, const IronDerivedConstants& k) noexcept
{
    const float s = ch.tanhFeedback;
    const float y = (std::tanh ((s * k.feedbackGainF + x + k.biasF) * k.tanhGainF) - std::tanh (k.tanhGainF * k.biasF)) / k.tanhGainF;
    ch.tanhFeedback = s * k.memoryF + (1.0f - k.memoryF) * y;
    ch.tanhDc = k.dcPole1 * ch.tanhDc + (1.0 - k.dcPole1) * static_cast<double> (y);
    return static_cast<float> (static_cast<double> (y) - ch.tanhDc);
}

// Returns the nonlinear excess at the block rate. The air path goes up twice (31, then 27 taps)
// and runs innerStage at 4R with the fourth-root memory and the 4R pole. The other paths go up
// once (31 or 15 taps) and run stage at 2R. Each up call yields two samples and each down call
// takes two, so one input gives one output.
double IronBank::residual (double v, ChannelState& ch, IronPath path, const IronDerivedConstants& k) noexcept
{
    if (path == IronPath::residualAir2x)
    {
        const auto q = ch.fir31.processUp (v);
        double rho[2];
        for (int i = 0; i < 2; ++i)
        {
            const auto w = ch.fir27.processUp (q[static_cast<size_t> (i)]);
            double inner[2];
            for (int j = 0; j < 2; ++j)
                inner[j] = ch.innerResidualDelay8.processSample (ch.innerStage.process (w[static_cast<size_t> (j)], k.memory4, k.dcPole4, k));
            rho[i] = ch.fir27.processDown (inner[0], inner[1]);
        }
        return ch.fir31.processDown (rho[0], rho[1]);
    }

    const bool fourTimes = path == IronPath::residual4x;
    auto& fir = fourTimes ? ch.fir15 : ch.fir31;
    auto& delay = fourTimes ? ch.residualDelay4x : ch.residualDelay5;
    const auto q = fir.processUp (v);
    double rho[2];
    for (int i = 0; i < 2; ++i)
        rho[i] = delay.processSample (ch.stage.process (q[static_cast<size_t> (i)], k.memory2, k.dcPole2, k));
    return fir.processDown (rho[0], rho[1]);
}

void IronBank::processKernel (const juce::dsp::AudioBlock<float>& block, float drive, float mix, IronPath path,
                              const IronDerivedConstants& k) noexcept
{
    // Only two channel states exist, so any further channels pass through untouched.
    const size_t channelCount = std::min<size_t> (block.getNumChannels(), 2);
    const size_t n = block.getNumSamples();
    const double mixD = mix;

    // A state poisoned by a non-finite sample would keep the output NaN for good: start the bank
    // again from silence at the next block.
    if (! hasFiniteState())
    {
        clearFilters();
        clearKernel();
    }

    for (size_t channel = 0; channel < channelCount; ++channel)
    {
        auto& ch = channels[channel];
        float* samples = block.getChannelPointer (channel);

        for (size_t i = 0; i < n; ++i)
        {
            const float x = samples[i];
            const double e = ch.preEmphasis.process (x);
            // Drive is applied in single precision and the result is rounded to float, so every
            // path starts from the same driven value.
            const double v = static_cast<double> (static_cast<float> (e) * drive);

            // The direct paths add no delay, so the undelayed dry sample is mixed in.
            if (path == IronPath::tanhStage || path == IronPath::antiderivative)
            {
                float y;
                if (path == IronPath::tanhStage)
                {
                    y = tanhStage (static_cast<float> (v), ch, k);
                }
                else
                {
                    // Antiderivative loop at the block rate: the one-pole memory is fed back, then
                    // the DC is removed.
                    const double z = ch.path2Nl.process (v + k.feedbackGain * ch.path2Memory, k);
                    ch.path2Memory = (1.0 - k.memory1) * z + k.memory1 * ch.path2Memory;
                    ch.path2Dc = k.dcPole1 * ch.path2Dc + (1.0 - k.dcPole1) * z;
                    y = static_cast<float> (z - ch.path2Dc);
                }
                const auto wet = static_cast<float> (ch.deEmphasis.process (y));
                samples[i] = (1.0f - mix) * x + mix * wet;
                continue;
            }

            // The residual carries FIR latency, so v and x pass through delay lines of
            // residualPathDelay samples to line up with it.
            const double residualAtR = residual (v, ch, path, k);
            const bool fourTimes = path == IronPath::residual4x;
            const double vDelayed = (fourTimes ? ch.drivenDelay4x : ch.drivenDelay2x).processSample (v);
            const double xDelayed = (fourTimes ? ch.dryDelay4x : ch.dryDelay2x).processSample (x);

            // The tangent-line (linear) part of the loop, at the block rate.
            const double lin = k.slope * (vDelayed + k.feedbackGain * ch.linearMemory);
            ch.linearMemory = (1.0 - k.memory1) * lin + k.memory1 * ch.linearMemory;
            ch.linearDc = k.dcPole1 * ch.linearDc + (1.0 - k.dcPole1) * lin;

            // The DC-free tangent-line part plus the residual rebuilds the full loop output, and
            // de-emphasis then undoes the input shelf.
            const double wet = ch.deEmphasis.process ((lin - ch.linearDc) + residualAtR);
            samples[i] = static_cast<float> ((1.0 - mixD) * xDelayed + mixD * wet);
        }
    }
}

// Per channel at the host rate: low shelf, then high shelf, then a DC blocker y[n] = s[n] - s[n-1]
// + a·y[n-1] with a = dcCoefficient, then makeup gain. For a constant s, y shrinks by a factor of
// a each sample.
void IronBank::processOutputStage (const juce::dsp::AudioBlock<float>& block, double makeup, double dcCoefficient) noexcept
{
    const size_t channelCount = std::min<size_t> (block.getNumChannels(), 2);
    const size_t n = block.getNumSamples();
    for (size_t channel = 0; channel < channelCount; ++channel)
    {
        auto& ch = channels[channel];
        float* samples = block.getChannelPointer (channel);
        for (size_t i = 0; i < n; ++i)
        {
            const double s = ch.outputHighShelf.process (ch.outputLowShelf.process (samples[i]));
            const double y = s - ch.blockerInput + dcCoefficient * ch.blockerOutput;
            ch.blockerInput = s;
            ch.blockerOutput = y;
            samples[i] = static_cast<float> (makeup * y);
        }
    }
}
