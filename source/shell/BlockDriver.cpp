// The processor's audio side: prepare and the per-block driver.

#include "shell/MirovelChannelProcessor.h"

#include "dsp/ChannelVariation.h"
#include "dsp/GainConversion.h"
#include "dsp/StripPasses.h"
#include "shell/ParameterValueAnnouncer.h"

namespace
{
// Ramp length for the input and output trim smoothers, set through reset in prepareToPlay; at 48
// kHz it spans 960 samples.
constexpr double trimRampSeconds = 0.02;
// Used only to size the bypass fade's delay in prepareToPlay: ceil(rate × 0.02), so 48 kHz gives
// 960 samples and 44.1 kHz gives 882.
constexpr double maxLookAheadSeconds = 0.02;

// The block's parameters hold their own units; these turn them into the stages' units.
float outputTrimGain (float outputGainDb) noexcept
{
    // Settings at or below -59.5 dB mute the output to an exact 0. For example, -60 dB gives 0.0
    // and not the small gain that decibelsToGain would return; -59 dB still goes through the
    // conversion.
    return outputGainDb <= -59.5f ? 0.0f : decibelsToGain (outputGainDb);
}

// Percent parameters become fractions for the stages, so 50 becomes 0.5. Used for the bloom amount
// and the stereo width.
float fractionOfPercent (float percent) noexcept
{
    return percent * 0.01f;
}
} // namespace

// Sizes every stage for the new rate and block size, then reports the total latency before the
// first block. The order matters: bloom is prepared before its latencies are surveyed, and the
// survey comes before applyOversampling, which puts back the factor the parameters ask for. The
// reported latency is known before bypassFade is prepared with it.
void MirovelChannelProcessor::prepareToPlay (double newSampleRate, int maximumExpectedSamplesPerBlock)
{
    sampleRate = newSampleRate;
    // The stages get at least one channel, so a layout with no outputs still prepares mono stages;
    // the look-ahead below gets the raw count.
    const auto outputChannels = std::max (1, getTotalNumOutputChannels());
    const juce::dsp::ProcessSpec spec { newSampleRate,
                                        static_cast<juce::uint32> (std::max (1, maximumExpectedSamplesPerBlock)),
                                        static_cast<juce::uint32> (outputChannels) };

    filters.prepare (spec);
    eq.prepare (newSampleRate, outputChannels);
    // Cleared on each prepare, so the EQ on/off state that processEqStage carries between blocks
    // starts from off.
    eqWasOn = false;
    compressor.prepare (newSampleRate);
    variationLevel.prepare (newSampleRate);
    stereo.prepare (newSampleRate);

    meterState->sampleRate.store (newSampleRate);
    // The input channel count for the meters, at least 1. runBlock overwrites it with 1 or 2 on
    // every block.
    meterState->numChannels.store (std::max (1, getMainBusNumInputChannels()));
    peakWindow.prepare (newSampleRate);

    // A rate that is not positive is replaced by 1 Hz, so reset never gets zero or a negative
    // rate.
    inputGainSmoothed.reset (newSampleRate > 0.0 ? newSampleRate : 1.0, trimRampSeconds);
    outputGainSmoothed.reset (newSampleRate > 0.0 ? newSampleRate : 1.0, trimRampSeconds);

    bloom.prepare (spec);
    // Switches the engine through factors 3, 2 and 1, so it must follow bloom.prepare. The factor
    // it leaves behind is then corrected by applyOversampling below.
    const auto largestOversamplingLatency = surveyOversamplingLatencies();

    lookAhead.prepare (newSampleRate, maximumExpectedSamplesPerBlock, getTotalNumOutputChannels());

    // The parameters are read here so the first reported latency already includes the current
    // look-ahead and oversampling choice, before any block has run.
    const auto parameters = BlockParameters::read (parameterHandles);
    applyOversampling (parameters);
    lookAhead.setLookAhead (parameters.compLookAhead, newSampleRate);

    // This also seeds the comparison in updateLatency. For example, an engine latency of 12 plus
    // 96 look-ahead samples reports 108, and later blocks only notify the host when the sum
    // changes.
    reportedLatency = bloom.getCurrentLatency() + lookAhead.lookAheadSamples;
    setLatencySamples (reportedLatency);

    const auto maxLookAhead = static_cast<int> (std::ceil (std::max (0.0, newSampleRate * maxLookAheadSeconds)));
    // The dry delay is sized for the largest oversampling latency of any factor or phase plus the
    // longest look-ahead, and it starts at reportedLatency. The delay that updateLatency sets
    // later can grow up to that sum.
    bypassFade.prepare (outputChannels, largestOversamplingLatency + maxLookAhead, maximumExpectedSamplesPerBlock,
                        newSampleRate, reportedLatency);

    // Set only after every stage is sized. runBlock passes audio through untouched until this is
    // true.
    prepared = true;

    // The LV2 wrapper prepares once, right after instantiation, with its listener in place.
    if (ParameterValueAnnouncer::isNeededFor (wrapperType))
        ParameterValueAnnouncer::announceAll (*this);
}

// The largest latency of any factor in either phase, which the dry delay line must hold. Leaves
// the engine at 2x.
int MirovelChannelProcessor::surveyOversamplingLatencies() noexcept
{
    int largest = 0;

    // Index 3, 2 and 1 are visited in turn. A factor is set only when it differs from the current
    // one, because setting it rebuilds the engine. Both phases are read at each factor: figures of
    // 7/30, 3/14 and 1/6 give 30.
    for (const int index : { 3, 2, 1 })
    {
        if (index != bloom.getOversamplingIndex())
            bloom.setOversamplingFactor (index);

        largest = std::max ({ largest, bloom.getLatencyMinimum(), bloom.getLatencyLinear() });
    }

    return largest;
}

// The factor the parameters ask for (set only on a change, since it rebuilds coefficients and
// latency figures) and the phase, which selects the engine's current latency.
void MirovelChannelProcessor::applyOversampling (const BlockParameters& p) noexcept
{
    // Through oversamplingIndexFor: a non-realtime render with offline choice 2 runs index 1;
    // otherwise the realtime choice is used, clamped to 0..3.
    const auto index = oversamplingIndexFor (p.osRealtime, p.osOffline, isNonRealtime());

    if (index != bloom.getOversamplingIndex())
        bloom.setOversamplingFactor (index);

    // The phase is set on every call. getCurrentLatency, read in prepareToPlay and
    // applyBlockSettings, reflects both the phase and the factor.
    bloom.setPhaseLinear (p.osPhase);
}

// Every buffer stays allocated between uses.
void MirovelChannelProcessor::releaseResources() {}

// Runs at the top of every block, before any audio is touched, and pushes each parameter into its
// stage. The latency is recomputed only after both the look-ahead and the oversampling factor are
// set, because the total is their sum.
void MirovelChannelProcessor::applyBlockSettings (const BlockParameters& p)
{
    inputGainSmoothed.setTargetValue (decibelsToGain (p.inputGain));
    outputGainSmoothed.setTargetValue (outputTrimGain (p.outputGain));
    // Polarity is folded into the input gain, in both applyInputTrim and the fused input pass, so
    // inverting costs no extra pass.
    polarityFactor = p.polarity ? -1.0f : 1.0f;

    // One variation derived from the analog channel choice feeds the EQ, the compressor's
    // threshold and time scale, and the level stage, so all three follow the same channel.
    const auto variation = makeChannelVariation (p.analogChannel);
    eq.setVariation (variation);
    compressor.setVariation (variation.thresholdOffsetDb, variation.timeScale);
    variationLevel.setOffset (variation.levelOffsetDb);

    filters.setCutoffs (p.hpfFreq, p.lpfFreq);

    EqSettings eqSettings;
    // The two-position frequency switches go to the EQ as 0 or 1.
    eqSettings.lfFreqHi = p.lfFreqHi ? 1 : 0;
    eqSettings.lfGain = p.lfGain;
    // Keeps the mid frequency below Nyquist. At 44.1 kHz the cap is 0.49 × 44100 = 21609 Hz, so a
    // 22 kHz setting runs at 21609 Hz.
    eqSettings.mfFreq = std::min (p.mfFreq, 0.49f * static_cast<float> (sampleRate));
    eqSettings.mfGain = p.mfGain;
    eqSettings.hfFreqHi = p.hfFreqHi ? 1 : 0;
    eqSettings.hfGain = p.hfGain;
    eq.setParameters (eqSettings);

    CompressorSettings settings;
    settings.thresholdDb = p.compThresh;
    settings.releaseMs = p.compRelease;
    settings.makeupDb = p.compMakeup;
    settings.sideChainHpfHz = p.compScHpf;
    settings.peakDetector = p.compDetect;
    settings.feedback = p.compTopology;
    settings.link = p.compLink;
    compressor.setParameters (settings);

    bloom.setModeIndex (p.bloomMode);
    bloom.setAmount (fractionOfPercent (p.bloomAmount));
    bloom.setEngineChoice (p.bloomEngine);

    lookAhead.setLookAhead (p.compLookAhead, sampleRate);
    applyOversampling (p);
    // Called on every block, but updateLatency acts only when the sum differs from the last
    // reported value.
    updateLatency (lookAhead.lookAheadSamples + bloom.getCurrentLatency());

    stereo.setParameters (fractionOfPercent (p.stWidth), p.monoMakerHz);
}

// The early return keeps the host from being told the latency on every block. When the latency
// does change, the host latency and the bypass fade's target delay move together, with the delay
// clamped at 0 for a negative total.
void MirovelChannelProcessor::updateLatency (int total)
{
    if (total == reportedLatency)
        return;

    reportedLatency = total;
    setLatencySamples (total);
    bypassFade.targetDelay = std::max (0, total);
}

// Every sample of every channel, up to numSamples, is replaced by StripPasses::finiteOrZero of
// itself.
void MirovelChannelProcessor::scrub (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto* samples = buffer.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = StripPasses::finiteOrZero (samples[i]);
    }
}

// The peak is the largest per-channel magnitude. The RMS is the mean of the per-channel RMS
// values, not the RMS of all samples together: channels at 0.5 and 0.1 give 0.3. Channels beyond
// the second count toward these totals but not toward the left/right pairs. An empty buffer
// returns Levels as default-constructed.
MirovelChannelProcessor::Levels MirovelChannelProcessor::measure (const juce::AudioBuffer<float>& buffer,
                                                                  int numSamples) noexcept
{
    Levels levels;
    const auto numChannels = buffer.getNumChannels();

    if (numChannels == 0 || numSamples == 0)
        return levels;

    float rmsSum = 0.0f;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto channelPeak = buffer.getMagnitude (channel, 0, numSamples);
        const auto channelRms = buffer.getRMSLevel (channel, 0, numSamples);
        levels.peak = std::max (levels.peak, channelPeak);
        rmsSum += channelRms;

        // Left is channel 0 and right channel 1; a mono buffer gives channel 0 for both.
        if (channel == 0)
        {
            levels.peakPair = { channelPeak, channelPeak };
            levels.rmsPair = { channelRms, channelRms };
        }
        else if (channel == 1)
        {
            levels.peakPair.right = channelPeak;
            levels.rmsPair.right = channelRms;
        }
    }

    levels.rms = rmsSum / static_cast<float> (numChannels);
    return levels;
}

// The sample loop is outside the channel loop so that the smoother advances once per sample and
// every channel gets the same ramp value. Swapping the loops would run the ramp channels times as
// fast.
void MirovelChannelProcessor::applyInputTrim (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = inputGainSmoothed.getNextValue() * polarityFactor;
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.getWritePointer (channel)[i] *= g;
    }
}

// The same per-sample ramp as the input trim, without the polarity factor.
void MirovelChannelProcessor::applyOutputTrim (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto g = outputGainSmoothed.getNextValue();
        for (int channel = 0; channel < numChannels; ++channel)
            buffer.getWritePointer (channel)[i] *= g;
    }
}

// Processes in place on the buffer's own channel pointers. The filters always run first. The
// compressor and EQ then run in the order compPreEq picks, followed by bloom when it is prepared;
// the engine values are published, and the channel-variation level stage runs last.
void MirovelChannelProcessor::runChain (const BlockParameters& p, juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto numChannels = buffer.getNumChannels();
    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), static_cast<size_t> (numChannels),
                                        static_cast<size_t> (numSamples));

    filters.process (block);

    // Wrapped in a lambda so both stage orders call the compressor with the same arguments.
    auto compressorStage = [&]
    { processCompressorStage (compressor, lookAhead, p.compOn, numChannels, numSamples, buffer, block); };

    if (p.compPreEq)
    {
        compressorStage();
        processEqStage (eq, eqWasOn, p.eqOn, block);
    }
    else
    {
        processEqStage (eq, eqWasOn, p.eqOn, block);
        compressorStage();
    }

    if (bloom.isPrepared())
        bloom.process (block);

    publishEngineValues (numSamples);

    variationLevel.process (block);
}

// The engine's per-sample values of its last call (the last chunk of a long block), or zeros.
void MirovelChannelProcessor::publishEngineValues (int numSamples) noexcept
{
    const auto* values = bloom.getValues();
    const auto count = bloom.getValueCount();
    auto& meters = *meterState;

    if (values != nullptr && count >= 1)
        MeterState::pushBlockToRing (meters.engineRing, meters.engineRingWrite, values, count);
    else
        MeterState::pushBlockToRing (meters.engineRing, meters.engineRingWrite, nullptr, numSamples);
}

// RMS and gain reduction describe the last block; the peaks are held over ~100 ms and overs are
// counted, so that the editor's 33 ms polls miss none (MeterPeakWindow).
void MirovelChannelProcessor::writeMeters (const Levels& input, const Levels& output, float gr, float grLeft,
                                           float grRight, int numSamples) noexcept
{
    // grDb is the value GainReductionReporter reads and negates for VST3 hosts. historyGrLevel
    // pairs the reduction with the input RMS of the same block.
    auto& meters = *meterState;
    meters.grDb.store (gr);
    meters.historyGrLevel.store (gr, input.rms);
    meters.grPair.store (grLeft, grRight);
    meters.inRms.store (input.rms);
    meters.outRms.store (output.rms);
    meters.inRmsPair.store (input.rmsPair.left, input.rmsPair.right);
    meters.outRmsPair.store (output.rmsPair.left, output.rmsPair.right);

    peakWindow.publish (meters,
                        { input.peak, input.peakPair.left, input.peakPair.right, output.peak, output.peakPair.left,
                          output.peakPair.right },
                        numSamples);
}

// The output ring takes the mono sum of each sample of the finished block.
void MirovelChannelProcessor::pushOutputRing (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // A mono buffer pushes channel 0 as it is. With three or more channels, only the first two are
    // summed. A buffer with no channels pushes nothing.
    auto& meters = *meterState;

    if (buffer.getNumChannels() == 0)
        return;

    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getNumChannels() >= 2 ? buffer.getReadPointer (1) : nullptr;

    for (int i = 0; i < numSamples; ++i)
        MeterState::pushToRing (meters.outputRing, meters.outputRingWrite,
                                right != nullptr ? StripPasses::monoSum (left[i], right[i]) : left[i]);
}

// The host parameter moves only when the reduction differs from the last value sent by more than
// 0.005 dB. Because lastMeterGrDb changes only when a value is sent, a slow drift still gets
// through: steps of 0.003 dB send on the second block, at 0.006 dB. Values are clamped to 0..40 dB
// before normalising.
void MirovelChannelProcessor::updateHostMeter (float gr)
{
    if (compGrMeter == nullptr || std::abs (gr - lastMeterGrDb) <= 0.005f)
        return;

    lastMeterGrDb = gr;
    const auto normalised = compGrMeter->convertTo0to1 (juce::jlimit (0.0f, 40.0f, gr));

    // JUCE 7 keeps AudioParameterFloat::setValue private; setValueNotifyingHost is the same store
    // plus the listener and host notification, without a gesture.
    compGrMeter->setValueNotifyingHost (normalised);
}

// Levels of one or two channels from the fused passes. A zero peak is measured again by JUCE's
// min/max search on `measured`, so that its sign is the one that search gives.
MirovelChannelProcessor::Levels MirovelChannelProcessor::levelsFrom (const StripPasses::ChannelLevels& channelLevels,
                                                                     int numChannels, int numSamples,
                                                                     const juce::AudioBuffer<float>& measured) noexcept
{
    // Expects at most two channels, which is all the peaks array holds; both callers reach this
    // only with one or two. The RMS is the per-channel mean, as in measure.
    Levels levels;

    if (numChannels == 0 || numSamples == 0)
        return levels;

    float rmsSum = 0.0f;
    float peaks[2] {};
    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto index = static_cast<size_t> (channel);
        // Only zero peaks are measured again. For example, a silent left channel is re-measured on
        // `measured`, while a right channel peaking at 0.8 keeps the fused pass's figure.
        peaks[index] = channelLevels.peak[index] == 0.0f ? measured.getMagnitude (channel, 0, numSamples)
                                                         : channelLevels.peak[index];
        levels.peak = std::max (levels.peak, peaks[index]);
        rmsSum += channelLevels.rms[index];
    }

    // For mono, index 0 serves as the right side too, so both pair entries show channel 0, as
    // measure does.
    const auto right = static_cast<size_t> (numChannels >= 2 ? 1 : 0);
    levels.peakPair = { peaks[0], peaks[right] };
    levels.rmsPair = { channelLevels.rms[0], channelLevels.rms[right] };
    levels.rms = rmsSum / static_cast<float> (numChannels);
    return levels;
}

// Scrub, dry copy, input meters, input trim and polarity. One or two channels (with a dry copy
// for each) take one fused pass; other layouts take the passes one by one.
MirovelChannelProcessor::Levels MirovelChannelProcessor::conditionInput (juce::AudioBuffer<float>& buffer,
                                                                         int numSamples)
{
    const auto numChannels = buffer.getNumChannels();
    // The dry copy is made large enough for this block before either path writes into it.
    bypassFade.ensureDryCapacity (numSamples);

    // Zero channels, more than two channels, or more channels than the dry copy holds all take the
    // separate passes. For example, a stereo buffer with a one-channel dry copy falls back.
    if (numChannels < 1 || numChannels > std::min (2, bypassFade.dryCopy.getNumChannels()))
    {
        // Scrubbing comes before the dry capture, so the bypass path never receives non-finite
        // samples. Measuring comes before the trim, so the input meters show the level before trim
        // and polarity.
        scrub (buffer, numSamples);
        bypassFade.captureDry (buffer, numSamples);
        const auto levels = measure (buffer, numSamples);
        applyInputTrim (buffer, numSamples);
        return levels;
    }

    float* channels[2] {};
    float* dry[2] {};
    for (int channel = 0; channel < numChannels; ++channel)
    {
        channels[channel] = buffer.getWritePointer (channel);
        dry[channel] = bypassFade.dryCopy.getWritePointer (channel);
    }

    const auto channelLevels = StripPasses::conditionInput (channels, dry, numChannels, numSamples, inputGainSmoothed,
                                                            polarityFactor);
    // Zero peaks are measured again on the dry copy, not on the trimmed buffer, so they reflect
    // the input before trim.
    return levelsFrom (channelLevels, numChannels, numSamples, bypassFade.dryCopy);
}

// Width, output trim, scrub, output meters and the output ring. One or two channels take one
// fused pass; other layouts take the passes one by one.
MirovelChannelProcessor::Levels MirovelChannelProcessor::finishOutput (juce::AudioBuffer<float>& buffer, int numSamples)
{
    const auto numChannels = buffer.getNumChannels();

    // Only with three or more channels does the width stage run here, and then on channels 0 and 1
    // only. With zero channels every pass is a no-op, and measure returns empty levels.
    if (numChannels < 1 || numChannels > 2)
    {
        if (numChannels >= 2)
            stereo.process (buffer.getWritePointer (0), buffer.getWritePointer (1), numSamples);

        // The order is trim, then scrub, then ring, then measure, so the output ring and meters
        // see the trimmed, finite signal.
        applyOutputTrim (buffer, numSamples);
        scrub (buffer, numSamples);
        pushOutputRing (buffer, numSamples);
        return measure (buffer, numSamples);
    }

    float* channels[2] {};
    for (int channel = 0; channel < numChannels; ++channel)
        channels[channel] = buffer.getWritePointer (channel);

    auto& meters = *meterState;
    // The fused pass writes the ring starting at this index. The index is then stored back
    // advanced by numSamples, masked by ringMask, with the same relaxed ordering it was loaded
    // with.
    const auto ringWrite = meters.outputRingWrite.load (std::memory_order_relaxed) & MeterState::ringMask;
    const auto channelLevels = StripPasses::finishOutput (channels, numChannels, numSamples, stereo, outputGainSmoothed,
                                                          meters.outputRing, ringWrite);
    meters.outputRingWrite.store ((ringWrite + numSamples) & MeterState::ringMask, std::memory_order_relaxed);
    return levelsFrom (channelLevels, numChannels, numSamples, buffer);
}

// Both entry points run the same driver; they differ only in the host-bypass flag.
void MirovelChannelProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, false);
}

void MirovelChannelProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    runBlock (buffer, true);
}

// The bypass is on when the "bypass" parameter or the host says so.
void MirovelChannelProcessor::runBlock (juce::AudioBuffer<float>& buffer, bool hostBypassed)
{
    // Each block reads the parameters once, applies them, conditions the input, runs the chain,
    // and finishes the output. Meters are written next, and the bypass fade runs last on the
    // finished buffer. The chain runs whether or not the block is bypassed.
    juce::ScopedNoDenormals noDenormals;

    // Before the first prepare nothing is sized: the audio passes untouched.
    if (! prepared)
        return;

    const auto numSamples = buffer.getNumSamples();
    const auto numChannels = buffer.getNumChannels();
    const auto parameters = BlockParameters::read (parameterHandles);
    const bool bypassed = parameters.bypass || hostBypassed;
    // Published for other threads as a relaxed atomic; it records only the host's flag, not the
    // parameter.
    hostBypassActive.store (hostBypassed, std::memory_order_relaxed);

    applyBlockSettings (parameters);

    // The meters get the block's channel count, capped to 1 or 2.
    meterState->numChannels.store (numChannels >= 2 ? 2 : 1);
    const auto input = conditionInput (buffer, numSamples);

    runChain (parameters, buffer, numSamples);
    const auto output = finishOutput (buffer, numSamples);

    // The reduction figures are zero when the compressor is off or the block is bypassed. The host
    // meter and the VST3 reporter then fall to 0.
    const bool reportReduction = parameters.compOn && ! bypassed;
    const auto gr = reportReduction ? compressor.grMeter : 0.0f;
    const auto grLeft = reportReduction ? compressor.grMeterLeft : 0.0f;
    const auto grRight = reportReduction ? compressor.grMeterRight : 0.0f;

    writeMeters (input, output, gr, grLeft, grRight, numSamples);
    updateHostMeter (gr);

    bypassFade.process (buffer, numSamples, bypassed);
}
