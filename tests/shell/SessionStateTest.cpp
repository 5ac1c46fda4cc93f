/*
 * Exercises saving and restoring session state. It covers round trips through getStateInformation
 * and setStateInformation, and a table of hand-built blobs that must each be rejected with exactly
 * one log line and no change. It also covers a table of limit-sized blobs that must be accepted.
 * walkStateBlob is checked against JUCE's ValueTree::readFromStream: whenever the walk accepts,
 * including on randomly mutated states, the reader must stop at the walk's bytesConsumed. The
 * fixture moves every parameter and setting away from its default and captures the log, so
 * Snapshot comparisons show whether a restore touched anything. Blobs are written with
 * StateBlobBuilder's chained name, count and byte calls.
 */
#include <gtest/gtest.h>

#include "shell/MirovelChannelProcessor.h"
#include "shell/ParameterIds.h"
#include "shell/SessionState.h"
#include "shell/StateBlobValidator.h"
#include "support/StateBlobBuilder.h"

#include <functional>
#include <limits>
#include <random>
#include <string_view>

namespace
{
// Installs itself as JUCE's current logger while alive and uninstalls itself on destruction,
// collecting each message so tests can count them.
class CapturingLogger : public juce::Logger
{
public:
    CapturingLogger() { juce::Logger::setCurrentLogger (this); }
    ~CapturingLogger() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};

// A tree root property that stands for the preset name; it must survive a round trip and stay
// unchanged when a blob is rejected.
const juce::Identifier presetNameKey ("talvoPresetName");

// Every parameter away from its default, on its own grid.
void setAllParametersAwayFromDefault (MirovelChannelProcessor& processor)
{
    // Non-ranged parameters and the meter are skipped, since the meter is not part of the saved
    // tree.
    for (auto* parameter : processor.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        if (ranged == nullptr || ranged->getParameterID() == ParamIds::compGrMeter)
            continue;

        // The target lies on the other side of the midpoint from the default. Converting to plain
        // and back then snaps it to the parameter's grid: a bool with default 0 goes 0.83 to true
        // and is stored as 1. Snapped values are ones a restore writes back exactly, so the
        // comparisons can use ==.
        const auto target = ranged->getDefaultValue() < 0.5f ? 0.83f : 0.17f;
        ranged->setValueNotifyingHost (ranged->convertTo0to1 (ranged->convertFrom0to1 (target)));
    }
}

// Normalised values of every host parameter, meter included, in host order.
std::vector<float> parameterValues (MirovelChannelProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Starts from an empty block so the block holds the state alone.
juce::MemoryBlock saveState (MirovelChannelProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

// Everything a restore may change: parameter values, the two editor settings and the preset-name
// property.
struct Snapshot
{
    std::vector<float> values;
    bool compactView;
    int uiScalePct;
    juce::var presetName;

    explicit Snapshot (MirovelChannelProcessor& processor)
        : values (parameterValues (processor)),
          compactView (processor.compactView.load()),
          uiScalePct (processor.uiScalePct.load()),
          presetName (processor.apvts.state.getProperty (presetNameKey))
    {
    }

    bool operator== (const Snapshot& other) const
    {
        return values == other.values && compactView == other.compactView && uiScalePct == other.uiScalePct
               && presetName == other.presetName;
    }
};

// SetUp runs before each test, so each test starts from the same non-default state.
class SessionStateTest : public ::testing::Test
{
protected:
    // A processor that is visibly not in its default state, so "nothing changed" means something.
    void SetUp() override
    {
        setAllParametersAwayFromDefault (processor);
        processor.compactView = true;
        processor.uiScalePct = 175;
        processor.apvts.state.setProperty (presetNameKey, "Vocal Silk", nullptr);
    }

    // Declared before the logger, so the logger is built after the processor and is gone before
    // the processor is destroyed.
    MirovelChannelProcessor processor;
    CapturingLogger logger;
};

// A root-only header with `numProperties` properties following.
StateBlobBuilder rootWithProperties (int numProperties)
{
    StateBlobBuilder blob;
    blob.name ("PARAMS").count (numProperties);
    return blob;
}

// Each level writes a node with no properties and one child, and an empty node ends the chain.
// Root, depth - 2 inner nodes and the leaf make depth levels, so 64 gives exactly 64 levels.
StateBlobBuilder chainOfDepth (int depth)
{
    StateBlobBuilder blob;
    blob.name ("PARAMS").count (0).count (1);
    for (int level = 2; level < depth; ++level)
        blob.name ("N").count (0).count (1);
    blob.emptyNode ("N");
    return blob;
}

// The root plus numChildren empty children makes numChildren + 1 nodes. 4095 is therefore the
// accepted 4096-node limit, and 4096 gives the rejected 4097 nodes.
StateBlobBuilder rootWithChildren (int numChildren)
{
    StateBlobBuilder blob;
    blob.name ("PARAMS").count (0).count (numChildren);
    for (int i = 0; i < numChildren; ++i)
        blob.emptyNode ("PARAM");
    return blob;
}

// Distinct names p0, p1 and so on, so no property replaces another.
std::string propertyName (int index)
{
    std::string name ("p");
    name += std::to_string (index);
    return name;
}

// Each property gets a zero-size value; the final count is the root's child count.
StateBlobBuilder rootWithManyProperties (int numProperties)
{
    auto blob = rootWithProperties (numProperties);
    for (int i = 0; i < numProperties; ++i)
        blob.name (propertyName (i)).count (0);
    return blob.count (0);
}

// A single property "a" whose value is an array holding one array, depth times over, with an empty
// value innermost. Eight levels are accepted and nine are rejected.
StateBlobBuilder nestedArrays (int depth)
{
    auto blob = rootWithProperties (1);
    blob.name ("a");
    for (int level = 0; level < depth; ++level)
        blob.count (3).byte (7).count (1); // size, array marker, one element
    blob.count (0);                        // the innermost element: an empty value
    return blob.count (0);
}

// A blob that setStateInformation must turn away.
struct RejectedCase
{
    const char* name;
    // Builds the blob on each call, so every run gets fresh bytes.
    std::function<StateBlobBuilder()> make;
    int sizeOverride = 0; // passed instead of the blob's own size when non-zero
};

// Several rows sit one step past an accepted limit: depth 65 against 64, 4097 nodes against 4096,
// and one byte over 1 MiB against exactly 1 MiB.
const RejectedCase rejectedCases[] {
    { "empty", [] { return StateBlobBuilder(); } },
    { "one byte over 1 MiB", [] { return rootWithProperties (0).count (0).padTo (1048577); } },
    { "negative size", [] { return rootWithProperties (0).count (0); }, -1 },
    { "depth 65", [] { return chainOfDepth (65); } },
    { "4097 nodes", [] { return rootWithChildren (4096); } },
    { "property count 4097", [] { return rootWithProperties (4097); } },
    { "child count 4097", [] { return rootWithProperties (0).count (4097); } },
    { "property count -1", [] { return rootWithProperties (-1); } },
    { "child count -1", [] { return rootWithProperties (0).count (-1); } },
    { "child count INT_MIN", [] { return rootWithProperties (0).count (std::numeric_limits<std::int32_t>::min()); } },
    { "magnitude with five bytes", []
      {
    auto b = rootWithProperties (0);
    return b.byte (5).byte (1).byte (0).byte (0).byte (0).byte (0);
     } },
    { "truncated count", []
      {
    auto b = rootWithProperties (0);
    // A count announcing two bytes with only one following, so the data ends inside the count.
    return b.byte (2).byte (1);
     } },
    { "nested-array bomb", [] { return nestedArrays (64); } },
    { "arrays nested 9 deep", [] { return nestedArrays (9); } },
    { "array count 2^31", []
      {
    auto b = rootWithProperties (1);
    // An element count of 2^31, one past the largest 32-bit signed value.
    return b.name ("a").count (2).byte (7).count (std::int64_t { 1 } << 31).count (0);
     } },
    { "array count beyond the data", []
      {
    auto b = rootWithProperties (1);
    // A million elements claimed with no element data behind them.
    return b.name ("a").count (2).byte (7).count (1000000).count (0);
     } },
    { "2 GiB binary", []
      {
    auto b = rootWithProperties (1);
    // A binary value whose declared size is the largest 32-bit signed value, far beyond the data.
    return b.name ("b").count (std::numeric_limits<std::int32_t>::max()).byte (8).count (0);
     } },
    { "string longer than the data", []
      {
    auto b = rootWithProperties (1);
    // The value claims 100 bytes, but only a few follow.
    return b.name ("s").count (100).byte (5).name ("short").count (0);
     } },
    { "negative value size", []
      {
    auto b = rootWithProperties (1);
    return b.name ("v").count (-3).count (0);
     } },
    { "NaN value", []
      {
    auto b = rootWithProperties (1);
    return b.name ("v").doubleValue (std::numeric_limits<double>::quiet_NaN()).count (0);
     } },
    { "infinite value", []
      {
    auto b = rootWithProperties (1);
    return b.name ("v").doubleValue (-std::numeric_limits<double>::infinity()).count (0);
     } },
    { "NaN parameter value as text", []
      {
    // A PARAM child for inputGain whose value is the text "nan": rejected even though the value is
    // stored as a string.
    auto b = rootWithProperties (0).count (1);
    return b.name ("PARAM")
        .count (2)
        .name ("id")
        .stringValue ("inputGain")
        .name ("value")
        .stringValue ("nan")
        .count (0);
     } },
    { "infinite scale as text", []
      {
    auto b = rootWithProperties (1);
    // The scale setting as the text "inf" is rejected the same way.
    return b.name ("uiScalePct").stringValue ("inf").count (0);
     } },
    { "wrong root type", []
      {
    auto b = StateBlobBuilder();
    // A well-formed node whose type is not "PARAMS" is refused as the root.
    return b.emptyNode ("STATE");
     } },
    { "empty root type", []
      {
    auto b = StateBlobBuilder();
    return b.emptyNode ("");
     } },
    { "empty child type", [] { return rootWithProperties (0).count (1).emptyNode (""); } },
    { "data ends where a child is due", [] { return rootWithProperties (0).count (2).emptyNode ("PARAM"); } },
    { "data ends where a property name is due", [] { return rootWithProperties (2).name ("a").count (0); } },
    { "data ends where a value is due", [] { return rootWithProperties (1).name ("a"); } },
    { "ill-formed UTF-8 in a property name",
      [] { return rootWithProperties (1).name ("va\xf0ue").doubleValue (1.0).count (0); } },
    { "overlong UTF-8 in a node type", [] { return rootWithProperties (0).count (1).emptyNode ("PAR\xc1\x81M"); } },
    { "ill-formed UTF-8 in a string value", []
      {
    auto b = rootWithProperties (1);
    return b.name ("s")
        .stringValue ("a\x80"
                      "b")
        .count (0);
     } },
    { "string value ending in a lead byte", []
      {
    auto b = rootWithProperties (1);
    // The last byte starts a multi-byte UTF-8 sequence that the data never finishes.
    return b.name ("s").count (3).byte (5).byte ('a').byte (0xe2).count (0);
     } },
    { "overlong property name", []
      {
    auto b = rootWithProperties (1);
    // A 257-byte name is rejected; the accepted table shows 256 bytes passing.
    return b.name (std::string (257, 'x')).count (0).count (0);
     } },
    { "too many properties in the tree", []
      {
    // Five nodes with 4000 properties each stay under 4096 per node, yet 20000 in all, so this
    // rejection comes from a limit on the whole tree.
    StateBlobBuilder b;
    b.name ("PARAMS").count (0).count (5);
    for (int node = 0; node < 5; ++node)
    {
        b.name ("PARAM").count (4000);
        for (int i = 0; i < 4000; ++i)
            b.name (propertyName (i)).count (0);
        b.count (0);
    }
    return b;
     } },
    };
} // namespace

// A fresh processor restored from the saved bytes must match every value and setting, log nothing,
// and save the very same bytes again.
TEST_F (SessionStateTest, RoundTripRestoresEveryParameterAndSetting)
{
    const Snapshot saved (processor);
    const auto block = saveState (processor);

    MirovelChannelProcessor restored;
    // JUCE's interface takes the size as an int.
    restored.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_TRUE (Snapshot (restored) == saved);
    EXPECT_EQ (restored.uiScalePct.load(), 175);
    EXPECT_TRUE (restored.compactView.load());
    EXPECT_EQ (restored.apvts.state.getProperty (presetNameKey).toString(), "Vocal Silk");
    EXPECT_TRUE (logger.lines.isEmpty());

    // Saving again, here and from the restored processor, writes the same bytes.
    EXPECT_EQ (saveState (processor), block);
    // Equal bytes from the restored processor mean nothing was lost or reordered on the way back
    // in.
    EXPECT_EQ (saveState (restored), block);
}

// getStateInformation adds to the block's existing contents: three leading bytes stay, and the
// whole state follows them.
TEST_F (SessionStateTest, SavingAppendsToWhatTheBlockHolds)
{
    const auto alone = saveState (processor);

    juce::MemoryBlock block ("abc", 3);
    processor.getStateInformation (block);

    ASSERT_EQ (block.getSize(), alone.getSize() + 3);
    EXPECT_EQ (std::memcmp (block.getData(), "abc", 3), 0);
    EXPECT_EQ (std::memcmp (static_cast<const char*> (block.getData()) + 3, alone.getData(), alone.getSize()), 0);
}

// Every case runs on the same processor, so a rejection that changed anything would also break the
// comparisons of later cases.
TEST_F (SessionStateTest, RejectedBlobsLogOnceAndChangeNothing)
{
    const Snapshot before (processor);

    for (const auto& rejected : rejectedCases)
    {
        SCOPED_TRACE (rejected.name);
        logger.lines.clear();
        const auto blob = rejected.make();
        // The "negative size" case passes -1 while its bytes are valid.
        const auto size = rejected.sizeOverride != 0 ? rejected.sizeOverride : blob.size();

        // An empty blob is passed as a null pointer with size 0.
        processor.setStateInformation (blob.size() > 0 ? blob.data() : nullptr, size);

        ASSERT_EQ (logger.lines.size(), 1);
        // The exact text is fixed, and each rejection logs it exactly once.
        EXPECT_EQ (logger.lines[0], "MirovelChannel: Session state rejected: malformed or unsafe plugin state.");
        EXPECT_TRUE (Snapshot (processor) == before);
    }
}

// A saved state cut right after its last "value" name: JUCE's reader would give that parameter
// an empty value, that is 0, instead of what was saved. It is turned away whole.
TEST_F (SessionStateTest, StateCutWhereAValueIsDueIsRejected)
{
    // rfind finds the last "value" name with its zero. The length lastValue + 6 makes the data end
    // right where that parameter's value should start.
    const auto saved = saveState (processor);
    const Snapshot before (processor);

    const std::string_view bytes (static_cast<const char*> (saved.getData()), saved.getSize());
    const std::string_view valueName ("value", 6); // with its terminating zero
    const auto lastValue = bytes.rfind (valueName);
    ASSERT_NE (lastValue, std::string_view::npos);

    processor.setStateInformation (bytes.data(), static_cast<int> (lastValue + valueName.size()));

    EXPECT_EQ (logger.lines.size(), 1);
    EXPECT_TRUE (Snapshot (processor) == before);
}

// A null pointer with a nonzero size is still refused and logged once.
TEST_F (SessionStateTest, NullDataIsRejected)
{
    processor.setStateInformation (nullptr, 100);
    EXPECT_EQ (logger.lines.size(), 1);
}

namespace
{
// A blob at one of the walk's limits that must still be accepted.
struct AcceptedCase
{
    const char* name;
    std::function<StateBlobBuilder()> make;
};

const AcceptedCase acceptedLimits[] {
    { "depth 64", [] { return chainOfDepth (64); } },
    { "4096 nodes", [] { return rootWithChildren (4095); } },
    { "4096 properties on one node", [] { return rootWithManyProperties (4096); } },
    { "exactly 1 MiB with trailing bytes", [] { return rootWithProperties (0).count (0).padTo (1048576); } },
    { "root type alone", [] { return StateBlobBuilder().name ("PARAMS"); } },
    { "child count missing", [] { return rootWithProperties (0); } },
    { "arrays nested 8 deep", [] { return nestedArrays (8); } },
    { "name of 256 bytes", []
      {
    auto b = rootWithProperties (1);
    return b.name (std::string (256, 'x')).count (0).count (0);
     } },
    { "every value kind", []
      {
    // Seven properties, one per value kind. The 64-bit value is written as raw bytes after a size
    // of 9 and its marker.
    const std::int64_t big = 1234567890123;
    auto b = rootWithProperties (7);
    b.name ("i").intValue (-5);
    b.name ("l").count (9).byte (6).raw (&big, sizeof (big));
    b.name ("t").count (1).byte (2);
    b.name ("d").doubleValue (0.25);
    b.name ("s").stringValue ("text");
    b.name ("b").count (4).byte (8).byte (1).byte (2).byte (3);
    b.name ("a").count (3).byte (7).count (2).intValue (1).stringValue ("x");
    return b.count (0);
     } },
    };
} // namespace

// For each blob the walk must accept, JUCE's reader must produce a valid tree and stop where the
// walk stopped. In the trailing-bytes case both stop before the padding. The processor must then
// take the blob without logging.
TEST_F (SessionStateTest, AcceptedLimitsAreReadWithTheBytesTheWalkConsumed)
{
    for (const auto& accepted : acceptedLimits)
    {
        SCOPED_TRACE (accepted.name);
        const auto blob = accepted.make();
        const auto walk = walkStateBlob (blob.data(), static_cast<std::uint64_t> (blob.size()));
        ASSERT_TRUE (walk.accepted);

        // The stream reads the blob in place instead of copying it.
        juce::MemoryInputStream stream (blob.data(), static_cast<size_t> (blob.size()), false);
        EXPECT_TRUE (juce::ValueTree::readFromStream (stream).isValid());
        EXPECT_EQ (static_cast<std::size_t> (stream.getPosition()), walk.bytesConsumed);

        logger.lines.clear();
        processor.setStateInformation (blob.data(), blob.size());
        EXPECT_TRUE (logger.lines.isEmpty());
    }
}

// A root with nothing under it keeps every parameter value but sets the two editor settings back
// to their defaults, false and 100.
TEST_F (SessionStateTest, RootAloneKeepsParametersAndResetsSettings)
{
    const auto valuesBefore = parameterValues (processor);
    const auto blob = StateBlobBuilder().name ("PARAMS");

    processor.setStateInformation (blob.data(), blob.size());

    EXPECT_EQ (parameterValues (processor), valuesBefore);
    EXPECT_FALSE (processor.compactView.load());
    EXPECT_EQ (processor.uiScalePct.load(), 100);
}

// The stored scale is clamped to 100 through 200 and rounded to nearest: 50 gives 100, 250 gives
// 200, 150.4 gives 150 and 150.6 gives 151.
TEST_F (SessionStateTest, ScaleIsClampedAndRounded)
{
    const std::pair<double, int> cases[] {
        { 50.0, 100 }, { 250.0, 200 }, { 150.4, 150 }, { 150.6, 151 }, { 100.0, 100 }
    };

    for (const auto& [stored, restored] : cases)
    {
        // A new blob for each case, so each restore reads only its own scale.
        auto blob = rootWithProperties (1);
        blob.name ("uiScalePct").doubleValue (stored).count (0);
        processor.setStateInformation (blob.data(), blob.size());
        EXPECT_EQ (processor.uiScalePct.load(), restored) << stored;
    }
}

// The tree binds parameters to "PARAM" children by "id": a child of another type does not bind,
// a child without "value" gives the default, and a parameter without a child keeps its value.
TEST_F (SessionStateTest, OnlyParamChildrenBindToParameters)
{
    auto* inputGain = processor.apvts.getParameter (ParamIds::inputGain);
    auto* outputGain = processor.apvts.getParameter (ParamIds::outputGain);
    auto* stWidth = processor.apvts.getParameter (ParamIds::stWidth);
    const auto widthBefore = stWidth->getValue();

    StateBlobBuilder blob;
    blob.name ("PARAMS").count (0).count (3);
    // Were this child bound, inputGain would end at 12; the expected 6 comes only from the PARAM
    // child below.
    blob.name ("OTHER").count (2).name ("id").stringValue ("inputGain").name ("value").doubleValue (12.0).count (0);
    blob.name ("PARAM").count (2).name ("id").stringValue ("inputGain").name ("value").doubleValue (6.0).count (0);
    blob.name ("PARAM").count (1).name ("id").stringValue ("outputGain").count (0);

    processor.setStateInformation (blob.data(), blob.size());

    EXPECT_FLOAT_EQ (inputGain->convertFrom0to1 (inputGain->getValue()), 6.0f);
    // The child for outputGain has no "value", so the parameter falls back to its normalised
    // default.
    EXPECT_FLOAT_EQ (outputGain->getValue(), outputGain->getDefaultValue());
    // stWidth has no child at all and keeps the value SetUp gave it.
    EXPECT_EQ (stWidth->getValue(), widthBefore);
}

// A damaged state the walk accepts must restore into something that saves as a readable state
// again: with ill-formed UTF-8 in a name, JUCE used to write back a state that no longer read,
// so every later save of the session was lost.
TEST_F (SessionStateTest, AnAcceptedDamagedStateSavesAStateThatReadsBack)
{
    // Each byte of a real state is flipped in turn, one byte per attempt.
    const auto original = saveState (processor);

    for (size_t at = 0; at < original.getSize(); ++at)
    {
        juce::MemoryBlock damaged (original);
        static_cast<std::uint8_t*> (damaged.getData())[at] ^= 0x80; // ASCII turns into a stray UTF-8 byte

        // New instances, as when a host reopens the session and later reopens its next save.
        MirovelChannelProcessor restored;
        // Calls the restore directly for its yes or no answer. A damaged state the walk refuses is
        // skipped, because only accepted ones need to save cleanly.
        if (! SessionState::restore (restored.apvts, { restored.compactView, restored.uiScalePct }, damaged.getData(),
                                     static_cast<int> (damaged.getSize())))
            continue;

        const auto resaved = saveState (restored);
        MirovelChannelProcessor again;
        // The re-saved state must be accepted by yet another new processor.
        ASSERT_TRUE (SessionState::restore (again.apvts, { again.compactView, again.uiScalePct }, resaved.getData(),
                                            static_cast<int> (resaved.getSize())))
            << "byte " << at;
        // Both restores must also agree on every parameter value.
        ASSERT_EQ (parameterValues (again), parameterValues (restored)) << "byte " << at;
    }
}

// Mutated real states: whatever the walk accepts, JUCE's reader reads with exactly the bytes the
// walk consumed, so no count or length the reader meets escaped the walk's limits.
TEST_F (SessionStateTest, MutatedStatesAcceptedByTheWalkAreReadByteForByte)
{
    const auto original = saveState (processor);
    // A fixed seed makes the same mutations, and any failing iteration, repeat on every run.
    std::mt19937 random (20261216);
    int accepted = 0;

    for (int iteration = 0; iteration < 3000; ++iteration)
    {
        juce::MemoryBlock mutated (original);
        auto* bytes = static_cast<std::uint8_t*> (mutated.getData());
        // Each iteration applies one to four mutations.
        const auto numMutations = 1 + static_cast<int> (random() % 4);

        for (int m = 0; m < numMutations; ++m)
        {
            const auto at = static_cast<size_t> (random() % mutated.getSize());
            // The four kinds are a random byte, a single flipped bit, cutting the data just after
            // the position, and a zero byte.
            switch (random() % 4)
            {
                case 0: bytes[at] = static_cast<std::uint8_t> (random()); break;
                case 1: bytes[at] ^= static_cast<std::uint8_t> (1u << (random() % 8)); break;
                // Truncating may move the data, and later positions must be drawn from the new
                // size.
                case 2: mutated.setSize (at + 1); break;
                default: bytes[at] = 0; break;
            }
            // The pointer is fetched again after every mutation, since setSize may have
            // reallocated.
            bytes = static_cast<std::uint8_t*> (mutated.getData());
        }

        const auto walk = walkStateBlob (mutated.getData(), mutated.getSize());
        if (! walk.accepted)
            continue;

        ++accepted;
        juce::MemoryInputStream stream (mutated.getData(), mutated.getSize(), false);
        // The tree itself is not checked; only where the reader stopped is compared.
        juce::ValueTree::readFromStream (stream);
        ASSERT_EQ (static_cast<std::size_t> (stream.getPosition()), walk.bytesConsumed) << "iteration " << iteration;
    }

    // Requiring over 100 accepted states keeps the byte-for-byte check from passing with nothing
    // checked.
    EXPECT_GT (accepted, 100);
}
