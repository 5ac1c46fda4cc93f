#pragma once

// A small LV2 host on Debian's lilv, the library Linux LV2 hosts (jalv, Ardour) are built on: it
// loads the bundle from the build folder, instantiates the plug-in with the features it
// requires, sends patch messages on its control port, reads the patch messages it sends back on
// its notify port, drives the enabled port, and saves and restores its state.

#include <lilv/lilv.h>
#include <lv2/atom/forge.h>
#include <lv2/options/options.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The host's URI table: every URID is an index into it, plus one.
class UridTable
{
public:
    UridTable();
    UridTable (const UridTable&) = delete;
    UridTable& operator= (const UridTable&) = delete;

    LV2_URID map (const char* uri);
    const char* unmap (LV2_URID urid) const;

    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

private:
    std::vector<std::string> uris;
    LV2_URID_Map mapData;
    LV2_URID_Unmap unmapData;
};

struct NodeDeleter
{
    void operator() (LilvNode* node) const { lilv_node_free (node); }
};

using OwnedNode = std::unique_ptr<LilvNode, NodeDeleter>;

// The built bundle in a lilv world of its own, so an installed copy elsewhere cannot stand in.
class Lv2Bundle
{
public:
    Lv2Bundle();
    ~Lv2Bundle();
    Lv2Bundle (const Lv2Bundle&) = delete;
    Lv2Bundle& operator= (const Lv2Bundle&) = delete;

    OwnedNode uri (const std::string& text) const;

    // The objects of `predicate` on `subject`, as URIs or literals in text.
    std::vector<std::string> objects (const std::string& subject, const std::string& predicate) const;
    std::string object (const std::string& subject, const std::string& predicate) const;

    // The scale points of a parameter: plain value and label.
    std::map<float, std::string> scalePoints (const std::string& subject) const;

    // The labels of the presets that apply to the plug-in.
    std::vector<std::string> presetLabels() const;

    LilvWorld* world = nullptr;
    const LilvPlugin* plugin = nullptr;
};

enum class AtomKind
{
    floatValue,
    intValue,
    boolValue
};

// One instance with stereo audio, run in blocks of at most maxBlock samples at sampleRate.
class Lv2Instance
{
public:
    static constexpr int maxBlock = 512;
    static constexpr double sampleRate = 48000.0;

    Lv2Instance (const Lv2Bundle& bundle, UridTable& urids);
    ~Lv2Instance();
    Lv2Instance (const Lv2Instance&) = delete;
    Lv2Instance& operator= (const Lv2Instance&) = delete;

    bool isValid() const { return instance != nullptr; }

    // A patch:Set of the plug-in's property `id` to `value`, sent with the next block.
    void setProperty (const std::string& id, float value, AtomKind kind = AtomKind::floatValue);

    // The host's lv2:enabled port; a disabled plug-in must bypass.
    void setEnabled (bool enabled);

    // Runs one block of `numSamples` from `input` (one vector per channel, read from `offset`)
    // into `output`, and returns the values the plug-in sent on its notify port, by property id.
    std::map<std::string, float> run (const std::vector<std::vector<float>>& input,
                                      std::vector<std::vector<float>>& output, int offset, int numSamples);

    // One silent block.
    std::map<std::string, float> runSilence (int numSamples = maxBlock);

    int latency() const { return static_cast<int> (latencyValue); }

    // The plug-in's state as a host saves it with the session, and a restore of it.
    LilvState* saveState();
    void restoreState (const LilvState* state);

private:
    struct PendingSet
    {
        LV2_URID property;
        float value;
        AtomKind kind;
    };

    void connect (const char* symbol, void* data);
    void writeControlInput();
    std::map<std::string, float> readNotify() const;

    const Lv2Bundle& bundle;
    UridTable& urids;
    const std::string propertyPrefix;

    std::vector<float> audioIn[2], audioOut[2];
    std::vector<std::uint64_t> controlBuffer, notifyBuffer;
    float latencyValue = 0.0f, freeWheeling = 0.0f, enabledValue = 1.0f;
    std::vector<PendingSet> pending;
    LV2_Atom_Forge forge {};

    std::int32_t maxBlockOption = maxBlock;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    ::LilvInstance* instance = nullptr;
};
