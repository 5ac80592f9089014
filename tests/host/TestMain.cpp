#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <string>

namespace
{
// A bare Xvfb has no window manager, so atoms JUCE asks about may not exist;
// JUCE applications ignore the resulting X errors, and so does the test host.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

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

    XInitThreads();
    XSetErrorHandler (ignoreXError);

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();

    juce::File (tmpl).deleteRecursively();
    return result;
}
