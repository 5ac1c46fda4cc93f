#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

namespace
{
// The whole suite runs as a throw-away user: HOME and XDG_CONFIG_HOME point into a fresh temporary
// folder, so no test (nor JUCE, which writes caches under HOME) reads or writes the real home, and
// the user preset folder every editor opens starts empty. Tests that need their own user nest a
// ScopedUserHome inside this one.
class SuiteUserHome
{
public:
    SuiteUserHome()
    {
        std::string pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                  .getChildFile ("mirovel-suite-XXXXXX")
                                  .getFullPathName()
                                  .toStdString();

        if (::mkdtemp (pattern.data()) == nullptr)
            return;

        root = juce::File (pattern);
        const auto home = root.getChildFile ("home");
        const auto config = root.getChildFile ("config");
        home.createDirectory();
        config.createDirectory();
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", config.getFullPathName().toRawUTF8(), 1);
    }

    ~SuiteUserHome()
    {
        if (root != juce::File())
            root.deleteRecursively();
    }

private:
    juce::File root;
};
} // namespace

// JUCE objects such as the parameter tree expect a message manager on the main thread.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    SuiteUserHome userHome;
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }
    return result;
}
