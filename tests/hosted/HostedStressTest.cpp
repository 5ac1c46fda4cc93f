/*
 * Runs randomised host sessions against the built VST3, loaded through JUCE's VST3 host, with each
 * session driving one plug-in instance through a seeded random mix of host actions. The test body
 * splits a scaled step budget into sessions of at most 1500 steps, all under one wall-clock
 * deadline, and stops after the first session that fails. HostedStressSession holds the instance,
 * its parameters by name, the current rate, layout and announced block, and a journal of recent
 * actions. Every block, including state flushes and latency probes, goes through processChecked,
 * which checks the output against a gain bound computed from the host's parameter values. All
 * failures go through expect, which reports at most twenty and attaches the journal to the first.
 */
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "../support/SignalTools.h"
#include "../support/StressTools.h"

#include <cmath>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The randomised host session of the in-process stress test, through the built VST3 as JUCE's
// VST3 host runs it: blocks of any size up to the announced one carrying hostile input, every
// parameter changed at random from the host side, bypass toggles, state saves and restores,
// re-prepares (released first, as JUCE's VST3 host needs) at any rate with a mono or stereo bus
// layout, and realtime and offline switches. The output stays finite and within what the
// settings allow, every saved state restores the same parameter values in a fresh instance, and
// a neutral configuration, once its latency has reached the host through the message thread,
// puts an impulse exactly at the latency the host reports.
//
// The seed and scale come from the same environment variables as the in-process test.

namespace
{
// Each instance lives for at most this many steps; baseSteps is two sessions' worth before
// settings.steps scales it.
constexpr int stepsPerSession = 1500;
constexpr int baseSteps = 2 * stepsPerSession;
constexpr double baseSecondsBudget = 15.0;
// With a recent gain at or below unity the bound is 4.0, so any output sample above 4.0 in
// magnitude fails.
constexpr double outputMargin = 4.0; // as in the in-process test

// Returns an empty description unless the bundle holds exactly one plug-in type; the test asserts
// on the empty name.
juce::PluginDescription findVst3()
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, MIROVEL_VST3_BUNDLE);
    return found.size() == 1 ? *found[0] : juce::PluginDescription {};
}

std::unique_ptr<juce::AudioPluginInstance> createInstance (juce::VST3PluginFormat& format,
                                                           const juce::PluginDescription& description)
{
    juce::String error;
    // The rate and block size passed here only serve creation; the session constructor prepares
    // again with random values.
    auto instance = format.createInstanceFromDescription (description, 48000.0, 512, error);
    // EXPECT_NE records the failure but still returns null, so each caller must check the pointer
    // itself.
    EXPECT_NE (instance, nullptr) << error;
    return instance;
}

// Plain values of the parameters the output bound needs, from the host's normalised values:
// the ranges the plug-in declares for them.
float plainValue (const juce::String& name, float normalised)
{
    // Built once on first call; these are NormalisableRange(start, end, interval, skew). For
    // example, Input Trim at 0.5 gives -12 + 0.5 * 36 = 6 dB. With skew 0.25 the proportion is
    // raised to the fourth power, so Mono Maker at 0.5 gives 20 + 0.0625 * 480 = 50 Hz.
    static const std::map<juce::String, juce::NormalisableRange<float>> ranges {
        { "Input Trim", { -12.0f, 24.0f, 0.1f, 1.0f } }, { "Output Trim", { -60.0f, 10.0f, 0.1f, 1.0f } },
        { "Comp Makeup", { -6.0f, 20.0f, 0.1f, 1.0f } }, { "LF Gain", { -12.0f, 12.0f, 0.1f, 1.0f } },
        { "MF Gain", { -12.0f, 12.0f, 0.1f, 1.0f } },    { "HF Gain", { -12.0f, 12.0f, 0.1f, 1.0f } },
        { "Width", { 0.0f, 200.0f, 1.0f, 1.0f } },       { "Mono Maker", { 20.0f, 500.0f, 0.1f, 0.25f } },
        { "HPF", { 20.0f, 250.0f, 0.1f, 0.25f } },       { "LPF", { 1500.0f, 20000.0f, 0.1f, 0.25f } },
    };

    const auto range = ranges.find (name);
    // Only the ten names listed above may be asked for.
    jassert (range != ranges.end());
    // Host values are clamped to [0, 1] before conversion.
    return range->second.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, normalised));
}

class HostedStressSession
{
public:
    // The initialiser list relies on declaration order: format and description are declared before
    // instance, so both exist when createInstance uses them. The seed makes each session's action
    // sequence repeatable.
    HostedStressSession (std::int64_t seed, const juce::PluginDescription& pluginDescription)
        : random (seed),
          description (pluginDescription),
          instance (createInstance (format, description))
    {
        // On a failed load the constructor returns without preparing; the test checks isLoaded
        // before running.
        if (instance == nullptr)
            return;

        for (auto* parameter : instance->getParameters())
        {
            // byName covers every parameter, including the meter, so toggles and neutral settings
            // can look up any of them by name; settable is the subset that random changes and
            // state comparisons use.
            byName[parameter->getName (100)] = parameter;
            if (parameter->getName (100) != "Comp GR") // the plug-in's meter output
                settable.push_back (parameter);
        }

        // Sized once for two channels; blocks use only the first `channels` channels of these
        // buffers.
        input.setSize (2, 8192);
        output.setSize (2, 8192);
        // The first random layout, rate and announced block are chosen here.
        prepare();
    }

    bool isLoaded() const { return instance != nullptr; }

    void run (int maxSteps, double deadlineMs)
    {
        // step stays a member so journal entries and failure contexts can name it, and getSteps
        // reports how far the loop got.
        for (step = 0; step < maxSteps && juce::Time::getMillisecondCounterHiRes() < deadlineMs; ++step)
        {
            runRandomAction();

            // More than twenty failures ends the session early.
            if (::testing::Test::HasFatalFailure() || failures > 20)
                break;
        }

        // Runs once at the end, even when the deadline cut the loop short.
        checkLatencyWithNeutralSettings();
    }

    int getSteps() const { return step; }

    std::string summary() const
    {
        std::string text = std::to_string (step) + " steps, " + std::to_string (blocks) + " blocks; actions:";
        for (const auto& [name, count] : actionCounts)
            text += " " + name + " " + std::to_string (count);
        return text;
    }

private:
    void runRandomAction()
    {
        // Out of 1000: 70% blocks, 12% parameter changes, 4% bypass, 4% saves, 3% restores, 3%
        // re-prepares, 3% offline switches, 1% latency checks.
        const auto pick = random.nextInt (1000);

        if (pick < 700)
            processRandomBlock();
        else if (pick < 820)
            changeRandomParameters();
        else if (pick < 860)
            toggleBypass();
        else if (pick < 900)
            saveState();
        else if (pick < 930)
            restoreSavedState();
        else if (pick < 960)
            prepare();
        else if (pick < 990)
            switchNonRealtime();
        else
            checkLatencyWithNeutralSettings();
    }

    void count (const char* action)
    {
        // The journal keeps the latest 30 actions and is printed with the first failure.
        ++actionCounts[action];
        journal.push_back ("step " + std::to_string (step) + " " + action);
        if (journal.size() > 30)
            journal.pop_front();
    }

    // valueOf returns the normalised host value; at throws for a name the plug-in lacks.
    float valueOf (const char* name) const { return byName.at (name)->getValue(); }
    bool isOn (const char* name) const { return valueOf (name) >= 0.5f; }

    //==========================================================================
    // A host stops processing, releases, sets the layout and prepares again.
    void prepare()
    {
        count ("prepare");
        // Resources are released before the layout changes, as JUCE's VST3 host needs.
        instance->releaseResources();

        channels = random.nextBool() ? 1 : 2;
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (set);
        layout.outputBuses.add (set);
        // On failure ASSERT_TRUE returns from prepare, so the rate, announced block and gain
        // trackers keep their old values.
        ASSERT_TRUE (instance->setBusesLayout (layout));

        rate = stress::randomSampleRate (random);
        announcedBlock = stress::randomAnnouncedBlockSize (random);
        instance->prepareToPlay (rate, announcedBlock);
        // A new rate invalidates the filter-state and recent-gain tracking, so both are reset
        // through their own calls.
        filterState.reset();
        recentGain.preparedAgain();
    }

    void processRandomBlock()
    {
        count ("block");
        const auto numSamples = stress::randomBlockSize (random, announcedBlock, false);
        const auto kind = stress::randomSignalKind (random);
        stress::fillSignal (input, numSamples, kind, random);
        processChecked (numSamples, stress::describe (kind));
    }

    void processChecked (int numSamples, const std::string& what)
    {
        ++blocks;
        // The plug-in processes in place in `output`, so the input is copied there first.
        for (int channel = 0; channel < channels; ++channel)
            output.copyFrom (channel, 0, input, channel, 0, numSamples);

        // A non-owning view over the first `channels` channels and numSamples samples of `output`.
        juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), channels, numSamples);
        juce::MidiBuffer midi;

        // The gain window is at least 4096 samples or a quarter second: 12000 samples at 48 kHz,
        // but 4096 at 8 kHz, where a quarter second would be only 2000.
        const auto window = std::max<std::int64_t> (4096, static_cast<std::int64_t> (0.25 * rate));
        // Gains are pushed before processBlock because host changes take effect in this block.
        recentGain.push (stageGainsOfThisBlock(), numSamples, window);

        instance->processBlock (block, midi);

        const auto context = "step " + std::to_string (step) + ": " + std::to_string (channels) + " x "
                             + std::to_string (numSamples) + " of " + what + " at " + std::to_string (rate)
                             + " Hz, announced " + std::to_string (announcedBlock);
        const auto bound = outputMargin * std::max (1.0, recentGain.get());

        for (int channel = 0; channel < channels; ++channel)
            for (int i = 0; i < numSamples; ++i)
            {
                const auto sample = block.getSample (channel, i);
                // Only the first offending sample is reported, giving at most one failure per
                // block.
                if (! std::isfinite (sample) || std::abs (sample) > bound)
                    return expect (false, context + ": output " + std::to_string (sample) + " at " + std::to_string (i)
                                              + ", bound " + std::to_string (bound));
            }
    }

    // The same bound as in-process, from the host's parameter values: a parameter change reaches
    // the plug-in with the next block, which is this one.
    stress::StageGains stageGainsOfThisBlock()
    {
        stress::GainSettings s;
        s.inputGainDb = plainValue ("Input Trim", valueOf ("Input Trim"));
        s.outputGainDb = plainValue ("Output Trim", valueOf ("Output Trim"));
        s.compOn = isOn ("Comp On");
        s.compMakeupDb = plainValue ("Comp Makeup", valueOf ("Comp Makeup"));
        s.eqOn = isOn ("EQ On");
        // Only boosts count toward the EQ total: LF +6, MF -3 and HF +2 give 8 dB.
        s.eqBoostDb = std::max (0.0f, plainValue ("LF Gain", valueOf ("LF Gain")))
                      + std::max (0.0f, plainValue ("MF Gain", valueOf ("MF Gain")))
                      + std::max (0.0f, plainValue ("HF Gain", valueOf ("HF Gain")));
        s.widthPercent = plainValue ("Width", valueOf ("Width"));
        // Counted as on once the cutoff is above 20.5 Hz, just above the range's 20 Hz minimum.
        s.monoMakerOn = plainValue ("Mono Maker", valueOf ("Mono Maker")) > 20.5f;
        // The host value is read as one of three evenly spaced choices: 0, 0.5 and 1 map to 0, 1
        // and 2.
        s.bloomMode = static_cast<int> (std::lround (2.0f * valueOf ("Bloom")));
        s.bloomSatin = isOn ("Bloom Engine");
        s.compPreEq = isOn ("Comp Pre-EQ");

        auto gains = stress::stageGains (s);
        // The trim stage's gain is replaced by filterState's bound for the current HPF and LPF
        // cutoffs at this rate.
        gains.trim = filterState.trimGain (
            gains.trim, stress::FilterStateBound::highPassCutoff (plainValue ("HPF", valueOf ("HPF")), rate),
            stress::FilterStateBound::lowPassCutoff (plainValue ("LPF", valueOf ("LPF")), rate), rate);
        return gains;
    }

    //==========================================================================
    void setRandomly (juce::AudioProcessorParameter& parameter)
    {
        // Each of 0, 1 and the default gets a tenth of the picks; the other 70% are uniform in [0,
        // 1).
        const auto pick = random.nextInt (10);
        parameter.setValueNotifyingHost (pick == 0   ? 0.0f
                                         : pick == 1 ? 1.0f
                                         : pick == 2 ? parameter.getDefaultValue()
                                                     : random.nextFloat());
    }

    void changeRandomParameters()
    {
        count ("parameters");

        // One time in five every settable parameter changes; otherwise one to four random picks
        // are made, and the same parameter may be picked twice.
        if (random.nextInt (5) == 0)
            for (auto* parameter : settable)
                setRandomly (*parameter);
        else
            for (int changes = 1 + random.nextInt (4); changes > 0; --changes)
                setRandomly (*settable[static_cast<size_t> (random.nextInt (static_cast<int> (settable.size())))]);
    }

    void toggleBypass()
    {
        count ("bypass");
        // Flips by the host value, using the same 0.5 threshold as isOn.
        byName.at ("Bypass")->setValueNotifyingHost (isOn ("Bypass") ? 0.0f : 1.0f);
    }

    void switchNonRealtime()
    {
        count ("nonRealtime");
        instance->setNonRealtime (! instance->isNonRealtime());
    }

    //==========================================================================
    struct Snapshot
    {
        juce::MemoryBlock state;
        std::vector<juce::String> texts; // in `settable` order
    };

    std::vector<juce::String> parameterTexts (juce::AudioPluginInstance& plugin) const
    {
        std::vector<juce::String> texts;
        for (auto* parameter : settable)
        {
            // Looks the parameter up by index in the other instance, so both instances must list
            // their parameters in the same order.
            auto* same = plugin.getParameters()[parameter->getParameterIndex()];
            // Name and display text are compared, so values that read the same after the plug-in's
            // formatting count as equal.
            texts.push_back (same->getName (100) + " " + same->getText (same->getValue(), 100));
        }
        return texts;
    }

    void expectTexts (const std::vector<juce::String>& restored, const Snapshot& snapshot, const std::string& context)
    {
        // Both vectors come from `settable`, so they have the same length and order.
        for (size_t i = 0; i < restored.size(); ++i)
            expect (restored[i] == snapshot.texts[i],
                    context + ": " + restored[i].toStdString() + ", saved " + snapshot.texts[i].toStdString());
    }

    void saveState()
    {
        count ("save");

        // Host-side changes reach the plug-in with the next process call; an empty block
        // delivers them, as a host's parameter flush does.
        processChecked (0, "parameter flush");

        Snapshot snapshot;
        // The state is read right after the flush, so it includes this block's parameter changes.
        instance->getStateInformation (snapshot.state);
        snapshot.texts = parameterTexts (*instance);

        // The fresh instance is never prepared; only its parameter values are compared.
        auto fresh = createInstance (format, description);
        // On failure ASSERT_NE returns from saveState, so the snapshot is not kept.
        ASSERT_NE (fresh, nullptr);
        fresh->setStateInformation (snapshot.state.getData(), static_cast<int> (snapshot.state.getSize()));
        expectTexts (parameterTexts (*fresh), snapshot,
                     "step " + std::to_string (step) + ": state in a fresh instance");

        // At most six snapshots are kept; a random one is dropped to make room, so both old and
        // recent states stay eligible.
        if (saved.size() >= 6)
            saved.erase (saved.begin() + random.nextInt (static_cast<int> (saved.size())));
        saved.push_back (std::move (snapshot));
    }

    void restoreSavedState()
    {
        // A restore with nothing saved turns into a save and is counted as one.
        if (saved.empty())
            return saveState();

        count ("restore");
        const auto& snapshot = saved[static_cast<size_t> (random.nextInt (static_cast<int> (saved.size())))];
        // The snapshot is restored into the running, prepared instance and its texts are checked
        // straight away.
        instance->setStateInformation (snapshot.state.getData(), static_cast<int> (snapshot.state.getSize()));
        expectTexts (parameterTexts (*instance), snapshot, "step " + std::to_string (step) + ": restored state");
    }

    //==========================================================================
    // Neutral colour and dynamics at any oversampling, phase and look-ahead; once the latency has
    // reached the host, an impulse comes out exactly that many samples later.
    void checkLatencyWithNeutralSettings()
    {
        count ("latencyCheck");

        // Every settable parameter goes back to its default before the four choices below vary the
        // latency-affecting settings.
        for (auto* parameter : settable)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());

        auto choose = [this] (const char* name, int numChoices)
        {
            // Choice k of n maps to k / (n - 1); for Oversampling with 4 choices that is 0, 1/3,
            // 2/3 or 1.
            byName.at (name)->setValueNotifyingHost (static_cast<float> (random.nextInt (numChoices))
                                                     / static_cast<float> (numChoices - 1));
        };
        choose ("Oversampling", 4);
        choose ("Oversampling (Offline)", 5);
        choose ("Oversampling Phase", 2);
        choose ("Look-Ahead", 4);

        // Blocks are at most 1024 samples for both settling and the impulse.
        const auto blockSize = std::min (announcedBlock, 1024);
        // At 48 kHz settling covers 12000 + 4096 = 16096 samples of silence: fifteen blocks of
        // 1024 and one of 736.
        for (auto settle = static_cast<int> (std::ceil (0.25 * rate)) + 4096; settle > 0; settle -= blockSize)
        {
            input.clear();
            processChecked (std::min (blockSize, settle), "silence (settling)");
        }

        // The plug-in announces a latency change to the host, which takes it on its message thread.
        for (int unchanged = 0, attempt = 0; unchanged < 3 && attempt < 100; ++attempt)
        {
            const auto before = instance->getLatencySamples();
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
            unchanged = instance->getLatencySamples() == before ? unchanged + 1 : 0;
        }

        const auto latency = instance->getLatencySamples();
        constexpr int impulseAt = 100;
        // Room for the impulse position, the latency and 256 samples after them: with latency 64,
        // length is 420 and the peak should fall at 164.
        const auto length = impulseAt + latency + 256;
        std::vector<std::vector<float>> response (static_cast<size_t> (channels),
                                                  std::vector<float> (static_cast<size_t> (length)));

        for (int start = 0; start < length; start += blockSize)
        {
            const auto n = std::min (blockSize, length - start);
            input.clear();
            // The impulse goes only into the block that contains sample 100, at its offset within
            // that block.
            if (impulseAt >= start && impulseAt < start + n)
                for (int channel = 0; channel < channels; ++channel)
                    input.setSample (channel, impulseAt - start, 1.0f);

            processChecked (n, "impulse");
            for (int channel = 0; channel < channels; ++channel)
                std::copy (output.getReadPointer (channel), output.getReadPointer (channel) + n,
                           response[static_cast<size_t> (channel)].begin() + start);
        }

        const auto context = "step " + std::to_string (step) + ": neutral at " + std::to_string (rate) + " Hz with "
                             + byName.at ("Oversampling")->getCurrentValueAsText().toStdString() + ", "
                             + byName.at ("Oversampling Phase")->getCurrentValueAsText().toStdString() + ", look-ahead "
                             + byName.at ("Look-Ahead")->getCurrentValueAsText().toStdString()
                             + (instance->isNonRealtime() ? ", offline" : "");

        for (const auto& channel : response)
        {
            // The peak must fall exactly at impulseAt + latency; the message reports the measured
            // delay next to the latency the host sees.
            expect (testsignals::peakIndex (channel) == impulseAt + latency,
                    context + ": impulse at " + std::to_string (testsignals::peakIndex (channel) - impulseAt)
                        + ", latency the host sees " + std::to_string (latency));
            // A peak below 0.5 means the impulse was lost rather than delayed.
            expect (testsignals::peak (channel) > 0.5, context + ": impulse lost");
        }
    }

    void expect (bool condition, const std::string& message)
    {
        if (condition)
            return;

        // Only the first failure carries the journal; failures 2 to 20 are reported bare, and
        // later ones are only counted.
        if (++failures == 1)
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

    juce::Random random;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::map<juce::String, juce::AudioProcessorParameter*> byName;
    std::vector<juce::AudioProcessorParameter*> settable;
    std::vector<Snapshot> saved;

    juce::AudioBuffer<float> input, output;
    double rate = 48000.0;
    int announcedBlock = 512;
    int channels = 2;

    // Tracks the stage gains of recent blocks; processChecked reads its bound.
    stress::RecentGainBound recentGain;
    stress::FilterStateBound filterState;

    int step = 0;
    int failures = 0;
    // Counts every processed block, including flushes, settling and impulse blocks.
    std::int64_t blocks = 0;
    std::map<std::string, int> actionCounts;
    std::deque<std::string> journal;
};
} // namespace

// Each session is seeded with the run's seed plus its index, so a failing session can be replayed
// from the printed settings.
TEST (HostedStress, RandomHostSessionsThroughTheVst3)
{
    const auto settings = stress::RunSettings::fromEnvironment();
    std::cout << "[ stress   ] " << settings.describe() << std::endl;
    SCOPED_TRACE (settings.describe());

    const auto description = findVst3();
    ASSERT_TRUE (description.name.isNotEmpty()) << "no plug-in in " << MIROVEL_VST3_BUNDLE;

    // One deadline covers all sessions; each run also stops its loop at it.
    const auto deadline = juce::Time::getMillisecondCounterHiRes()
                          + 1000.0 * settings.secondsBudget (baseSecondsBudget);
    const auto totalSteps = settings.steps (baseSteps);

    for (int session = 0, stepsDone = 0; stepsDone < totalSteps && juce::Time::getMillisecondCounterHiRes() < deadline;
         ++session)
    {
        SCOPED_TRACE ("session " + std::to_string (session));
        HostedStressSession stressSession (settings.seed + session, description);
        ASSERT_TRUE (stressSession.isLoaded());
        stressSession.run (std::min (stepsPerSession, totalSteps - stepsDone), deadline);
        // Adds at least one step, so a session that ran none still uses up budget.
        stepsDone += std::max (1, stressSession.getSteps());
        std::cout << "[ stress   ] session " << session << ": " << stressSession.summary() << std::endl;

        // The first session with a failure ends the run, so the failing session's summary is the
        // last one printed.
        if (::testing::Test::HasFailure())
            break;
    }
}
