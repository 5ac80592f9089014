#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>

// Every test process gets a fresh HOME, so no test reads or writes a real
// user's settings, presets or data folder (JUCE 7 ignores XDG_CONFIG_HOME).
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    std::string tmpl = "/tmp/brivane-test-XXXXXX";
    if (char* dir = mkdtemp (tmpl.data()))
    {
        setenv ("HOME", dir, 1);
        unsetenv ("XDG_CONFIG_HOME");
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();

    juce::File (tmpl).deleteRecursively();
    return result;
}
