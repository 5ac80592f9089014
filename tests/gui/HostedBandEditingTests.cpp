// The band editor as a host sees it: the built VST3 with its editor open in
// a host window on the virtual display, clicked with real X pointer events.

#include "tests/gui/ProductWindow.h"
#include "tests/host/TestHost.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cmath>

namespace
{
using namespace brivane::test;

// The pointer of the X server, moved and clicked as a user's would be.
struct XPointer
{
    XPointer() : display (XOpenDisplay (nullptr)) {}
    ~XPointer()
    {
        if (display == nullptr)
            return;
        // Parked in the screen's far corner, away from the windows of later tests.
        const int screen = DefaultScreen (display);
        XTestFakeMotionEvent (display, screen, DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1, CurrentTime);
        XCloseDisplay (display);
    }

    void moveTo (juce::Point<int> screen)
    {
        XTestFakeMotionEvent (display, -1, screen.x, screen.y, CurrentTime);
        XFlush (display);
        pumpMessages (60);
    }

    void click()
    {
        for (const bool down : { true, false })
        {
            XTestFakeButtonEvent (display, 1, down ? True : False, CurrentTime);
            XFlush (display);
            pumpMessages (60);
        }
    }

    Display* display;
};

using HostedBandEditing = WithProductWindow;

TEST_F (HostedBandEditing, TrackHandleClickedInTheHostedEditorChangesLatencyAndOutput)
{
    XPointer pointer;
    ASSERT_NE (pointer.display, nullptr);
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    ASSERT_TRUE (XTestQueryExtension (pointer.display, &eventBase, &errorBase, &major, &minor));

    // Where band 1's column and its track handle lie in the window, read
    // from the in-process window of the same code and settings.
    auto& band1 = *display->bandViewers[0];
    ASSERT_EQ (band1.mode, bandOn);
    const auto columnAt = editor->getLocalPoint (display, juce::Point<int> ((int) display->frequencyAxis.toPixel (100.0), display->getHeight() / 3));
    auto& fork = *band1.trackPitchHandle;
    const auto forkAt = editor->getLocalPoint (&fork, fork.getLocalBounds().getCentre());
    closeWindow();

    constexpr double rate = 48000.0;
    constexpr int block = 512;
    juce::String error;
    auto plugin = loadBrivane (rate, block, &error);
    ASSERT_NE (plugin, nullptr) << error;
    // Only the dry signal, so the output is the input delayed by the latency.
    ASSERT_TRUE (restoreHostedState (*plugin, { { "level_h2", -80.0 }, { "level_h3", -80.0 },
                                                { "level_h4", -80.0 }, { "level_h5", -80.0 } }));
    plugin->prepareToPlay (rate, block);
    ASSERT_EQ (measuredDelay (*plugin, block), 5);
    ASSERT_EQ (plugin->getLatencySamples(), 5);

    std::unique_ptr<juce::AudioProcessorEditor> host (plugin->createEditorIfNeeded());
    ASSERT_NE (host, nullptr);
    host->setVisible (true);
    host->addToDesktop (0);
    ASSERT_TRUE (pumpUntil ([&] { return host->isShowing(); }));
    pumpMessages (500); // the plug-in's own window, on its own X connection, is embedded and mapped

    // The plug-in handles the X events on its own connection, in the host's
    // message loop, and shows the track handle only once the hover has
    // reached it: on a loaded machine the first click can come before that
    // and land on the band's column, which changes nothing. So the gesture
    // is repeated until the mode follows, a few times at most.
    const auto origin = host->getScreenPosition();
    juce::ValueTree params;
    const auto isTracking = [&] {
        params = readHostedState (*plugin).getChildWithName ("params");
        return (int) params.getProperty ("band1mode") == 2;
    };
    for (int attempt = 0; attempt < 5 && ! isTracking(); ++attempt)
    {
        pointer.moveTo (origin + columnAt); // hovering selects the band, which shows its track handle
        pumpMessages (100 * attempt);
        pointer.moveTo (origin + forkAt);
        pointer.click();
        pumpUntil (isTracking, 2000);
    }
    EXPECT_TRUE (isTracking());
    EXPECT_NEAR ((double) params.getProperty ("band1freq"), 27.386127, 1e-4);

    EXPECT_EQ (measuredDelay (*plugin, block), 2053);
    EXPECT_EQ (plugin->getLatencySamples(), 2053);

    host.reset();
    plugin->releaseResources();
}
} // namespace
