/*
 * Gives tests a minimal LV2 host. Lv2Bundle loads one bundle into a private lilv world and answers
 * RDF queries on it. UridTable maps URIs to integers for both the host and the plug-in.
 * Lv2Instance drives one plug-in instance, one block at a time: setProperty queues patch:Set
 * requests; run copies input into fixed port buffers; writeControlInput forges the queue into the
 * control sequence; the notify buffer is reset to an empty chunk; the instance runs; audio is
 * copied out; and readNotify decodes what the plug-in sent. An Lv2Instance keeps references to its
 * Lv2Bundle and UridTable, so both must outlive it.
 */
#include "Lv2Host.h"

#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace
{
// Each atom port buffer holds 64 KiB, stored as 8192 uint64_t words so the sequence header starts
// 8-byte aligned.
constexpr std::size_t atomBufferBytes = 64 * 1024;

// The serialised "file://" URI of a folder, with the trailing slash lilv expects of a bundle.
std::string folderUri (const std::string& path)
{
    std::string uri = "file://";
    for (const char c : path)
    {
        if (c == ' ')
            uri += "%20";
        else
            uri += c;
    }
    return uri.back() == '/' ? uri : uri + "/";
}
} // namespace

UridTable::UridTable()
{
    // The C callback structs carry this object as their handle, and capture-free lambdas cast it
    // back. That is why copying is deleted: a copy would still call into the original.
    mapData.handle = this;
    mapData.map = [] (LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<UridTable*> (handle)->map (uri); };
    unmapData.handle = this;
    unmapData.unmap = [] (LV2_URID_Unmap_Handle handle, LV2_URID urid)
    { return static_cast<UridTable*> (handle)->unmap (urid); };
}

LV2_URID UridTable::map (const char* uri)
{
    // Linear search, then append. URIDs are 1-based indices, so 0, which LV2 reserves as no URID,
    // is never handed out. For example, mapping A, then B, then A again returns 1, 2, 1.
    for (std::size_t i = 0; i < uris.size(); ++i)
        if (uris[i] == uri)
            return static_cast<LV2_URID> (i + 1);

    uris.emplace_back (uri);
    return static_cast<LV2_URID> (uris.size());
}

const char* UridTable::unmap (LV2_URID urid) const
{
    // Zero or any value past the end of the table returns nullptr; urid 2 reads uris[1].
    return urid >= 1 && urid <= uris.size() ? uris[urid - 1].c_str() : nullptr;
}

// If the bundle lacks the plug-in URI, plugin stays null; callers check it before instantiating.
Lv2Bundle::Lv2Bundle() : world (lilv_world_new())
{
    // JUCE names the bundle folder after the binary it holds: MIROVEL_LV2_BUNDLE is the folder.
    const auto bundle = uri (folderUri (MIROVEL_LV2_BUNDLE));
    lilv_world_load_bundle (world, bundle.get());

    const auto pluginUri = uri (MIROVEL_LV2_URI);
    // The plug-in pointer is owned by the world and freed with it. It is null when the URI is not
    // in the loaded bundle.
    plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world), pluginUri.get());

    // The plug-in's own description (dsp.ttl) is read on first use; queries on the world need it now.
    if (plugin != nullptr)
        lilv_world_load_resource (world, lilv_plugin_get_uri (plugin));
}

Lv2Bundle::~Lv2Bundle()
{
    // Freeing the world also frees plugin, so every Lv2Instance built on this bundle must be
    // destroyed first.
    lilv_world_free (world);
}

OwnedNode Lv2Bundle::uri (const std::string& text) const
{
    // The caller owns the new node; OwnedNode frees it through lilv_node_free.
    return OwnedNode (lilv_new_uri (world, text.c_str()));
}

std::vector<std::string> Lv2Bundle::objects (const std::string& subject, const std::string& predicate) const
{
    std::vector<std::string> result;
    const auto subjectNode = uri (subject);
    const auto predicateNode = uri (predicate);
    // A null object matches any object. URIs come back as their full text and literals as their
    // lexical form.
    auto* nodes = lilv_world_find_nodes (world, subjectNode.get(), predicateNode.get(), nullptr);

    LILV_FOREACH (nodes, i, nodes)
    result.emplace_back (lilv_node_as_string (lilv_nodes_get (nodes, i)));

    // The strings were copied out above, so the collection can be freed before returning.
    lilv_nodes_free (nodes);
    return result;
}

std::string Lv2Bundle::object (const std::string& subject, const std::string& predicate) const
{
    const auto found = objects (subject, predicate);
    // No match and several matches both yield an empty string, so a duplicated rdfs:range reads
    // like a missing one.
    return found.size() == 1 ? found.front() : std::string {};
}

std::map<float, std::string> Lv2Bundle::scalePoints (const std::string& subject) const
{
    std::map<float, std::string> points;
    const auto subjectNode = uri (subject);
    const auto scalePoint = uri (LILV_NS_LV2 "scalePoint");
    const auto label = uri (LILV_NS_RDFS "label");
    const auto value = uri (LILV_NS_RDF "value");
    // Each scale point is a node carrying rdf:value and rdfs:label, and both are read separately
    // below.
    auto* nodes = lilv_world_find_nodes (world, subjectNode.get(), scalePoint.get(), nullptr);

    LILV_FOREACH (nodes, i, nodes)
    {
        const auto* point = lilv_nodes_get (nodes, i);
        const OwnedNode pointLabel (lilv_world_get (world, point, label.get(), nullptr));
        const OwnedNode pointValue (lilv_world_get (world, point, value.get(), nullptr));
        // Points lacking either part are skipped. Keying by float means two points with the same
        // value keep the last label read; for example, value 1 labelled "2x" becomes {1.0f, "2x"}.
        if (pointLabel != nullptr && pointValue != nullptr)
            points[lilv_node_as_float (pointValue.get())] = lilv_node_as_string (pointLabel.get());
    }

    lilv_nodes_free (nodes);
    return points;
}

std::vector<std::string> Lv2Bundle::presetLabels() const
{
    std::vector<std::string> labels;
    const auto presetClass = uri ("http://lv2plug.in/ns/ext/presets#Preset");
    const auto label = uri (LILV_NS_RDFS "label");
    // Needs a non-null plugin. The result is the pset:Preset resources that lilv relates to this
    // plug-in.
    auto* presets = lilv_plugin_get_related (plugin, presetClass.get());

    LILV_FOREACH (nodes, i, presets)
    {
        const auto* preset = lilv_nodes_get (presets, i);
        // A preset's own data may not have been read yet, so its resource is loaded before its
        // label is queried.
        lilv_world_load_resource (world, preset);
        const OwnedNode presetLabel (lilv_world_get (world, preset, label.get(), nullptr));
        // A missing label becomes an empty string, keeping one entry per preset.
        labels.emplace_back (presetLabel != nullptr ? lilv_node_as_string (presetLabel.get()) : "");
    }

    lilv_nodes_free (presets);
    return labels;
}

// Port buffers are sized here and never resized afterwards, because the plug-in keeps the raw
// pointers handed to connect. A missing plug-in or a failed instantiation returns early with
// instance null, which isValid reports and the destructor skips.
Lv2Instance::Lv2Instance (const Lv2Bundle& bundleIn, UridTable& uridsIn)
    : bundle (bundleIn),
      urids (uridsIn),
      propertyPrefix (std::string (MIROVEL_LV2_URI) + ":")
{
    for (int channel = 0; channel < 2; ++channel)
    {
        // run copies at most maxBlock (512) samples per channel, so numSamples must not exceed it.
        audioIn[channel].assign (maxBlock, 0.0f);
        audioOut[channel].assign (maxBlock, 0.0f);
    }

    controlBuffer.assign (atomBufferBytes / sizeof (std::uint64_t), 0);
    notifyBuffer.assign (atomBufferBytes / sizeof (std::uint64_t), 0);
    // Initialising the forge maps the atom type URIDs through the shared table. This fills
    // forge.Object, forge.Float and the other fields that readNotify compares against.
    lv2_atom_forge_init (&forge, urids.mapFeature());

    // The option array ends with an all-zero entry. Its one real option points at maxBlockOption,
    // a member, so the pointer stays valid for the instance's whole life.
    options = {
        { LV2_OPTIONS_INSTANCE, 0, urids.map (LV2_BUF_SIZE__maxBlockLength), sizeof (std::int32_t),
          urids.map (LV2_ATOM__Int), &maxBlockOption },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };

    // boundedBlockLength carries no data; listing it promises that blocks never exceed the
    // maxBlockLength option.
    featureStorage = { { LV2_URID__map, urids.mapFeature() },
                       { LV2_URID__unmap, urids.unmapFeature() },
                       { LV2_OPTIONS__options, options.data() },
                       { LV2_BUF_SIZE__boundedBlockLength, nullptr } };

    // features points into featureStorage, so featureStorage must not change size after this loop.
    // The trailing nullptr is the terminator lilv expects.
    for (auto& feature : featureStorage)
        features.push_back (&feature);
    features.push_back (nullptr);

    if (bundle.plugin == nullptr)
        return;

    instance = lilv_plugin_instantiate (bundle.plugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    // Each symbol must exist on the plug-in; otherwise connect throws std::runtime_error out of
    // the constructor.
    connect ("audio_in_1", audioIn[0].data());
    connect ("audio_in_2", audioIn[1].data());
    connect ("audio_out_1", audioOut[0].data());
    connect ("audio_out_2", audioOut[1].data());
    connect ("in", controlBuffer.data());
    connect ("out", notifyBuffer.data());
    // The plug-in writes latency during run, so latency() is only meaningful after a block.
    connect ("latency", &latencyValue);
    connect ("freeWheeling", &freeWheeling);
    // enabledValue starts at 1, so the plug-in processes until setEnabled(false) is called.
    connect ("enabled", &enabledValue);

    lilv_instance_activate (instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance == nullptr)
        return;

    // Deactivate must come before free, and both run only for an instance that was created.
    lilv_instance_deactivate (instance);
    lilv_instance_free (instance);
}

void Lv2Instance::connect (const char* symbol, void* data)
{
    const auto symbolNode = OwnedNode (lilv_new_string (bundle.world, symbol));
    // The symbol node is freed on return; the port pointer belongs to the plug-in.
    const auto* port = lilv_plugin_get_port_by_symbol (bundle.plugin, symbolNode.get());

    if (port == nullptr)
        throw std::runtime_error (std::string ("no port ") + symbol);

    lilv_instance_connect_port (instance, lilv_port_get_index (bundle.plugin, port), data);
}

void Lv2Instance::setProperty (const std::string& id, float value, AtomKind kind)
{
    // The id becomes the URI "<plug-in URI>:id", so "bypass" gives "<plug-in URI>:bypass".
    // Requests are only queued here; they go out in call order with the next run.
    pending.push_back ({ urids.map ((propertyPrefix + id).c_str()), value, kind });
}

void Lv2Instance::setEnabled (bool enabled)
{
    enabledValue = enabled ? 1.0f : 0.0f;
}

void Lv2Instance::writeControlInput()
{
    // The buffer is rewritten from offset 0 each block, so each message is sent only once. With
    // nothing pending, the plug-in still receives a valid empty sequence.
    lv2_atom_forge_set_buffer (&forge, reinterpret_cast<std::uint8_t*> (controlBuffer.data()), atomBufferBytes);
    LV2_Atom_Forge_Frame sequenceFrame;
    // Unit 0 means event times are counted in audio frames.
    lv2_atom_forge_sequence_head (&forge, &sequenceFrame, 0);

    for (const auto& set : pending)
    {
        // Every message is stamped at frame 0, the start of the block.
        lv2_atom_forge_frame_time (&forge, 0);
        LV2_Atom_Forge_Frame objectFrame;
        lv2_atom_forge_object (&forge, &objectFrame, 0, urids.map (LV2_PATCH__Set));
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__property));
        lv2_atom_forge_urid (&forge, set.property);
        lv2_atom_forge_key (&forge, urids.map (LV2_PATCH__value));

        // Ints are truncated: 12.0f becomes 12, and 2.7f would become 2. Booleans are true above
        // 0.5, so 1.0f is true and 0.0f is false.
        if (set.kind == AtomKind::intValue)
            lv2_atom_forge_int (&forge, static_cast<std::int32_t> (set.value));
        else if (set.kind == AtomKind::boolValue)
            lv2_atom_forge_bool (&forge, set.value > 0.5f);
        else
            lv2_atom_forge_float (&forge, set.value);

        lv2_atom_forge_pop (&forge, &objectFrame);
    }

    // Closing the sequence frame writes its final size into the header the plug-in reads.
    lv2_atom_forge_pop (&forge, &sequenceFrame);
    pending.clear();
}

// Every patch:Set on the notify port, by property id; a later message for the same property wins.
std::map<std::string, float> Lv2Instance::readNotify() const
{
    std::map<std::string, float> values;
    // By now the plug-in has overwritten the chunk header set in run with the sequence it
    // produced.
    const auto* sequence = reinterpret_cast<const LV2_Atom_Sequence*> (notifyBuffer.data());

    LV2_ATOM_SEQUENCE_FOREACH (sequence, event)
    {
        if (event->body.type != forge.Object)
            continue;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);
        // Only patch:Set objects are read; other object types are skipped.
        if (object->body.otype != urids.map (LV2_PATCH__Set))
            continue;

        const LV2_Atom* property = nullptr;
        const LV2_Atom* value = nullptr;
        // The key and pointer pairs end with 0. A key the object lacks leaves its pointer null.
        lv2_atom_object_get (object, urids.map (LV2_PATCH__property), &property, urids.map (LV2_PATCH__value), &value,
                             0);

        if (property == nullptr || value == nullptr || property->type != forge.URID)
            continue;

        const std::string uri = urids.unmap (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
        // rfind at position 0 is a starts-with test: "<plug-in URI>:bypass" becomes "bypass",
        // while URIs outside that prefix are kept whole.
        const auto id = uri.rfind (propertyPrefix, 0) == 0 ? uri.substr (propertyPrefix.size()) : uri;

        // Float, Double, Int and Bool values all become float. A Bool gives 0 or 1, since its body
        // is an int32 like an Int's. Any other value type is dropped.
        if (value->type == forge.Float)
            values[id] = reinterpret_cast<const LV2_Atom_Float*> (value)->body;
        else if (value->type == forge.Double)
            values[id] = static_cast<float> (reinterpret_cast<const LV2_Atom_Double*> (value)->body);
        else if (value->type == forge.Int || value->type == forge.Bool)
            values[id] = static_cast<float> (reinterpret_cast<const LV2_Atom_Int*> (value)->body);
    }

    return values;
}

std::map<std::string, float> Lv2Instance::run (const std::vector<std::vector<float>>& input,
                                               std::vector<std::vector<float>>& output, int offset, int numSamples)
{
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        // Channel indices past the last input vector reuse that vector, so a single vector feeds
        // both inputs. input must hold at least one vector with offset + numSamples samples.
        const auto& source = input[std::min (channel, input.size() - 1)];
        std::copy_n (source.begin() + offset, numSamples, audioIn[channel].begin());
    }

    writeControlInput();

    // An output sequence arrives empty, its size saying how much room it has.
    auto* notify = reinterpret_cast<LV2_Atom_Sequence*> (notifyBuffer.data());
    // The capacity is the buffer minus the 8-byte atom header, 65528 bytes. It is reset each block
    // because the previous run left a sequence here.
    notify->atom.type = urids.map (LV2_ATOM__Chunk);
    notify->atom.size = static_cast<std::uint32_t> (atomBufferBytes - sizeof (LV2_Atom));

    lilv_instance_run (instance, static_cast<std::uint32_t> (numSamples));

    // Only the first two output vectors are written, each grown to offset + numSamples. With
    // offset 1024 and 512 samples, a shorter vector grows to 1536, and any new samples before 1024
    // are zero.
    for (std::size_t channel = 0; channel < output.size() && channel < 2; ++channel)
    {
        if (output[channel].size() < static_cast<std::size_t> (offset + numSamples))
            output[channel].resize (static_cast<std::size_t> (offset + numSamples));
        std::copy_n (audioOut[channel].begin(), numSamples, output[channel].begin() + offset);
    }

    return readNotify();
}

std::map<std::string, float> Lv2Instance::runSilence (int numSamples)
{
    // Both channels are zeros and the output is thrown away. What remains is sending the pending
    // sets and reading the notify port.
    const std::vector<std::vector<float>> silence (2, std::vector<float> (static_cast<std::size_t> (numSamples), 0.0f));
    std::vector<std::vector<float>> output (2);
    return run (silence, output, 0, numSamples);
}

LilvState* Lv2Instance::saveState()
{
    // Returning nullptr for every port leaves port values out of the state, so it holds only what
    // the plug-in saves itself.
    const auto noPortValues = [] (const char*, void*, std::uint32_t*, std::uint32_t*) -> const void*
    { return nullptr; };
    // The four null directories mean no file paths are involved. The caller owns the result and
    // frees it with lilv_state_free.
    return lilv_state_new_from_instance (bundle.plugin, instance, urids.mapFeature(), nullptr, nullptr, nullptr,
                                         nullptr, noPortValues, nullptr, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                                         features.data());
}

void Lv2Instance::restoreState (const LilvState* state)
{
    // Port values are ignored on restore, matching a state saved without them.
    const auto ignorePortValue = [] (const char*, void*, const void*, std::uint32_t, std::uint32_t) {};
    lilv_state_restore (state, instance, ignorePortValue, nullptr, 0, features.data());
}
