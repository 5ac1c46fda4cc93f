/*
 * Drives the channel processor through randomised host sessions and, after each processed block,
 * checks what a host relies on. The test body splits a step count and a wall-clock deadline into
 * sessions of at most stepsPerSession steps. Each session is a StressSession seeded with the run
 * seed plus the session index. A session picks weighted random actions in runRandomAction. Every
 * block goes through processChecked, which runs the output, allocation, latency and bypass checks
 * against shared bookkeeping: the prepared rate, announced size and channel count, the gain and
 * filter-state bounds, and the DryHistory of scrubbed input. prepare resets that bookkeeping and
 * the constructor calls it, so no block is processed before a prepare; failures funnel through
 * expect.
 */
#include <gtest/gtest.h>

#include "shell/ParameterIds.h"
#include "support/AllocationCounter.h"
#include "support/ProcessorHarness.h"
#include "support/SignalTools.h"
#include "support/StressTools.h"

#include <array>
#include <cstdint>
#include <deque>
#include <iostream>
#include <limits>
#include <map>
#include <string>
#include <vector>

// A randomised session against the whole processor, as a careless host might run it: blocks of
// any size (0 to 8192, sometimes longer than announced, sometimes with another channel count than
// prepared) carrying noise, DC, subnormals, NaN and infinities; every parameter changed at random,
// bypass toggles, state saves and restores, re-prepares at any rate and layout, realtime and
// offline switches. After every block: the output is finite and within what the settings allow,
// nothing was allocated (for blocks within the announced size), the latency bookkeeping is
// consistent, and a settled bypass is exactly the delayed input. Every saved state restores the
// same parameters in a fresh processor, and now and then a neutral configuration proves the
// reported latency with an impulse.
//
// Each run prints its seed; MIROVEL_STRESS_SEED replays one and MIROVEL_STRESS_SCALE scales the
// run (see StressTools.h).

namespace
{
// Several sessions, each from a fresh processor, so that first prepares and early blocks get
// their share too.
constexpr int stepsPerSession = 3000;
// Four sessions' worth of steps before scaling; a scaled total that is not a multiple of
// stepsPerSession leaves a shorter last session (see the min in the test body).
constexpr int baseSteps = 4 * stepsPerSession;
// Wall-clock budget before scaling; the run stops at whichever of the step total or this deadline
// is reached first.
constexpr double baseSecondsBudget = 20.0;

// Room above the stage gains' bound for filter and oversampling overshoot and the channel
// variation's level offset.
constexpr double outputMargin = 4.0;

// Whether a restored parameter holds the saved value, as the parameter tree compares them: JUCE 7
// exactly; JUCE 8 takes a value within a float's relative epsilon of the current one as equal and
// keeps the current one (a fresh processor's default 1000 Hz reads 1000.000061 there, and stays
// so when 1000 is restored).
bool isSameParameterValue (float restored, float saved)
{
#if JUCE_MAJOR_VERSION >= 8
    return juce::approximatelyEqual (restored, saved);
#else
    return restored == saved;
#endif
}

// Keeps the rejection lines of damaged states out of the test output, and counts them.
class SilentLogger : public juce::Logger
{
public:
    // Installs itself as JUCE's global logger for its whole lifetime and uninstalls itself on
    // destruction, so it must outlive every session; the test body declares it before the session
    // loop, and sessions only read the counter through a const reference.
    SilentLogger() { juce::Logger::setCurrentLogger (this); }
    ~SilentLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override
    {
        // Only this exact line is counted and every other message is swallowed; if the processor
        // words the rejection differently, it no longer counts, and restoreDamagedState then
        // checks only cut states.
        if (message == "MirovelChannel: Session state rejected: malformed or unsafe plugin state.")
            ++rejections;
    }

    int rejections = 0;
};

// What the dry path of the bypass must hold: the scrubbed input of every channel, by absolute
// sample index since the last prepare; silence where a block did not carry the channel.
class DryHistory
{
public:
    // Fills both rings with silence and marks every slot known, then restarts the absolute
    // position at 0 so history indices line up with the processor's fresh prepare; numChannels
    // keeps the prepared layout for later appends.
    void reset (int channels)
    {
        for (auto& channel : samples)
            std::fill (channel.begin(), channel.end(), 0.0f);
        for (auto& channel : known)
            std::fill (channel.begin(), channel.end(), true);
        numChannels = channels;
        position = 0;
    }

    // Writes one slot per sample for both ring channels, whatever the block's channel count. A
    // channel the block did not carry gets 0, and so does non-finite input (NaN, infinity), which
    // is the scrubbed value the dry path must pass. A slot counts as known only when its channel
    // is inside the prepared layout, so after a mono prepare the second channel is never compared.
    void append (const juce::AudioBuffer<float>& input, int blockChannels, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            // size is a power of two, so masking the absolute index gives the ring slot: position
            // 65537 lands in slot 1.
            const auto slot = static_cast<size_t> (position & mask);
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto value = channel < blockChannels ? input.getSample (channel, i) : 0.0f;
                samples[static_cast<size_t> (channel)][slot] = std::isfinite (value) ? value : 0.0f;
                known[static_cast<size_t> (channel)][slot] = channel < numChannels;
            }
        }
    }

    // The input `delay` samples before sample `i` of the block that starts at `blockStart`.
    bool lookUp (int channel, std::int64_t blockStart, int i, int delay, float& value) const
    {
        const auto index = blockStart + i - delay;
        // Fails for samples before the last prepare (negative index) and for ones already
        // overwritten: at position 70000, index 4000 lies 66000 back, more than the 65536 slots,
        // so it gives false.
        if (index < 0 || position - index > size)
            return false;

        const auto slot = static_cast<size_t> (index & mask);
        value = samples[static_cast<size_t> (channel)][slot];
        // The stored value is written to `value` even for an unknown slot; the caller compares
        // only when this returns true.
        return known[static_cast<size_t> (channel)][slot];
    }

    std::int64_t getPosition() const { return position; }

private:
    static constexpr std::int64_t size = 1 << 16; // above the longest dry delay (20 ms + oversampling at 384 kHz)
    static constexpr std::int64_t mask = size - 1;
    std::array<std::vector<float>, 2> samples { std::vector<float> (size), std::vector<float> (size) };
    std::array<std::vector<bool>, 2> known { std::vector<bool> (size, true), std::vector<bool> (size, true) };
    int numChannels = 2;
    std::int64_t position = 0;
};

bool sameSample (float actual, float expected)
{
    // Subnormals may be flushed on the way; everything else must come through bit for bit.
    constexpr auto smallest = std::numeric_limits<float>::min();
    // Two values both smaller in magnitude than the smallest normal float match, so 1e-40 against
    // 0 passes. The expected side never holds NaN, because append scrubbed it.
    return actual == expected || (std::abs (actual) < smallest && std::abs (expected) < smallest);
}

class StressSession
{
public:
    // allParameters takes every ranged parameter the processor exposes, for random changes.
    // treeParameters takes only the listed ids: they are compared after restores and reset to
    // defaults by the latency check. Both buffers are sized for blocks of up to 8192 samples.
    StressSession (std::int64_t seed, const SilentLogger& log) : random (seed), logger (log)
    {
        for (auto* parameter : processor().getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                allParameters.push_back (ranged);

        for (const auto* id : treeParameterIds())
            treeParameters.push_back (processor().apvts.getParameter (id));

        input.setSize (2, 8192);
        output.setSize (2, 8192);
        // The first prepare draws a random rate, announced size and 1 or 2 channels, so every
        // session starts from a prepared processor.
        prepare (randomRate(), stress::randomAnnouncedBlockSize (random), random.nextBool() ? 1 : 2);
    }

    // Runs up to `maxSteps` random actions, or until the clock passes `deadlineMs`.
    void run (int maxSteps, double deadlineMs)
    {
        // step is a member so that count, note and failure contexts can quote it; after the loop
        // it holds the number of steps actually run, which getSteps reports.
        for (step = 0; step < maxSteps; ++step)
        {
            if (juce::Time::getMillisecondCounterHiRes() > deadlineMs)
                break;

            runRandomAction();

            // Stops on a fatal failure, or once failures pass 20, beyond which expect stops
            // reporting anyway.
            if (::testing::Test::HasFatalFailure() || failures > 20)
                break;
        }

        // Always end on the strongest check.
        checkLatencyWithNeutralSettings();
    }

    int getSteps() const { return step; }

    std::string summary() const
    {
        // actionCounts is a std::map, so the actions are listed in name order; largestRatio is the
        // highest block peak divided by its nominal gain.
        std::string text = std::to_string (step) + " steps, " + std::to_string (blocks) + " blocks, "
                           + std::to_string (samples) + " samples (" + std::to_string (allocationChecks)
                           + " blocks within the announced size, " + std::to_string (bypassChecks)
                           + " in settled bypass); largest output / nominal gain " + std::to_string (largestRatio)
                           + "; actions:";
        for (const auto& [name, count] : actionCounts)
            text += " " + name + " " + std::to_string (count);
        return text;
    }

private:
    MirovelChannelProcessor& processor() { return harness.processor; }

    // Snapshot::values and expectParameters follow this order index by index.
    static std::vector<const char*> treeParameterIds()
    {
        namespace id = ParamIds;
        return { id::inputGain,    id::polarity,      id::outputGain,  id::hpfFreq,       id::lpfFreq,
                 id::eqOn,         id::lfGain,        id::lfFreqHi,    id::mfFreq,        id::mfGain,
                 id::hfGain,       id::hfFreqHi,      id::compOn,      id::compThresh,    id::compRelease,
                 id::compMakeup,   id::compScHpf,     id::compPreEq,   id::compLink,      id::compDetect,
                 id::compTopology, id::compLookAhead, id::bloomMode,   id::bloomAmount,   id::analogChannel,
                 id::stWidth,      id::monoMakerHz,   id::vuSource,    id::vuCalibration, id::osRealtime,
                 id::osOffline,    id::bypass,        id::bloomEngine, id::osPhase };
    }

    // One prepare in a hundred gets a rate of 0.
    double randomRate()
    {
        // A host that has not got a rate yet may prepare with 0.
        return random.nextInt (100) == 0 ? 0.0 : stress::randomSampleRate (random);
    }

    void count (const char* action)
    {
        // Counts the action by name for the summary and records it in the journal.
        ++actionCounts[action];
        note (action);
    }

    // The last few things the session did, shown with the first failure.
    void note (const std::string& event)
    {
        journal.push_back ("step " + std::to_string (step) + " " + event);
        // Keeps only the 40 latest events; the oldest is dropped first.
        if (journal.size() > 40)
            journal.pop_front();
    }

    void runRandomAction()
    {
        // Weights out of 1000: block 680, parameters 120, bypass 40, save 40, restore 25, damaged
        // restore 10, prepare 35, realtime switch 30, editor settings 10, latency check 10.
        const auto pick = random.nextInt (1000);

        if (pick < 680)
            processRandomBlock();
        else if (pick < 800)
            changeRandomParameters();
        else if (pick < 840)
            toggleBypass();
        else if (pick < 880)
            saveState();
        else if (pick < 905)
            restoreSavedState();
        else if (pick < 915)
            restoreDamagedState();
        else if (pick < 950)
            prepare (randomRate(), stress::randomAnnouncedBlockSize (random), random.nextBool() ? 1 : 2);
        else if (pick < 980)
            switchNonRealtime();
        else if (pick < 990)
            setEditorSettings();
        else
            checkLatencyWithNeutralSettings();
    }

    //==========================================================================
    void prepare (double rate, int announced, int channels)
    {
        count ("prepare");

        // Half the prepares follow releaseResources and half come straight on a live processor, so
        // both host habits are covered.
        if (random.nextBool())
            processor().releaseResources();

        harness.setLayout (channels);
        harness.prepare (rate, announced);
        note ("  " + std::to_string (channels) + " channels at " + std::to_string (rate) + " Hz, "
              + std::to_string (announced));
        // Every piece of bookkeeping the checks use is reset to match the new prepare. The dry
        // history restarts at index 0, the filter-state bound is cleared, and the gain bound is
        // told of the prepare. lastBlockChannels starts at the prepared count, so the first block
        // does not count as a channel coming back.
        preparedRate = rate;
        announcedBlock = announced;
        preparedChannels = channels;
        dryHistory.reset (channels);
        filterState.reset();
        recentGain.preparedAgain();
        lastBlockChannels = channels;
    }

    void processRandomBlock()
    {
        count ("block");
        const auto numSamples = stress::randomBlockSize (random, announcedBlock, true);
        const auto kind = stress::randomSignalKind (random);

        // Now and then a host hands over another channel count than the layout it prepared.
        const auto other = random.nextInt (20);
        // One draw in 20 gives an empty block (0 channels). Another gives the other layout (3 - 2
        // = 1, 3 - 1 = 2). The rest keep the prepared count.
        const auto channels = other == 0 ? 0 : other == 1 ? 3 - preparedChannels : preparedChannels;

        stress::fillSignal (input, numSamples, kind, random);
        note ("  " + std::to_string (channels) + " x " + std::to_string (numSamples) + " " + stress::describe (kind));
        processChecked (channels, numSamples, stress::describe (kind));
    }

    stress::GainSettings currentGainSettings() const
    {
        // Switches count as on above 0.5, bloomMode is rounded to the nearest index, and the mono
        // maker counts as on above 20.5 Hz.
        stress::GainSettings s;
        s.inputGainDb = harness.get (ParamIds::inputGain);
        s.outputGainDb = harness.get (ParamIds::outputGain);
        s.compOn = harness.get (ParamIds::compOn) > 0.5f;
        s.compMakeupDb = harness.get (ParamIds::compMakeup);
        s.eqOn = harness.get (ParamIds::eqOn) > 0.5f;
        // Only boosts raise the bound and cuts never lower it: LF +6, MF -3 and HF +2 give 8 dB.
        s.eqBoostDb = std::max (0.0f, harness.get (ParamIds::lfGain)) + std::max (0.0f, harness.get (ParamIds::mfGain))
                      + std::max (0.0f, harness.get (ParamIds::hfGain));
        s.widthPercent = harness.get (ParamIds::stWidth);
        s.monoMakerOn = harness.get (ParamIds::monoMakerHz) > 20.5f;
        s.bloomMode = static_cast<int> (harness.get (ParamIds::bloomMode) + 0.5f);
        s.bloomSatin = harness.get (ParamIds::bloomEngine) > 0.5f;
        s.compPreEq = harness.get (ParamIds::compPreEq) > 0.5f;
        return s;
    }

    stress::StageGains stageGainsOfThisBlock()
    {
        // The trim stage's gain is replaced by what filterState derives from it and from the high-
        // and low-pass cutoffs at the prepared rate.
        auto gains = stress::stageGains (currentGainSettings());
        gains.trim = filterState.trimGain (
            gains.trim, stress::FilterStateBound::highPassCutoff (harness.get (ParamIds::hpfFreq), preparedRate),
            stress::FilterStateBound::lowPassCutoff (harness.get (ParamIds::lpfFreq), preparedRate), preparedRate);
        return gains;
    }

    // Runs the first `numSamples` of `input` through as a block of `channels` channels, checks
    // everything a block must satisfy and leaves the result in `output`.
    void processChecked (int channels, int numSamples, const std::string& what)
    {
        ++blocks;
        samples += numSamples;

        // The input is copied into output and processed in place through a buffer that borrows
        // output's channel pointers. input stays the unprocessed signal, which the dry history
        // needs afterwards. With 0 channels nothing is copied and the processor gets an empty
        // channel set.
        for (int channel = 0; channel < channels; ++channel)
            output.copyFrom (channel, 0, input, channel, 0, numSamples);

        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, numSamples);
        juce::MidiBuffer midi;

        // A quarter second of samples, but at least 4096: 48 kHz gives 12000 and a rate of 0 gives
        // 4096. A channel comes back when a block carries more channels than the one before, e.g.
        // stereo after mono or after an empty block.
        const auto window = std::max<std::int64_t> (4096, static_cast<std::int64_t> (0.25 * preparedRate));
        const auto channelCameBack = channels > lastBlockChannels;
        lastBlockChannels = channels;
        recentGain.push (stageGainsOfThisBlock(), numSamples, window, channelCameBack);

        auto& bypass = processor().bypassFade;
        // The dry comparison runs only when the fade reads primed, fadePos is 1 and the delay is
        // at its target, both before and after the block, with the delay unchanged across it;
        // blocks during a fade or a delay change are skipped.
        const auto steadyDryBefore = bypass.primed && bypass.fadePos == 1.0f
                                     && bypass.currentDelay == bypass.targetDelay;
        const auto delayBefore = bypass.currentDelay;
        // Absolute index of this block's first sample, read before append advances the history.
        const auto blockStart = dryHistory.getPosition();

        long allocations = 0;
        {
            // The counter's scope covers only processBlock, so the test's own string building is
            // not counted.
            testalloc::ScopedAllocationCounter counter;
            processor().processBlock (block, midi);
            allocations = counter.count();
        }

        // Appended after processing, so lookUp with a delay of 0 reads this same block's input.
        dryHistory.append (input, channels, numSamples);

        const auto context = "step " + std::to_string (step) + ": " + std::to_string (channels) + " x "
                             + std::to_string (numSamples) + " of " + what + " at " + std::to_string (preparedRate)
                             + " Hz, announced " + std::to_string (preparedChannels) + " x "
                             + std::to_string (announcedBlock);

        // Blocks longer than announced are not held to zero allocations.
        if (numSamples <= announcedBlock)
        {
            ++allocationChecks;
            expect (allocations == 0, context + ": " + std::to_string (allocations) + " allocations");
        }

        checkOutput (block, context);
        checkLatencyBookkeeping (context);

        const auto steadyDryAfter = bypass.fadePos == 1.0f && bypass.currentDelay == delayBefore
                                    && bypass.currentDelay == bypass.targetDelay;
        if (steadyDryBefore && steadyDryAfter)
        {
            ++bypassChecks;
            checkBypassIsDelayedInput (block, blockStart, bypass.currentDelay, context);
        }
    }

    void checkOutput (const juce::AudioBuffer<float>& block, const std::string& context)
    {
        // The bound is outputMargin times the recent nominal gain, with the nominal at least 1. A
        // nominal of 0.3 still allows peaks up to 4.0; one of 2.5 allows 10.0.
        const auto nominal = std::max (1.0, recentGain.get());
        const auto bound = outputMargin * nominal;
        double largest = 0.0;

        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto sample = block.getSample (channel, i);
                // The first non-finite sample ends the check with a single failure.
                if (! std::isfinite (sample))
                    return expect (false, context + ": non-finite output at " + std::to_string (i));
                largest = std::max (largest, static_cast<double> (std::abs (sample)));
            }

        // Recorded even when the bound then fails, so the summary shows the worst ratio seen.
        largestRatio = std::max (largestRatio, largest / nominal);
        expect (largest <= bound, context + ": output peak " + std::to_string (largest) + " above "
                                      + std::to_string (bound) + " with " + describeParameters());
    }

    void checkLatencyBookkeeping (const std::string& context)
    {
        auto& p = processor();
        const auto latency = p.getLatencySamples();
        // The reported latency must equal look-ahead plus the oversampling engine's current
        // latency. The dry delay target must equal that latency clamped at 0. The delay line must
        // be strictly longer than the latency.
        expect (latency == p.lookAhead.lookAheadSamples + p.bloom.getCurrentLatency(),
                context + ": reported latency " + std::to_string (latency) + " is not look-ahead "
                    + std::to_string (p.lookAhead.lookAheadSamples) + " + oversampling "
                    + std::to_string (p.bloom.getCurrentLatency()));
        expect (p.bypassFade.targetDelay == std::max (0, latency), context + ": dry delay target "
                                                                       + std::to_string (p.bypassFade.targetDelay)
                                                                       + " for latency " + std::to_string (latency));
        expect (latency < p.bypassFade.delayLine.getNumSamples(),
                context + ": dry delay line too short for the latency");
    }

    void checkBypassIsDelayedInput (const juce::AudioBuffer<float>& block, std::int64_t blockStart, int delay,
                                    const std::string& context)
    {
        // A block carrying more channels than prepared is checked only on the prepared ones.
        // Samples for which lookUp gives false are skipped: before the prepare, overwritten, or an
        // unknown channel. The first mismatch ends the check with one failure.
        const auto channels = std::min (block.getNumChannels(), preparedChannels);

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                float expected = 0.0f;
                if (dryHistory.lookUp (channel, blockStart, i, delay, expected)
                    && ! sameSample (block.getSample (channel, i), expected))
                    return expect (false, context + ": bypassed output " + std::to_string (block.getSample (channel, i))
                                              + " is not the input " + std::to_string (delay) + " samples earlier ("
                                              + std::to_string (expected) + ") at " + std::to_string (i));
            }
    }

    std::string describeParameters() const
    {
        std::string text;
        // Each tree parameter as "id=value " with the plain value from the harness, for the
        // failure message of an output peak.
        for (const auto* parameter : treeParameters)
            text += parameter->paramID.toStdString() + "="
                    + std::to_string (harness.get (parameter->paramID.toRawUTF8())) + " ";
        return text;
    }

    //==========================================================================
    void setRandomly (juce::RangedAudioParameter& parameter)
    {
        // 10% exactly 0, 10% exactly 1, 10% the default, and otherwise a uniform value;
        // setValueNotifyingHost takes the normalised 0..1 range, so the ends of every range are
        // hit.
        const auto pick = random.nextInt (10);
        const auto value = pick == 0   ? 0.0f
                           : pick == 1 ? 1.0f
                           : pick == 2 ? parameter.getDefaultValue()
                                       : random.nextFloat();
        parameter.setValueNotifyingHost (value);
        note ("  " + parameter.paramID.toStdString() + " = " + parameter.getCurrentValueAsText().toStdString());
    }

    void changeRandomParameters()
    {
        count ("parameters");

        // One time in five, every parameter changes at once. Otherwise 1 to 4 random picks are
        // made, and the same parameter may come up twice.
        if (random.nextInt (5) == 0)
        {
            for (auto* parameter : allParameters)
                setRandomly (*parameter);
            return;
        }

        for (int changes = 1 + random.nextInt (4); changes > 0; --changes)
            setRandomly (
                *allParameters[static_cast<size_t> (random.nextInt (static_cast<int> (allParameters.size())))]);
    }

    void toggleBypass()
    {
        count ("bypass");
        // A value above 0.5 counts as on and becomes 0; anything else becomes 1.
        harness.set (ParamIds::bypass, harness.get (ParamIds::bypass) > 0.5f ? 0.0f : 1.0f);
    }

    void switchNonRealtime()
    {
        count ("nonRealtime");
        processor().setNonRealtime (! processor().isNonRealtime());
    }

    void setEditorSettings()
    {
        count ("editorSettings");
        processor().compactView = random.nextBool();
        // One of 100, 125, 150, 175 or 200.
        processor().uiScalePct = 100 + 25 * random.nextInt (5);
    }

    //==========================================================================
    struct Snapshot
    {
        // The bytes getStateInformation wrote.
        juce::MemoryBlock state;
        std::vector<float> values; // plain, as the block driver reads them, in treeParameters order
        bool compactView = false;
        int uiScalePct = 100;
    };

    // Captures the state bytes together with the values and editor settings they were saved from,
    // so later restores can be compared against them.
    Snapshot takeSnapshot()
    {
        Snapshot snapshot;
        processor().getStateInformation (snapshot.state);
        for (const auto* parameter : treeParameters)
            snapshot.values.push_back (processor().apvts.getRawParameterValue (parameter->paramID)->load());
        snapshot.compactView = processor().compactView;
        snapshot.uiScalePct = processor().uiScalePct;
        return snapshot;
    }

    // Compares each tree parameter through isSameParameterValue and records one failure per
    // mismatch; the editor settings are compared only when withEditorSettings is set.
    void expectParameters (MirovelChannelProcessor& target, const Snapshot& snapshot, const std::string& context,
                           bool withEditorSettings = true)
    {
        for (size_t i = 0; i < treeParameters.size(); ++i)
        {
            const auto& id = treeParameters[i]->paramID;
            const auto restored = target.apvts.getRawParameterValue (id)->load();
            expect (isSameParameterValue (restored, snapshot.values[i]),
                    context + ": " + id.toStdString() + " restored as " + std::to_string (restored) + ", saved "
                        + std::to_string (snapshot.values[i]));
        }

        if (! withEditorSettings)
            return;

        expect (target.compactView == snapshot.compactView, context + ": compactView not restored");
        expect (target.uiScalePct == snapshot.uiScalePct, context + ": uiScalePct not restored");
    }

    void saveState()
    {
        count ("save");
        auto snapshot = takeSnapshot();

        // A fresh default processor shows that the state alone carries every value, without
        // touching the session's processor.
        MirovelChannelProcessor fresh;
        fresh.setStateInformation (snapshot.state.getData(), static_cast<int> (snapshot.state.getSize()));
        expectParameters (fresh, snapshot, "step " + std::to_string (step) + ": state in a fresh processor");

        // Keeps at most 8 snapshots. When full, a random one is dropped before the new one is
        // added, so old states can survive for a long time.
        if (saved.size() >= 8)
            saved.erase (saved.begin() + random.nextInt (static_cast<int> (saved.size())));
        saved.push_back (std::move (snapshot));
    }

    void restoreSavedState()
    {
        // With nothing saved yet, a save runs instead and is counted as a save.
        if (saved.empty())
            return saveState();

        count ("restore");
        const auto& snapshot = saved[static_cast<size_t> (random.nextInt (static_cast<int> (saved.size())))];
        processor().setStateInformation (snapshot.state.getData(), static_cast<int> (snapshot.state.getSize()));
        expectParameters (processor(), snapshot, "step " + std::to_string (step) + ": restored state");
    }

    // A damaged state is turned away whole, with the log line, and changes nothing. A cut one
    // may instead read as a complete tree that ends early (JUCE's reader reads 0 for the counts
    // past the end), which keeps every parameter.
    void restoreDamagedState()
    {
        count ("damagedRestore");
        const auto before = takeSnapshot();
        juce::MemoryBlock damaged (before.state);
        // Cutting needs at least 2 bytes, so a cut always leaves 1 to size - 1 bytes, never empty
        // and never whole.
        const auto cut = random.nextBool() && damaged.getSize() > 1;

        if (cut)
            damaged.setSize (1 + static_cast<size_t> (random.nextInt (static_cast<int> (damaged.getSize() - 1))));
        else
            for (int flips = 1 + random.nextInt (4); flips > 0; --flips)
                damaged[random.nextInt (static_cast<int> (damaged.getSize()))] ^= static_cast<char> (
                    1 + random.nextInt (255));

        // The counter is read just before the call, so only this restore's log line counts. A
        // rejected state must leave every value, editor settings included, as before. An accepted
        // cut is compared on parameters only.
        const auto rejectionsBefore = logger.rejections;
        processor().setStateInformation (damaged.getData(), static_cast<int> (damaged.getSize()));
        const auto context = "step " + std::to_string (step) + ": state cut to " + std::to_string (damaged.getSize())
                             + " of " + std::to_string (before.state.getSize()) + " bytes";

        // A flipped byte inside a value can still make a valid state, so only rejections and cuts
        // have a known outcome.
        if (logger.rejections > rejectionsBefore)
            expectParameters (processor(), before, context + " (rejected)");
        else if (cut)
            expectParameters (processor(), before, context + " (accepted)", false);
    }

    //==========================================================================
    // Neutral colour and dynamics at any oversampling, phase and look-ahead: once the change has
    // settled, an impulse must come out exactly getLatencySamples() later.
    void checkLatencyWithNeutralSettings()
    {
        count ("latencyCheck");

        // Settling and timing need a real rate, so after a prepare at 0 a random rate is prepared
        // first, keeping the announced size and channel count.
        if (! (preparedRate > 0.0))
            prepare (stress::randomSampleRate (random), announcedBlock, preparedChannels);

        // Every tree parameter goes back to its default. Then oversampling for realtime and
        // offline, phase, look-ahead and analog channel are drawn at random, so the latency under
        // test still varies.
        for (auto* parameter : treeParameters)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        harness.set (ParamIds::osRealtime, static_cast<float> (random.nextInt (4)));
        harness.set (ParamIds::osOffline, static_cast<float> (random.nextInt (5)));
        harness.set (ParamIds::osPhase, static_cast<float> (random.nextInt (2)));
        harness.set (ParamIds::compLookAhead, static_cast<float> (random.nextInt (4)));
        harness.set (ParamIds::analogChannel, static_cast<float> (1 + random.nextInt (72)));

        const auto blockSize = std::min (announcedBlock, 1024);
        // Silence for a quarter second plus 4096 samples, in blocks of at most min(announced,
        // 1024). At 48 kHz with 512 announced that is 16096 samples: 31 blocks of 512 and a last
        // one of 224.
        auto settle = static_cast<int> (std::ceil (0.25 * preparedRate)) + 4096;

        for (; settle > 0; settle -= blockSize)
        {
            input.clear();
            processChecked (preparedChannels, std::min (blockSize, settle), "silence (settling)");
        }

        const auto latency = processor().getLatencySamples();
        constexpr int impulseAt = 100;
        // Room for the impulse at 100, the latency and a 256-sample tail: a latency of 37 gives
        // 393 samples.
        const auto length = impulseAt + latency + 256;
        std::vector<std::vector<float>> response (static_cast<size_t> (preparedChannels),
                                                  std::vector<float> (static_cast<size_t> (length)));

        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            input.clear();
            // The impulse goes into whichever block covers index 100, at offset impulseAt - start;
            // with blocks of 64, that is the block at 64, offset 36.
            if (impulseAt >= start && impulseAt < start + n)
                for (int channel = 0; channel < preparedChannels; ++channel)
                    input.setSample (channel, impulseAt - start, 1.0f);

            processChecked (preparedChannels, n, "impulse");
            // output holds the processed block in place and is copied into the response at the
            // block's absolute offset.
            for (int channel = 0; channel < preparedChannels; ++channel)
                std::copy (output.getReadPointer (channel), output.getReadPointer (channel) + n,
                           response[static_cast<size_t> (channel)].begin() + start);
        }

        const auto context = "step " + std::to_string (step) + ": neutral at " + std::to_string (preparedRate)
                             + " Hz, oversampling " + std::to_string (processor().bloom.getOversamplingIndex())
                             + (processor().bloom.getCurrentLatency() == processor().bloom.getLatencyLinear()
                                    ? " (linear latency)"
                                    : " (minimum latency)")
                             + ", look-ahead " + std::to_string (processor().lookAhead.lookAheadSamples);

        for (const auto& channel : response)
        {
            // In every channel, the peak must sit exactly latency samples after the impulse and be
            // larger than 0.5.
            expect (testsignals::peakIndex (channel) == impulseAt + latency,
                    context + ": impulse at " + std::to_string (testsignals::peakIndex (channel) - impulseAt)
                        + ", latency " + std::to_string (latency));
            expect (testsignals::peak (channel) > 0.5,
                    context + ": impulse lost (" + std::to_string (testsignals::peak (channel)) + ")");
        }
    }

    void expect (bool condition, const std::string& message)
    {
        if (condition)
            return;

        // Every failure is counted. The first is reported with the journal of up to 40 recent
        // events, the second to the twentieth with the message alone, and later ones silently; run
        // stops once failures pass 20.
        ++failures;
        if (failures == 1)
        {
            std::string recent;
            for (const auto& event : journal)
                recent += "\n    " + event;
            ADD_FAILURE() << message << "\n  after:" << recent;
        }
        else if (failures <= 20)
        {
            ADD_FAILURE() << message;
        }
    }

    // Seeded per session; every random choice in the session draws from it.
    juce::Random random;
    const SilentLogger& logger;
    ProcessorHarness harness;
    std::vector<juce::RangedAudioParameter*> allParameters;
    std::vector<juce::RangedAudioParameter*> treeParameters;
    std::vector<Snapshot> saved;

    // Both are 2 x 8192. input keeps the unprocessed signal for the dry history, and output
    // receives the processed block in place.
    juce::AudioBuffer<float> input, output;
    // Overwritten by the constructor's first prepare.
    double preparedRate = 48000.0;
    int announcedBlock = 512;
    int preparedChannels = 2;

    stress::RecentGainBound recentGain;
    stress::FilterStateBound filterState;
    // Channel count of the previous block, for the channel-came-back case of the gain bound.
    int lastBlockChannels = 2;
    DryHistory dryHistory;

    int step = 0;
    int failures = 0;
    std::int64_t blocks = 0, samples = 0, allocationChecks = 0, bypassChecks = 0;
    double largestRatio = 0.0;
    std::map<std::string, int> actionCounts;
    std::deque<std::string> journal;
};
} // namespace

TEST (Stress, RandomHostSessionsKeepEveryPromise)
{
    // The settings are printed and also kept as a scoped trace, so every failure carries the seed.
    const auto settings = stress::RunSettings::fromEnvironment();
    std::cout << "[ stress   ] " << settings.describe() << std::endl;
    SCOPED_TRACE (settings.describe());

    SilentLogger logger;
    // One deadline for all sessions; each session also checks it before every step.
    const auto deadline = juce::Time::getMillisecondCounterHiRes()
                          + 1000.0 * settings.secondsBudget (baseSecondsBudget);
    const auto totalSteps = settings.steps (baseSteps);

    for (int session = 0, stepsDone = 0; stepsDone < totalSteps && juce::Time::getMillisecondCounterHiRes() < deadline;
         ++session)
    {
        SCOPED_TRACE ("session " + std::to_string (session));
        // Seed plus session index, so sessions differ from one another and each can be replayed.
        StressSession stressSession (settings.seed + session, logger);
        // Each session gets at most stepsPerSession of the remaining steps, and stepsDone adds the
        // steps actually run, so a deadline stop ends the loop.
        stressSession.run (std::min (stepsPerSession, totalSteps - stepsDone), deadline);
        stepsDone += stressSession.getSteps();
        std::cout << "[ stress   ] session " << session << ": " << stressSession.summary() << std::endl;

        // No further sessions run after any failure.
        if (::testing::Test::HasFailure())
            break;
    }
}
