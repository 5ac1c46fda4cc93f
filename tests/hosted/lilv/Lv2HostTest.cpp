// The built LV2 bundle as a Linux LV2 host sees it through lilv: its metadata, the parameter
// values it tells the host on its notify port, and its bypass from the "bypass" property and from
// the host's enabled port.

#include <gtest/gtest.h>

#include "Lv2Host.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace
{
// Vocabulary prefixes used to build predicates and expected objects as plain strings.
const std::string patchNs = "http://lv2plug.in/ns/ext/patch#";
const std::string atomNs = "http://lv2plug.in/ns/ext/atom#";
const std::string unitsNs = "http://lv2plug.in/ns/extensions/units#";

// Uses the same "<plug-in URI>:id" scheme as Lv2Instance's propertyPrefix, so ids from the
// metadata match the keys readNotify returns. propertyUri("") is the prefix alone.
std::string propertyUri (const std::string& id)
{
    return std::string (MIROVEL_LV2_URI) + ":" + id;
}

std::vector<float> sine (int numSamples, double amplitude)
{
    // Sample n is amplitude·sin(2π·997·n/48000): a 997 Hz tone at the host's 48 kHz rate.
    std::vector<float> out (static_cast<size_t> (numSamples));
    for (size_t n = 0; n < out.size(); ++n)
        out[n] = static_cast<float> (amplitude
                                     * std::sin (2.0 * std::numbers::pi * 997.0 * static_cast<double> (n) / 48000.0));
    return out;
}

double rms (const std::vector<float>& signal, size_t start, size_t end)
{
    // RMS over [start, end); end must exceed start. An amplitude-0.5 sine gives about 0.354.
    double sum = 0.0;
    for (size_t n = start; n < end; ++n)
        sum += static_cast<double> (signal[n]) * signal[n];
    return std::sqrt (sum / static_cast<double> (end - start));
}

// The fixture declares urids first and bundle second. Instances made inside a test refer to both
// and are destroyed before them.
class Lv2Host : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp skips the test body when the bundle holds no such plug-in.
        ASSERT_NE (bundle.plugin, nullptr) << "no " << MIROVEL_LV2_URI << " in " << MIROVEL_LV2_BUNDLE;
    }

    std::vector<std::string> propertyIds (const char* list) const
    {
        std::vector<std::string> ids;
        // Each object is a property URI; cutting off the prefix's length leaves the id.
        for (const auto& uri : bundle.objects (MIROVEL_LV2_URI, patchNs + list))
            ids.push_back (uri.substr (propertyUri ("").size()));
        // This check is non-fatal, so the caller still runs on an empty list.
        EXPECT_FALSE (ids.empty()) << "nothing under patch:" << list;
        return ids;
    }

    float defaultOf (const std::string& id) const
    {
        // std::stof throws std::invalid_argument when object returns an empty string, that is,
        // when there are no lv2:default values or several.
        return std::stof (bundle.object (propertyUri (id), LILV_NS_LV2 "default"));
    }

    // Runs `input` (both channels) from block `first` up to block `end` of maxBlock samples into
    // `output`; returns the notify messages of each block.
    static std::vector<std::map<std::string, float>> runBlocks (Lv2Instance& plugin, const std::vector<float>& input,
                                                                std::vector<std::vector<float>>& output, int first,
                                                                int end)
    {
        std::vector<std::map<std::string, float>> sent;
        // The same mono signal goes to both channels.
        const std::vector<std::vector<float>> channels (2, input);
        for (int block = first; block < end; ++block)
            sent.push_back (plugin.run (channels, output, block * Lv2Instance::maxBlock, Lv2Instance::maxBlock));
        return sent;
    }

    // Shared by every instance in a test, so a state saved by one instance carries URIDs that the
    // next one maps the same way.
    UridTable urids;
    Lv2Bundle bundle;
};
} // namespace

TEST_F (Lv2Host, MetadataTellsTypesUnitsAndChoices)
{
    struct Row
    {
        const char* id;
        const char* type;
        const char* unit; // empty: none
    };

    const Row rows[] {
        { "inputGain", "Float", "db" },   { "outputGain", "Float", "db" },  { "compThresh", "Float", "db" },
        { "compGrMeter", "Float", "db" }, { "hpfFreq", "Float", "hz" },     { "lpfFreq", "Float", "hz" },
        { "mfFreq", "Float", "hz" },      { "compScHpf", "Float", "hz" },   { "monoMakerHz", "Float", "hz" },
        { "compRelease", "Float", "ms" }, { "bloomAmount", "Float", "pc" }, { "stWidth", "Float", "pc" },
        { "analogChannel", "Int", "" },   { "osRealtime", "Int", "" },      { "compDetect", "Int", "" },
        { "eqOn", "Bool", "" },           { "bypass", "Bool", "" },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        // rdfs:range must be exactly one atom type; object returns an empty string when there are
        // several.
        EXPECT_EQ (bundle.object (propertyUri (row.id), LILV_NS_RDFS "range"), atomNs + row.type);

        const auto units = bundle.objects (propertyUri (row.id), unitsNs + "unit");
        // When a unit is given, exactly that one unit must be listed.
        if (*row.unit == '\0')
            EXPECT_TRUE (units.empty());
        else
            EXPECT_EQ (units, std::vector<std::string> { unitsNs + row.unit });
    }

    // A host's menu sends the plain index of the entry it shows.
    const std::map<float, std::string> oversampling { { 0.0f, "Off" }, { 1.0f, "2x" }, { 2.0f, "4x" }, { 3.0f, "8x" } };
    // Comparing whole maps also fails on any extra or missing entry.
    EXPECT_EQ (bundle.scalePoints (propertyUri ("osRealtime")), oversampling);

    EXPECT_EQ (bundle.presetLabels(), std::vector<std::string> { "Program 1" });
    // The plug-in must declare no author email.
    EXPECT_EQ (lilv_plugin_get_author_email (bundle.plugin), nullptr);
}

TEST_F (Lv2Host, EveryParameterIsReadableAndAllButTheMeterWritable)
{
    const auto readable = propertyIds ("readable");
    auto writable = propertyIds ("writable");

    EXPECT_EQ (readable.size(), 35u);
    // The meter is the one readable property that is not writable. Adding it and sorting both
    // lists makes any other difference, or a duplicate, fail the comparison.
    writable.push_back ("compGrMeter");
    std::sort (writable.begin(), writable.end());
    auto sortedReadable = readable;
    std::sort (sortedReadable.begin(), sortedReadable.end());
    EXPECT_EQ (writable, sortedReadable);
}

TEST_F (Lv2Host, NotifyCarriesEveryTrueValueAfterInstantiation)
{
    Lv2Instance plugin (bundle, urids);
    ASSERT_TRUE (plugin.isValid());

    // The first block after instantiation must report every readable property.
    const auto sent = plugin.runSilence();

    for (const auto& id : propertyIds ("readable"))
    {
        ASSERT_TRUE (sent.contains (id)) << id;
        // Each reported value must equal the lv2:default in the metadata, compared exactly.
        EXPECT_EQ (sent.at (id), defaultOf (id)) << id;
    }

    // Values hosts showed as 0 before.
    const std::tuple<const char*, float> known[] { { "lpfFreq", 20000.0f },  { "stWidth", 100.0f },
                                                   { "mfFreq", 1000.0f },    { "compThresh", 20.0f },
                                                   { "bloomAmount", 30.0f }, { "osRealtime", 1.0f },
                                                   { "eqOn", 1.0f },         { "analogChannel", 1.0f } };
    // Pinned numbers on top of the defaults check, so a default changed consistently in both
    // metadata and plug-in still fails here.
    for (const auto& [id, value] : known)
        EXPECT_EQ (sent.at (id), value) << id;

    // Said once: a quiet plug-in sends nothing more.
    EXPECT_TRUE (plugin.runSilence().empty());
}

TEST_F (Lv2Host, NotifyCarriesEveryTrueValueAfterAStateRestore)
{
    // Values sent the way the metadata types them: switches as booleans, choices as integers.
    const std::tuple<const char*, float, AtomKind> changes[] {
        { "lpfFreq", 5000.0f, AtomKind::floatValue }, { "stWidth", 150.0f, AtomKind::floatValue },
        { "inputGain", -3.5f, AtomKind::floatValue }, { "analogChannel", 12.0f, AtomKind::intValue },
        { "osRealtime", 3.0f, AtomKind::intValue },   { "compOn", 1.0f, AtomKind::boolValue },
        { "bypass", 1.0f, AtomKind::boolValue },
    };

    LilvState* state = nullptr;
    {
        // The source lives in its own scope, so the state must survive the instance that made it.
        Lv2Instance source (bundle, urids);
        ASSERT_TRUE (source.isValid());
        for (const auto& [id, value, kind] : changes)
            source.setProperty (id, value, kind);
        // Queued sets reach the plug-in only with a run, so a block runs before saving.
        source.runSilence();
        state = source.saveState();
    }
    ASSERT_NE (state, nullptr);

    Lv2Instance restored (bundle, urids);
    ASSERT_TRUE (restored.isValid());
    // A block runs before the restore, like a host that starts the plug-in and then loads a
    // session.
    restored.runSilence();
    restored.restoreState (state);
    const auto sent = restored.runSilence();
    // The caller frees the state returned by saveState.
    lilv_state_free (state);

    // Every value, not only those the restore changed.
    for (const auto& id : propertyIds ("readable"))
    {
        auto expected = defaultOf (id);
        // Starts from the default and takes the value from changes when the id appears there.
        for (const auto& [changedId, value, kind] : changes)
            if (id == changedId)
                expected = value;

        ASSERT_TRUE (sent.contains (id)) << id;
        EXPECT_EQ (sent.at (id), expected) << id;
    }
}

TEST_F (Lv2Host, BypassPropertyGivesTheDelayedDrySignal)
{
    Lv2Instance plugin (bundle, urids);
    ASSERT_TRUE (plugin.isValid());
    // Enabled is already the default; it is set explicitly so that only the property bypasses
    // here.
    plugin.setEnabled (true);
    plugin.setProperty ("outputGain", -6.0f); // processed and dry differ
    const auto input = sine (24 * Lv2Instance::maxBlock, 0.5);
    std::vector<std::vector<float>> output (2);

    runBlocks (plugin, input, output, 0, 8);
    // Samples 3072 to 4096 are blocks 6 and 7. A ratio of 0.5 is the −6 dB output gain, since
    // 20·log10(0.5) ≈ −6.02.
    EXPECT_NEAR (rms (output[0], 3072, 4096) / rms (input, 3072, 4096), 0.5, 0.03);

    plugin.setProperty ("bypass", 1.0f, AtomKind::boolValue);
    // Blocks 8 to 15 run with bypass on.
    const auto sent = runBlocks (plugin, input, output, 8, 16);

    // After the 15 ms fade, the output is the input delayed by the latency the host was told.
    const auto latency = static_cast<size_t> (plugin.latency());
    // Starting 1024 samples (about 21 ms at 48 kHz) after the switch at 4096 skips the 720-sample
    // fade. From there the match must be exact, sample by sample.
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t n = 8 * Lv2Instance::maxBlock + 1024; n < 16 * Lv2Instance::maxBlock; ++n)
            ASSERT_EQ (output[channel][n], input[n - latency]) << "channel " << channel << ", sample " << n;

    // The host's write stands: nothing sets the property back.
    for (const auto& block : sent)
        EXPECT_FALSE (block.contains ("bypass"));

    // Bypass is turned off again; block 23 (samples 11776 to 12288) must show the −6 dB gain once
    // more.
    plugin.setProperty ("bypass", 0.0f, AtomKind::boolValue);
    runBlocks (plugin, input, output, 16, 24);
    EXPECT_NEAR (rms (output[0], 23 * 512, 24 * 512) / rms (input, 23 * 512, 24 * 512), 0.5, 0.03);
}

TEST_F (Lv2Host, EnabledPortBypassesWithTheSameCrossFade)
{
    Lv2Instance plugin (bundle, urids);
    ASSERT_TRUE (plugin.isValid());
    plugin.setProperty ("outputGain", -6.0f);
    const auto input = sine (24 * Lv2Instance::maxBlock, 0.5);
    std::vector<std::vector<float>> output (2);

    runBlocks (plugin, input, output, 0, 8);
    // The switch lands at sample 4096, the start of block 8.
    plugin.setEnabled (false);
    auto sent = runBlocks (plugin, input, output, 8, 16);

    const auto latency = static_cast<size_t> (plugin.latency());
    for (size_t channel = 0; channel < 2; ++channel)
        for (size_t n = 8 * Lv2Instance::maxBlock + 1024; n < 16 * Lv2Instance::maxBlock; ++n)
            ASSERT_EQ (output[channel][n], input[n - latency]) << "channel " << channel << ", sample " << n;

    // The fade starts from the processed signal: no jump at the switch.
    const auto switchAt = 8 * Lv2Instance::maxBlock;
    // Processed output peaks near 0.25 and moves by at most about 0.033 per sample at 997 Hz. A
    // tolerance of 0.05 allows that slope but catches a jump toward the 0.5 dry signal.
    EXPECT_NEAR (output[0][switchAt], output[0][switchAt - 1], 0.05f);

    plugin.setEnabled (true);
    const auto resumed = runBlocks (plugin, input, output, 16, 24);
    // Both phases are collected so that neither may report bypass.
    sent.insert (sent.end(), resumed.begin(), resumed.end());
    EXPECT_NEAR (rms (output[0], 23 * 512, 24 * 512) / rms (input, 23 * 512, 24 * 512), 0.5, 0.03);

    // The port leaves the saved "bypass" property alone.
    for (const auto& block : sent)
        EXPECT_FALSE (block.contains ("bypass"));
}

TEST_F (Lv2Host, TheGainReductionMeterReachesTheHost)
{
    Lv2Instance plugin (bundle, urids);
    ASSERT_TRUE (plugin.isValid());
    plugin.setProperty ("compOn", 1.0f, AtomKind::boolValue);
    // A threshold of −50 dB with an amplitude-0.8 sine (peak about −1.9 dBFS) over 40 blocks,
    // 20480 samples, has to drive the meter above 6.
    plugin.setProperty ("compThresh", -50.0f);
    const auto input = sine (40 * Lv2Instance::maxBlock, 0.8);
    std::vector<std::vector<float>> output (2);

    // Starts below any valid reading, so receiving no meter message at all fails the test.
    float lastMeter = -1.0f;
    for (const auto& block : runBlocks (plugin, input, output, 0, 40))
        if (block.contains ("compGrMeter"))
            lastMeter = block.at ("compGrMeter");

    EXPECT_GT (lastMeter, 6.0f);
}

TEST_F (Lv2Host, ChoicesSentAsIntegersTakeEffect)
{
    Lv2Instance plugin (bundle, urids);
    ASSERT_TRUE (plugin.isValid());
    // Latency is written during a run, so a block runs before reading it. At the default
    // osRealtime of 1, the "2x" scale point applies.
    plugin.runSilence();
    const auto at2x = plugin.latency();

    // Sent as an integer, as hosts send choices; the next block applies it and reports the new
    // latency.
    plugin.setProperty ("osRealtime", 0.0f, AtomKind::intValue); // oversampling off: no latency
    plugin.runSilence();
    EXPECT_GT (at2x, 0);
    EXPECT_EQ (plugin.latency(), 0);
}
