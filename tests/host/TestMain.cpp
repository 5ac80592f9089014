#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include "tests/support/TempFolder.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include <sys/stat.h>

namespace
{
// A bare Xvfb has no window manager, so atoms JUCE asks about may not exist;
// JUCE applications ignore the resulting X errors, and so does the test host.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
} // namespace

// Every test process works in a private root of its own, made by mkdtemp
// and removed at exit. Its home/ is HOME, so no test reads or writes a real
// user's settings, presets or data folder (JUCE 7 ignores XDG_CONFIG_HOME).
// Its tmp/ is TMPDIR, JUCE's temp folder: TemporaryFile, createTempFile and
// ScopedTempFolder land there, so no test shares a name in /tmp with a test
// of another process or clone. Child processes inherit both. The root is in
// /tmp whatever TMPDIR says and open to all (0755, tmp/ 1777 as /tmp is): a
// child run as nobody must reach a fresh HOME inside it.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    juce::File root;
    try
    {
        root = brivane::test::makeTempFolder ("brivane-test-", 0755, juce::File ("/tmp"));
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "%s\n", e.what());
        return 1;
    }
    const auto home = root.getChildFile ("home");
    const auto tmp = root.getChildFile ("tmp");
    if (::mkdir (home.getFullPathName().toRawUTF8(), 0755) != 0 || ::mkdir (tmp.getFullPathName().toRawUTF8(), 0700) != 0
        || ::chmod (tmp.getFullPathName().toRawUTF8(), 01777) != 0)
    {
        std::perror (root.getFullPathName().toRawUTF8());
        root.deleteRecursively();
        return 1;
    }
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    setenv ("TMPDIR", tmp.getFullPathName().toRawUTF8(), 1);
    unsetenv ("XDG_CONFIG_HOME");

    XInitThreads();
    XSetErrorHandler (ignoreXError);

    juce::ScopedJuceInitialiser_GUI juce;
    const int result = RUN_ALL_TESTS();

    root.deleteRecursively();
    return result;
}
