#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

// Sets an environment variable (or removes it, for nullopt) and puts the old state back on
// destruction.
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const std::optional<std::string>& value) : name (variableName)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        set (value);
    }

    ~ScopedEnvironmentVariable() { set (previous); }

private:
    void set (const std::optional<std::string>& value)
    {
        if (value)
            ::setenv (name, value->c_str(), 1);
        else
            ::unsetenv (name);
    }

    const char* name;
    std::optional<std::string> previous;

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};

// A throw-away user: HOME and XDG_CONFIG_HOME point into a fresh temporary folder for the
// object's lifetime, so no test reads or writes the real home. Both are put back and the folder is
// removed afterwards.
class ScopedUserHome
{
public:
    ScopedUserHome()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("mirovel-user-"
                                   + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()))),
          home (root.getChildFile ("home")),
          configHome (root.getChildFile ("config")),
          created (home.createDirectory().wasOk() && configHome.createDirectory().wasOk()),
          homeVariable ("HOME", home.getFullPathName().toStdString()),
          configVariable ("XDG_CONFIG_HOME", configHome.getFullPathName().toStdString())
    {
        jassert (created);
    }

    ~ScopedUserHome() { root.deleteRecursively(); }

    // Where the presets of this user belong, spelled out independently of the code under test.
    juce::File presetFolder() const
    {
        return configHome.getChildFile ("TALVO Audio").getChildFile ("Mirovel Channel").getChildFile ("Presets");
    }

    juce::File presetFile (const juce::String& name) const
    {
        return presetFolder().getChildFile (name + ".mirvpreset");
    }

    void writePreset (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        presetFolder().createDirectory();
        writeFile (presetFile (name), bytes);
    }

    // Exactly these bytes, an empty file for none (JUCE's replaceWithData deletes the file then).
    static void writeFile (const juce::File& file, const juce::MemoryBlock& bytes)
    {
        file.deleteFile();
        juce::FileOutputStream out (file);
        jassert (out.openedOk());

        if (! bytes.isEmpty()) // an empty block has no data pointer to pass
            out.write (bytes.getData(), bytes.getSize());
    }

    void writePreset (const juce::String& name, const std::string& text) const
    {
        writePreset (name, juce::MemoryBlock (text.data(), text.size()));
    }

    // A preset file whose name before the extension is exactly these bytes, text or not.
    void writeRawNamedPreset (const std::string& nameBytes, const std::string& text) const
    {
        presetFolder().createDirectory();
        std::ofstream out (presetFolder().getFullPathName().toStdString() + "/" + nameBytes + ".mirvpreset",
                           std::ios::binary | std::ios::trunc);
        out << text;
        jassert (out.good());
    }

    // Every file and folder below the root, hidden ones included, as sorted relative paths.
    juce::StringArray everythingBelowRoot() const
    {
        juce::StringArray paths;
        for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories))
            paths.add (entry.getFile().getRelativePathFrom (root));
        paths.sort (false);
        return paths;
    }

    const juce::File root;
    const juce::File home;
    const juce::File configHome;

private:
    bool created;
    ScopedEnvironmentVariable homeVariable;
    ScopedEnvironmentVariable configVariable;

    JUCE_DECLARE_NON_COPYABLE (ScopedUserHome)
};

// Makes a folder the working directory for the object's lifetime.
class ScopedWorkingDirectory
{
public:
    explicit ScopedWorkingDirectory (const juce::File& folder) { folder.setAsCurrentWorkingDirectory(); }

    ~ScopedWorkingDirectory() { previous.setAsCurrentWorkingDirectory(); }

private:
    juce::File previous = juce::File::getCurrentWorkingDirectory();

    JUCE_DECLARE_NON_COPYABLE (ScopedWorkingDirectory)
};

// Collects the lines written through juce::Logger while it exists.
class LogCapture : public juce::Logger
{
public:
    LogCapture() { juce::Logger::setCurrentLogger (this); }
    ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }

    void logMessage (const juce::String& message) override { lines.add (message); }

    juce::StringArray lines;
};
