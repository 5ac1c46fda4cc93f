#include <gtest/gtest.h>

#include "editor/look/ConsoleFonts.h"
#include "editor/toolbar/ToolbarTestSupport.h"
#include "shell/ParameterIds.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
const std::set<std::string> sessionIds { "osRealtime",    "osOffline", "osPhase",
                                         "compLookAhead", "bypass",    "analogChannel" };

juce::String rejectionLine (const juce::String& name)
{
    return "TalvoToolbar: rejected \"" + name + "\" -- Preset file rejected: malformed or unsafe content.";
}

std::vector<juce::RangedAudioParameter*> rangedParameters (juce::AudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> result;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            result.push_back (ranged);
    return result;
}

float plainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getValue());
}

float defaultPlainValue (const juce::RangedAudioParameter& parameter)
{
    return parameter.convertFrom0to1 (parameter.getDefaultValue());
}

// Half a step of the parameter's grid; continuous parameters get a small share of their range.
float halfStep (const juce::RangedAudioParameter& parameter)
{
    const auto& range = parameter.getNormalisableRange();
    return range.interval > 0.0f ? 0.5f * range.interval : 1.0e-5f * (range.end - range.start);
}

// Every parameter, the host meter included, on its own grid and away from its default.
void setAllAwayFromDefaults (juce::AudioProcessor& processor)
{
    for (auto* parameter : rangedParameters (processor))
    {
        const auto target = parameter->getDefaultValue() < 0.5f ? 0.83f : 0.17f;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (parameter->convertFrom0to1 (target)));
    }
}

std::map<std::string, float> normalisedValues (juce::AudioProcessor& processor)
{
    std::map<std::string, float> values;
    for (auto* parameter : rangedParameters (processor))
        values[parameter->paramID.toStdString()] = parameter->getValue();
    return values;
}

std::map<std::string, float> plainValues (juce::AudioProcessor& processor)
{
    std::map<std::string, float> values;
    for (auto* parameter : rangedParameters (processor))
        values[parameter->paramID.toStdString()] = plainValue (*parameter);
    return values;
}

// Each parameter of the tree: a session one as in `before`, a listed one at its listed plain value,
// every other at its default.
void expectPresetValues (juce::AudioProcessor& processor, const std::map<std::string, float>& before,
                         const std::map<std::string, float>& listed, const std::set<std::string>& kept,
                         const std::string& label)
{
    for (auto* parameter : rangedParameters (processor))
    {
        const auto id = parameter->paramID.toStdString();
        const auto actual = plainValue (*parameter);
        const auto tolerance = halfStep (*parameter);

        if (kept.count (id) != 0)
            EXPECT_NEAR (actual, before.at (id), tolerance) << label << ": " << id << " kept";
        else if (listed.count (id) != 0)
            EXPECT_NEAR (actual, listed.at (id), tolerance) << label << ": " << id << " listed";
        else
            EXPECT_NEAR (actual, defaultPlainValue (*parameter), tolerance) << label << ": " << id << " default";
    }
}

// The state as the host saves it after the preset, loaded into a new processor: accepted, and the
// same values.
void expectSessionReloads (MirovelChannelProcessor& processor, const std::string& label)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);

    MirovelChannelProcessor reloaded;
    LogCapture log;
    reloaded.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

    EXPECT_TRUE (log.lines.isEmpty()) << label << ": " << log.lines.joinIntoString ("\n");

    for (auto* parameter : rangedParameters (processor))
    {
        if (parameter->paramID == ParamIds::compGrMeter)
            continue;

        EXPECT_EQ (reloaded.apvts.getParameter (parameter->paramID)->getValue(), parameter->getValue())
            << label << ": " << parameter->paramID;
    }
}

std::string param (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

std::string document (const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PARAMS>" + children + "</PARAMS>\n";
}

// "VC2!", a little-endian 32-bit length, then the text.
std::string binaryForm (std::uint32_t storedLength, const std::string& text)
{
    std::string bytes = "VC2!";
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back (static_cast<char> ((storedLength >> shift) & 0xff));
    return bytes + text;
}

std::string copiedToBinary (const std::string& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (juce::String (xml)), block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// A document padded with white space between its elements to exactly `size` bytes.
std::string documentOfSize (const std::string& children, size_t size)
{
    const auto head = "<PARAMS>" + children;
    const std::string tail = "</PARAMS>";
    return head + std::string (size - head.size() - tail.size(), ' ') + tail;
}

std::string fileText (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return { static_cast<const char*> (block.getData()), block.getSize() };
}

// Writes a user preset and chooses it in the toolbar's list, as a person picks it from the menu.
void chooseUserPreset (ToolbarRig& rig, const juce::String& name, const std::string& text)
{
    rig.user.writePreset (name, text);
    rig.toolbar->rebuildPresetList();
    rig.toolbar->applyPresetEntry (rig.toolbar->indexOf (name, true));
}

void saveAs (InspectableToolbar& t, const juce::String& typed)
{
    t.saveAsButton.onClick();
    t.nameEditor().setText (typed, false);
    t.okButton.onClick();
}

// Every name in a folder, hidden ones included, sorted.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getFileName());
    names.sort (false);
    return names;
}

// The host restores a session whose root carries `extra` properties besides the tree's own.
bool restoreSessionWith (MirovelChannelProcessor& processor, const std::function<void (juce::ValueTree&)>& extra)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    auto state = juce::ValueTree::readFromData (block.getData(), block.getSize());
    extra (state);

    juce::MemoryOutputStream stream;
    state.writeToStream (stream);
    LogCapture log;
    processor.setStateInformation (stream.getData(), static_cast<int> (stream.getDataSize()));
    return log.lines.isEmpty();
}

// Files larger than `bytes` cannot be written while it exists: a write past it writes what fits
// and then fails (the signal the limit would raise is ignored meanwhile).
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &previous);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = previous;
        limited.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileSizeLimit)
};
} // namespace

//==============================================================================
TEST (UserPresets, ApplyingAFileAppliesWhatIsSafeAndRejectsTheRestWithOneLine)
{
    enum class Outcome
    {
        unchanged, // nothing applied
        applied,   // listed values, defaults for the rest, session parameters kept
    };

    struct Case
    {
        const char* label;
        std::string content;
        bool logsRejection;
        Outcome outcome;
        std::map<std::string, float> listed;
    };

    const auto hpfDocument = document (param ("hpfFreq", "120"));
    const auto oneMebibyte = size_t { 1048576 };

    const Case cases[] = {
        { "plain document", document (param ("inputGain", "-6") + param ("compThresh", "-20")), false, Outcome::applied,
          { { "inputGain", -6.0f }, { "compThresh", -20.0f } } },
        { "document type", "<?xml version=\"1.0\"?><!DOCTYPE PARAMS [<!ENTITY x \"1\">]>" + document (param ("inputGain", "&x;")),
          true, Outcome::unchanged, {} },
        { "binary form of 8 bytes", binaryForm (10, ""), true, Outcome::unchanged, {} },
        { "binary form with length 0", binaryForm (0, hpfDocument), true, Outcome::unchanged, {} },
        { "binary form with the top bit set", binaryForm (0x80000000u | static_cast<std::uint32_t> (hpfDocument.size()), hpfDocument),
          true, Outcome::unchanged, {} },
        { "copyXmlToBinary", copiedToBinary ("<PARAMS>" + param ("hpfFreq", "120") + "</PARAMS>"), false, Outcome::applied,
          { { "hpfFreq", 120.0f } } },
        { "binary form ignores bytes past its length",
          binaryForm (static_cast<std::uint32_t> (hpfDocument.size()), hpfDocument + "<!DOCTYPE"), false, Outcome::applied,
          { { "hpfFreq", 120.0f } } },
        { "'<' in a value", document (param ("inputGain", "<-6")), true, Outcome::unchanged, {} },
        { "exactly 1 MiB", documentOfSize (param ("inputGain", "-6"), oneMebibyte), false, Outcome::applied,
          { { "inputGain", -6.0f } } },
        { "1 MiB + 1 byte", documentOfSize (param ("inputGain", "-6"), oneMebibyte + 1), true, Outcome::unchanged, {} },
        { "values that are no finite number",
          document (param ("inputGain", "nan") + param ("outputGain", "inf") + param ("hpfFreq", "abc")
                    + param ("lpfFreq", "1e39") + param ("mfGain", "") + "<PARAM id=\"hfGain\"/>" + param ("compThresh", "-20")),
          false, Outcome::applied, { { "compThresh", -20.0f } } },
        { "duplicate ids", document (param ("inputGain", "-6") + param ("inputGain", "-12")), false, Outcome::applied,
          { { "inputGain", -6.0f } } },
        { "a child of another type", document (param ("inputGain", "-6") + "<OTHER id=\"outputGain\" value=\"-9\"/>"), false,
          Outcome::applied, { { "inputGain", -6.0f } } },
        { "partial file with session values",
          document (param ("inputGain", "-6") + param ("bypass", "0") + param ("analogChannel", "3") + param ("osRealtime", "3")),
          false, Outcome::applied, { { "inputGain", -6.0f } } },
        { "300-byte attribute name on the root",
          "<PARAMS " + std::string (300, 'a') + "=\"1\">" + param ("inputGain", "-6") + "</PARAMS>", true, Outcome::unchanged,
          {} },
        { "300-byte attribute name on a dropped child",
          document (param ("inputGain", "-6") + "<EXTRA " + std::string (300, 'a') + "=\"1\"/>"), false, Outcome::applied,
          { { "inputGain", -6.0f } } },
        { "5000 elements inside one PARAM",
          document ("<PARAM id=\"inputGain\" value=\"-6\">" + [] {
              std::string many;
              for (int i = 0; i < 5000; ++i)
                  many += "<x/>";
              return many;
          }() + "</PARAM>"),
          true, Outcome::unchanged, {} },
        { "empty file", "", false, Outcome::unchanged, {} },
        { "unparsable text", "hello", false, Outcome::unchanged, {} },
        { "three bytes are no binary form", "VC2", false, Outcome::unchanged, {} },
    };

    for (const auto& c : cases)
    {
        ToolbarRig rig;
        auto& t = *rig.toolbar;
        auto& processor = rig.harness.processor;
        rig.user.writePreset ("case", c.content);
        t.rebuildPresetList();
        const auto index = t.indexOf ("case", true);
        ASSERT_GE (index, 0) << c.label;

        setAllAwayFromDefaults (processor);
        const auto before = normalisedValues (processor);
        const auto beforePlain = plainValues (processor);

        LogCapture log;
        t.applyPresetEntry (index);

        EXPECT_EQ (log.lines, c.logsRejection ? juce::StringArray (rejectionLine ("case")) : juce::StringArray())
            << c.label;

        if (c.outcome == Outcome::unchanged)
        {
            EXPECT_EQ (normalisedValues (processor), before) << c.label;
        }
        else
        {
            auto kept = sessionIds;
            kept.insert (ParamIds::compGrMeter); // a user preset does not touch the host meter
            expectPresetValues (processor, beforePlain, c.listed, kept, c.label);
        }

        EXPECT_EQ (t.currentIndex, index) << c.label;
        EXPECT_EQ (t.currentName, "case") << c.label;
        EXPECT_EQ (t.presetButton.getButtonText(), "case") << c.label;
        EXPECT_EQ (processor.apvts.state.getProperty ("talvoPresetName"), juce::var ("case")) << c.label;

        expectSessionReloads (processor, c.label);
    }
}

TEST (UserPresets, FactoryPresetsKeepTheSessionParametersAndResetKeepsOnlyBypass)
{
    struct Case
    {
        const char* label;
        std::function<void (InspectableToolbar&)> act;
        std::map<std::string, float> listed;
        std::set<std::string> kept;
        const char* name;
        bool selectsFactoryEntry;
    };

    const auto applyFactory = [] (const char* name)
    { return [name] (InspectableToolbar& t) { t.applyPresetEntry (t.indexOf (name, false)); }; };

    const Case cases[] = {
        { "Lead Vocal",
          applyFactory ("Lead Vocal"),
          { { "hpfFreq", 90.0f },
            { "eqOn", 1.0f },
            { "mfFreq", 3000.0f },
            { "mfGain", 2.0f },
            { "hfFreqHi", 1.0f },
            { "hfGain", 3.0f },
            { "compOn", 1.0f },
            { "compThresh", -14.0f },
            { "compRelease", 180.0f },
            { "compMakeup", 3.0f },
            { "bloomMode", 1.0f },
            { "bloomAmount", 35.0f },
            { "bloomEngine", 0.0f } },
          sessionIds,
          "Lead Vocal",
          true },
        { "Init", applyFactory ("Init"), { { "bloomEngine", 0.0f } }, sessionIds, "Init", true },
        { "RESET", [] (InspectableToolbar& t) { t.resetButton.onClick(); }, {}, { "bypass" }, "Init", false },
    };

    for (const auto& c : cases)
    {
        ToolbarRig rig;
        auto& t = *rig.toolbar;
        auto& processor = rig.harness.processor;
        setAllAwayFromDefaults (processor);
        const auto before = plainValues (processor);

        ParameterEventRecorder recorder (processor);
        c.act (t);

        expectPresetValues (processor, before, c.listed, c.kept, c.label);

        for (const auto& event : recorder.events)
            EXPECT_EQ (event.kind, ParameterEventRecorder::Kind::value) << c.label << ": no gestures";

        EXPECT_EQ (t.currentName, c.name) << c.label;
        EXPECT_EQ (t.presetButton.getButtonText(), c.name) << c.label;
        EXPECT_EQ (t.currentIndex, c.selectsFactoryEntry ? t.indexOf (c.name, false) : -1) << c.label;

        // A toolbar opened later on the same state finds the preset by its name.
        const auto reopened = rig.makeToolbar();
        EXPECT_EQ (reopened->currentName, c.name) << c.label;
        EXPECT_EQ (reopened->currentIndex, reopened->indexOf (c.name, false)) << c.label;
    }
}

//==============================================================================
TEST (UserPresets, SavedFileReloadsOverwritesAndSurvivesTheSessionState)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    auto& processor = rig.harness.processor;
    setAllAwayFromDefaults (processor);
    rig.harness.set ("compThresh", -20.0f);
    const auto saved = plainValues (processor);

    saveAs (t, "Lead 2");

    // The file: the state's parameters in its order, CR LF, no preset name.
    const auto file = rig.user.presetFile ("Lead 2");
    std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMS>\r\n";
    for (const auto& child : processor.apvts.copyState())
        expected += "  <PARAM id=\"" + child["id"].toString().toStdString() + "\" value=\""
                    + child["value"].toString().toStdString() + "\"/>\r\n";
    expected += "</PARAMS>\r\n";

    EXPECT_EQ (fileText (file), expected);
    EXPECT_NE (fileText (file).find ("  <PARAM id=\"compThresh\" value=\"-20.0\"/>\r\n"), std::string::npos);
    EXPECT_EQ (fileText (file).find ("talvoPresetName"), std::string::npos);

    EXPECT_FALSE (t.namingMode);
    EXPECT_EQ (t.currentName, "Lead 2");
    EXPECT_EQ (t.currentIndex, t.indexOf ("Lead 2", true));
    EXPECT_EQ (t.presetButton.getButtonText(), "Lead 2");

    // Reloading after RESET restores every value; the session parameters stay as they are now.
    t.resetButton.onClick();
    rig.harness.set ("analogChannel", 9.0f);
    rig.harness.set ("bypass", 0.0f);
    const auto afterReset = plainValues (processor);
    t.applyPresetEntry (t.indexOf ("Lead 2", true));

    for (auto* parameter : rangedParameters (processor))
    {
        const auto id = parameter->paramID.toStdString();
        if (id == ParamIds::compGrMeter)
            continue;

        const auto& expectedValues = sessionIds.count (id) != 0 ? afterReset : saved;
        EXPECT_NEAR (plainValue (*parameter), expectedValues.at (id), halfStep (*parameter)) << id;
    }

    // SAVE on the selected user preset overwrites its file and keeps it selected.
    rig.harness.set ("compThresh", -30.0f);
    t.saveButton.onClick();
    EXPECT_FALSE (t.namingMode);
    EXPECT_NE (fileText (file).find ("  <PARAM id=\"compThresh\" value=\"-30.0\"/>\r\n"), std::string::npos);
    EXPECT_EQ (std::count_if (t.presets.begin(), t.presets.end(), [] (const PresetEntry& e) { return e.isUser; }), 1);
    EXPECT_EQ (t.currentIndex, t.indexOf ("Lead 2", true));
    const auto overwritten = plainValues (processor);

    // Another instance applies it, and the host's saved state of that instance loads again.
    ProcessorHarness other (1);
    auto otherToolbar = std::make_unique<InspectableToolbar> (other.processor.apvts, other.processor,
                                                              other.processor.meterState);
    otherToolbar->applyPresetEntry (otherToolbar->indexOf ("Lead 2", true));

    for (auto* parameter : rangedParameters (other.processor))
    {
        const auto id = parameter->paramID.toStdString();
        if (sessionIds.count (id) == 0 && id != ParamIds::compGrMeter)
        {
            EXPECT_NEAR (plainValue (*parameter), overwritten.at (id), halfStep (*parameter)) << id;
        }
    }

    expectSessionReloads (other.processor, "other instance");
}

TEST (UserPresets, TypedNamesNeverWriteOutsideThePresetFolder)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    const auto cwd = rig.user.root.getChildFile ("cwd");
    ASSERT_TRUE (cwd.createDirectory().wasOk());
    const ScopedWorkingDirectory workingDirectory (cwd);

    enum class Result
    {
        saved,
        blank,  // nothing saved, naming ends
        refused // nothing saved, naming stays open to correct the name
    };

    struct Case
    {
        juce::String typed;
        Result result;
    };

    const auto longest = juce::String::repeatedString ("n", 200);
    const Case cases[] = {
        { "", Result::blank },       { "  ", Result::blank },
        { "a/b", Result::refused },  { "a\\b", Result::refused },
        { "a:b", Result::refused },  { ".", Result::refused },
        { "..", Result::refused },   { ".x", Result::refused },
        { "~", Result::refused },    { "~x", Result::refused },
        { "~/x", Result::refused },  { "con", Result::refused },
        { "x.", Result::refused },   { juce::String::repeatedString ("y", 300), Result::refused },
        { "a\tb", Result::refused }, { "a?b", Result::refused },
        { "Lead 2", Result::saved }, { "  Lead 3  ", Result::saved },
        { longest, Result::saved },
    };

    for (const auto& c : cases)
    {
        const auto nameBefore = t.currentName;
        saveAs (t, c.typed);

        EXPECT_EQ (t.namingMode, c.result == Result::refused) << "\"" << c.typed << "\"";
        EXPECT_EQ (t.currentName, c.result == Result::saved ? c.typed.trim() : nameBefore) << "\"" << c.typed << "\"";

        // A refused name says why beside the name editor, a blank one beside the preset name.
        EXPECT_EQ (t.messageLine.isVisible(), c.result != Result::saved) << "\"" << c.typed << "\"";

        if (t.namingMode)
        {
            EXPECT_EQ (t.nameEditor().getText(), c.typed);
            EXPECT_TRUE (t.messageLine.getText().startsWith ("Not saved: ")) << t.messageLine.getText();
            t.cancelButton.onClick();
        }
    }

    const auto folder = juce::String ("config/TALVO Audio/Mirovel Channel/Presets");
    juce::StringArray expected { "config",
                                 "config/TALVO Audio",
                                 "config/TALVO Audio/Mirovel Channel",
                                 folder,
                                 folder + "/Lead 2.mirvpreset",
                                 folder + "/Lead 3.mirvpreset",
                                 folder + "/" + longest + ".mirvpreset",
                                 "cwd",
                                 "home" };
    expected.sort (false);
    // JUCE asks the desktop settings for the theme through a "gsettings" child process, which may
    // leave its cache below the home folder; that is no preset file.
    juce::StringArray found;
    for (const auto& path : rig.user.everythingBelowRoot())
        if (! path.startsWith ("home/.cache"))
            found.add (path);
    EXPECT_EQ (found.joinIntoString ("\n"), expected.joinIntoString ("\n"));
}

TEST (UserPresets, AFailedWriteKeepsTheOldFileTheSelectionAndTheNameAndSaysSo)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    const auto keptText = document (param ("inputGain", "-6"));
    rig.user.writePreset ("Keep", keptText);
    ASSERT_TRUE (rig.user.presetFile ("Lead 2").createDirectory().wasOk());
    t.rebuildPresetList();
    t.applyPresetEntry (t.indexOf ("Keep", true));
    const auto selected = t.currentIndex;
    const auto before = normalisedValues (rig.harness.processor);

    LogCapture log;
    saveAs (t, "Lead 2");

    // Naming stays open with the reason beside it.
    EXPECT_TRUE (t.namingMode);
    EXPECT_TRUE (t.messageLine.isVisible());
    EXPECT_TRUE (t.messageLine.getText().startsWith ("Not saved: ")) << t.messageLine.getText();
    ASSERT_EQ (log.lines.size(), 1);
    EXPECT_TRUE (log.lines[0].startsWith ("TalvoToolbar: ")) << log.lines[0];
    EXPECT_TRUE (log.lines[0].contains ("\"Lead 2\"")) << log.lines[0];

    EXPECT_TRUE (rig.user.presetFile ("Lead 2").isDirectory());
    EXPECT_EQ (fileText (rig.user.presetFile ("Keep")), keptText);
    juce::StringArray inFolder;
    for (const auto& entry :
         juce::RangedDirectoryIterator (rig.user.presetFolder(), true, "*", juce::File::findFilesAndDirectories))
        inFolder.add (entry.getFile().getFileName());
    inFolder.sort (false);
    EXPECT_EQ (inFolder, juce::StringArray ({ "Keep.mirvpreset", "Lead 2.mirvpreset" }));

    EXPECT_EQ (t.currentIndex, selected);
    EXPECT_EQ (t.currentName, "Keep");
    EXPECT_EQ (t.presetButton.getButtonText(), "Keep");
    EXPECT_EQ (rig.harness.processor.apvts.state.getProperty ("talvoPresetName"), juce::var ("Keep"));
    EXPECT_EQ (normalisedValues (rig.harness.processor), before);
}

TEST (UserPresets, SaveWritesOnlyOverAUserPresetThatLoadedAndOtherwiseAsksForAName)
{
    struct Case
    {
        const char* label;
        const char* fileName; // the file to select, or null for a factory preset or none
        std::string content;
        const char* factoryName;
        bool overwrites;
        const char* offeredName;
    };

    const Case cases[] = {
        { "nothing selected", nullptr, "", nullptr, false, "" },
        { "factory preset", nullptr, "", "Lead Vocal", false, "Lead Vocal" },
        { "user preset", "Mine", document (param ("inputGain", "-6")), nullptr, true, nullptr },
        { "empty user preset", "Blank", "", nullptr, true, nullptr },
        { "rejected user preset", "Bad", "<!DOCTYPE x>", nullptr, false, "Bad" },
        { "unparsable user preset", "Text", "hello", nullptr, false, "Text" },
        { "user preset the session state would refuse", "Huge", "<PARAMS " + std::string (300, 'a') + "=\"1\"/>",
          nullptr, false, "Huge" },
        { "user preset whose name is no plain file name", "x.", document (param ("inputGain", "-6")), nullptr, false,
          "x." },
    };

    for (const auto& c : cases)
    {
        ToolbarRig rig;
        auto& t = *rig.toolbar;
        LogCapture log;

        if (c.fileName != nullptr)
        {
            chooseUserPreset (rig, c.fileName, c.content);
        }
        else if (c.factoryName != nullptr)
        {
            t.applyPresetEntry (t.indexOf (c.factoryName, false));
        }

        rig.harness.set ("compThresh", -30.0f);
        log.lines.clear();
        t.saveButton.onClick();

        EXPECT_TRUE (log.lines.isEmpty()) << c.label;
        EXPECT_EQ (t.namingMode, ! c.overwrites) << c.label;

        if (c.offeredName != nullptr)
        {
            EXPECT_EQ (t.nameEditor().getText(), c.offeredName) << c.label;
        }

        if (c.fileName != nullptr)
        {
            const auto text = fileText (rig.user.presetFile (c.fileName));
            EXPECT_EQ (text.find ("\"-30.0\"") != std::string::npos, c.overwrites) << c.label;
            EXPECT_EQ (text == c.content, ! c.overwrites) << c.label;
        }
    }
}

// The list reads the preset folder on the message thread; here on a worker, so that a read that
// blocks fails the test instead of hanging it.
TEST (UserPresetsConcurrent, AFifoNamedLikeAPresetDoesNotBlockTheList)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    rig.user.writePreset ("Real", document (param ("inputGain", "-6")));
    const auto fifo = rig.user.presetFile ("x");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    auto rebuilt = std::async (std::launch::async, [&t] { t.rebuildPresetList(); });
    const auto finished = rebuilt.wait_for (std::chrono::seconds (30)) == std::future_status::ready;

    if (! finished)
    {
        // Let the stuck reader go: a writer that opens and closes the FIFO ends its read.
        const auto fd = ::open (fifo.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close (fd);
    }

    rebuilt.wait();
    ASSERT_TRUE (finished) << "rebuildPresetList blocked on a FIFO";
    EXPECT_EQ (t.indexOf ("x", true), -1);
    EXPECT_GE (t.indexOf ("Real", true), 0);
}

TEST (UserPresets, NameEditorTypesInTheConsoleFont)
{
    ToolbarRig rig;
    const auto expected = makeFont (14.0f, false);
    const auto font = rig.toolbar->nameEditor().getFont();

    EXPECT_EQ (font.getTypefacePtr(), expected.getTypefacePtr());
    EXPECT_EQ (font.getHeight(), expected.getHeight());
}

//==============================================================================
// A file name that is not well-formed UTF-8 (the encoded surrogate some archive tools write) once
// went into the state as it was, and the host's next session load refused the whole state.
TEST (UserPresets, AFileNameThatIsNotTextNeverMakesTheSessionUnloadable)
{
    for (const auto& content : { std::string(), document (param ("inputGain", "-6")) })
    {
        SCOPED_TRACE (content.empty() ? "empty file" : "preset");
        ToolbarRig rig;
        auto& t = *rig.toolbar;
        ASSERT_TRUE (rig.user.presetFolder().createDirectory().wasOk());
        const auto path = rig.user.presetFolder().getFullPathName().toStdString() + "/Vocal \xed\xa0\x80.mirvpreset";
        const auto fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE (fd, 0);
        ASSERT_EQ (::write (fd, content.data(), content.size()), static_cast<ssize_t> (content.size()));
        ::close (fd);

        t.rebuildPresetList();
        const auto index = static_cast<int> (t.presets.size()) - 1;
        ASSERT_TRUE (t.presets.back().isUser);
        t.applyPresetEntry (index);

        const auto shownName = juce::String (juce::CharPointer_UTF8 ("Vocal \xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"));
        EXPECT_EQ (t.presetButton.getButtonText(), shownName);

        // Saved by the host, restored into a fresh instance: accepted, with the name.
        juce::MemoryBlock session;
        rig.harness.processor.getStateInformation (session);
        MirovelChannelProcessor restored;
        LogCapture log;
        restored.setStateInformation (session.getData(), static_cast<int> (session.getSize()));
        EXPECT_TRUE (log.lines.isEmpty()) << log.lines.joinIntoString ("\n");
        EXPECT_EQ (restored.apvts.state.getProperty ("talvoPresetName").toString(), shownName);
        EXPECT_EQ (restored.apvts.getRawParameterValue ("inputGain")->load(), rig.harness.get ("inputGain"));

        // An editor opened on the restored instance finds the entry again.
        const InspectableToolbar reopened (restored.apvts, restored, restored.meterState);
        EXPECT_EQ (reopened.currentIndex, index);

        // SAVE asks for a name rather than writing a second file under the shown name.
        t.saveButton.onClick();
        EXPECT_TRUE (t.namingMode);
        EXPECT_EQ (namesIn (rig.user.presetFolder()).size(), 1);
    }
}

// A session restored by the host may carry root properties that a preset file cannot: SAVE runs
// the loader's checks on the bytes first and keeps the old file when they fail.
TEST (UserPresets, SaveKeepsTheOldFileWhenTheBytesWouldNotLoadAgain)
{
    struct Case
    {
        const char* label;
        std::function<void (juce::ValueTree&)> extra;
    };

    const Case cases[] = {
        { "300 root properties",
          [] (juce::ValueTree& state)
          {
              for (int i = 0; i < 300; ++i)
                  state.setProperty ("extra" + juce::String (i), i, nullptr);
          } },
        { "a 70,000-byte value", [] (juce::ValueTree& state)
          { state.setProperty ("note", juce::String::repeatedString ("v", 70000), nullptr); } },
        { "a property name with a space", [] (juce::ValueTree& state) { state.setProperty ("a b", 1, nullptr); } },
    };

    for (const auto& c : cases)
    {
        ToolbarRig rig;
        auto& t = *rig.toolbar;
        const auto keptText = document (param ("inputGain", "-6"));
        chooseUserPreset (rig, "Keep", keptText);

        // The host restores a session with "Keep" selected; applying a preset would drop the
        // extra properties again.
        ASSERT_TRUE (restoreSessionWith (rig.harness.processor, c.extra)) << c.label;

        LogCapture log;
        t.saveButton.onClick();

        EXPECT_EQ (fileText (rig.user.presetFile ("Keep")), keptText) << c.label;
        EXPECT_TRUE (t.namingMode) << c.label;
        EXPECT_TRUE (t.messageLine.isVisible()) << c.label;
        EXPECT_TRUE (t.messageLine.getText().contains ("would not load again")) << t.messageLine.getText();
        EXPECT_EQ (log.lines.size(), 1) << c.label;

        // Under a new name nothing is written either.
        t.nameEditor().setText ("New", false);
        t.okButton.onClick();
        EXPECT_EQ (namesIn (rig.user.presetFolder()), juce::StringArray ("Keep.mirvpreset")) << c.label;
        EXPECT_TRUE (t.messageLine.isVisible()) << c.label;
    }
}

TEST (UserPresets, SaveAsWithoutAUsableFolderSaysWhyAndWritesNothing)
{
    struct Case
    {
        const char* label;
        std::function<void (const ScopedUserHome&)> breakFolder;
    };

    const Case cases[] = {
        { "a file where the preset folder belongs",
          [] (const ScopedUserHome& user)
          {
              user.presetFolder().getParentDirectory().createDirectory();
              user.presetFolder().replaceWithText ("x");
          } },
        { "a file where a parent folder belongs",
          [] (const ScopedUserHome& user)
          {
              user.presetFolder().getParentDirectory().getParentDirectory().createDirectory();
              user.presetFolder().getParentDirectory().replaceWithText ("x");
          } },
    };

    for (const auto& c : cases)
    {
        ToolbarRig rig;
        auto& t = *rig.toolbar;
        c.breakFolder (rig.user);
        const auto before = rig.user.everythingBelowRoot();

        LogCapture log;
        saveAs (t, "Lead 2");

        EXPECT_TRUE (t.namingMode) << c.label;
        EXPECT_TRUE (t.messageLine.isVisible()) << c.label;
        EXPECT_TRUE (t.messageLine.getText().contains ("preset folder cannot be used")) << t.messageLine.getText();
        ASSERT_EQ (log.lines.size(), 1) << c.label;
        EXPECT_TRUE (log.lines[0].startsWith ("TalvoToolbar: could not save \"Lead 2\"")) << log.lines[0];
        EXPECT_EQ (rig.user.everythingBelowRoot(), before) << c.label;
    }

    // No folder at all: the home folder is not an absolute path.
    ToolbarRig rig;
    const ScopedEnvironmentVariable home ("HOME", std::string ("relative"));
    const ScopedEnvironmentVariable configHome ("XDG_CONFIG_HOME", std::nullopt);
    LogCapture log;
    saveAs (*rig.toolbar, "Lead 2");

    EXPECT_TRUE (rig.toolbar->messageLine.getText().contains ("no folder for presets"))
        << rig.toolbar->messageLine.getText();
    EXPECT_EQ (log.lines.size(), 1);
}

// The file system takes only part of the bytes: the old file stays as it was and no temporary
// file is left beside it.
TEST (UserPresets, AShortWriteKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    const auto keptText = document (param ("inputGain", "-6"));
    chooseUserPreset (rig, "Keep", keptText);
    rig.harness.set ("compThresh", -30.0f);

    LogCapture log;
    {
        const ScopedFileSizeLimit limit (512);
        t.saveButton.onClick();
    }

    EXPECT_EQ (fileText (rig.user.presetFile ("Keep")), keptText);
    EXPECT_EQ (namesIn (rig.user.presetFolder()), juce::StringArray ("Keep.mirvpreset"));
    EXPECT_TRUE (t.messageLine.getText().contains ("could not be written")) << t.messageLine.getText();
    EXPECT_EQ (log.lines.size(), 1);
    EXPECT_EQ (t.currentName, "Keep");

    // Without the limit the same SAVE goes through.
    t.cancelButton.onClick();
    t.saveButton.onClick();
    EXPECT_NE (fileText (rig.user.presetFile ("Keep")).find ("\"-30.0\""), std::string::npos);
    EXPECT_EQ (namesIn (rig.user.presetFolder()), juce::StringArray ("Keep.mirvpreset"));
}

//==============================================================================
namespace
{
// The user entries in list order, as "shown name" strings.
std::vector<std::string> userNames (const InspectableToolbar& t)
{
    std::vector<std::string> names;
    for (const auto& entry : t.presets)
        if (entry.isUser)
            names.emplace_back (entry.name.toRawUTF8());
    return names;
}

// The list indices of the ticked items anywhere in the preset menu.
std::vector<int> tickedEntries (InspectableToolbar& t)
{
    const auto menu = t.createPresetMenu();
    std::vector<int> ticked;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
            ticked.push_back (t.menuIdToIndex.at (it.getItem().itemID));
    return ticked;
}

std::string rawFileText (const ScopedUserHome& user, const std::string& nameBytes)
{
    std::ifstream in (user.presetFolder().getFullPathName().toStdString() + "/" + nameBytes + ".mirvpreset",
                      std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}
} // namespace

// Files whose names showed alike once shared one shown name: the menu ticked both, a reopened
// session selected the first, and with the first chosen SAVE rewrote the second. Every entry now
// shows a name of its own, a later namesake with a suffix that no other entry has, and each of
// them leads to exactly its own file.
TEST (UserPresets, EveryEntryShowsANameOfItsOwnAndSaveWritesNoOtherFile)
{
    const std::string replacement = "\xef\xbf\xbd";

    struct RawFile
    {
        std::string rawName;
        std::string inputGain;
    };

    // Shown alike after U+FFFD replacement; the third is really named like the first's suffix.
    const RawFile files[] = {
        { "caf\xe9", "-2" },
        { "caf" + replacement, "-4" },
        { "caf" + replacement + " (2)", "-6" },
    };

    // Sorted by shown name; of namesakes the one whose file really has that name comes first.
    const std::vector<std::string> shownInOrder { "caf" + replacement, "caf" + replacement + " (3)",
                                                  "caf" + replacement + " (2)" };
    const std::map<std::string, std::string> fileOfShownName { { shownInOrder[0], files[1].rawName },
                                                               { shownInOrder[1], files[0].rawName },
                                                               { shownInOrder[2], files[2].rawName } };
    std::map<std::string, std::string> gainOfFile;
    for (const auto& file : files)
        gainOfFile[file.rawName] = file.inputGain;

    for (const auto& shown : shownInOrder)
    {
        SCOPED_TRACE (shown);
        ToolbarRig rig;
        auto& t = *rig.toolbar;

        for (const auto& file : files)
            rig.user.writeRawNamedPreset (file.rawName, document (param ("inputGain", file.inputGain)));

        t.rebuildPresetList();
        ASSERT_EQ (userNames (t), shownInOrder);

        const auto index = t.indexOf (juce::String::fromUTF8 (shown.c_str()), true);
        const auto& chosenFile = fileOfShownName.at (shown);
        t.applyPresetEntry (index);

        // The right file is applied, ticked alone, published, and found again by a reopened editor.
        EXPECT_EQ (rig.harness.get ("inputGain"), std::stof (gainOfFile.at (chosenFile)));
        EXPECT_EQ (tickedEntries (t), std::vector<int> { index });
        EXPECT_EQ (rig.harness.processor.apvts.state.getProperty ("talvoPresetName").toString().toStdString(), shown);
        EXPECT_EQ (rig.makeToolbar()->currentIndex, index);

        // SAVE writes over the chosen file only when its shown name is its file name; otherwise it
        // asks for a name. No other file changes either way.
        rig.harness.set ("compThresh", -30.0f);
        t.saveButton.onClick();
        const auto showsItsFileName = chosenFile == shown;
        EXPECT_EQ (t.namingMode, ! showsItsFileName);

        for (const auto& file : files)
        {
            const auto text = rawFileText (rig.user, file.rawName);
            const auto overwritten = text.find ("\"-30.0\"") != std::string::npos;
            EXPECT_EQ (overwritten, showsItsFileName && file.rawName == chosenFile) << file.rawName;
            EXPECT_EQ (overwritten, text != document (param ("inputGain", file.inputGain))) << file.rawName;
        }

        // Asked for a name, OK with the offered one makes a file of that name, and selects it.
        if (t.namingMode)
        {
            EXPECT_EQ (t.nameEditor().getText().toStdString(), shown);
            t.okButton.onClick();
            EXPECT_FALSE (t.namingMode) << t.messageLine.getText();
            EXPECT_NE (rawFileText (rig.user, shown).find ("\"-30.0\""), std::string::npos);
            EXPECT_EQ (t.currentName.toStdString(), shown);
            EXPECT_EQ (t.presets[static_cast<size_t> (t.currentIndex)].name.toStdString(), shown);
            EXPECT_EQ (tickedEntries (t), std::vector<int> { t.currentIndex });

            for (const auto& file : files)
                EXPECT_EQ (rawFileText (rig.user, file.rawName), document (param ("inputGain", file.inputGain)));
        }
    }
}

// A user preset named exactly like a factory preset keeps its name and, as the preset rules say,
// ticks both items while current. Each still names one file for SAVE: the user entry its own, the
// factory entry none (a reopened session finds the factory entry first, and SAVE then asks).
TEST (UserPresets, AUserPresetNamedLikeAFactoryPresetKeepsItsNameAndSaveStillNamesOneFile)
{
    ToolbarRig rig;
    auto& t = *rig.toolbar;
    const auto original = document (param ("inputGain", "-6"));
    chooseUserPreset (rig, "Init", original);

    const auto userIndex = t.indexOf ("Init", true);
    EXPECT_EQ (t.currentIndex, userIndex);
    EXPECT_EQ (tickedEntries (t), (std::vector<int> { t.indexOf ("Init", false), userIndex }));

    rig.harness.set ("compThresh", -30.0f);
    t.saveButton.onClick();
    EXPECT_FALSE (t.namingMode);
    EXPECT_NE (fileText (rig.user.presetFile ("Init")).find ("\"-30.0\""), std::string::npos);

    auto reopened = rig.makeToolbar();
    EXPECT_EQ (reopened->currentIndex, reopened->indexOf ("Init", false));
    rig.harness.set ("compThresh", -20.0f);
    reopened->saveButton.onClick();
    EXPECT_TRUE (reopened->namingMode);
    EXPECT_NE (fileText (rig.user.presetFile ("Init")).find ("\"-30.0\""), std::string::npos);
}
