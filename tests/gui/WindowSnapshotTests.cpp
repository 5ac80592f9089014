// Pictures of the whole product window under the build tree
// (tests/gui/snapshots) for a person to look at: at its three sizes, alone and
// with the about page open (window@<percent>, about@125, about-page@2x), and
// fed by the processor with a tone in each state a person should look at
// (main-<state>@<percent>).
#include "editor/ColourIds.h"
#include "tests/engine/EngineFixture.h"
#include "tests/gui/ProductWindow.h"
#include "tests/support/SnapshotPng.h"

namespace
{
namespace bid = brivane::id;

void writePng (const juce::Image& image, const juce::String& name)
{
    brivane::test::writeSnapshotPng (image, juce::File (BRIVANE_SNAPSHOT_DIR), name);
}

using WindowSnapshots = WithProductWindow;

TEST_F (WindowSnapshots, WindowAtEverySizeAndTheAboutPage)
{
    const auto controls = gui->getColour (cid::bgcontrols, {});
    const auto topRow = gui->getColour (cid::dispbackground, {});

    for (const int percent : { 90, 125, 200 })
    {
        params().setProperty (qrel::id::guiscaleinst, percent, nullptr);
        const float s = (float) percent / 100.0f;
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (500.0f * s));
        ASSERT_EQ (image.getHeight(), juce::roundToInt (400.0f * s));

        auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * s), (int) (y * s)); };
        EXPECT_EQ (at (150, 14), topRow) << percent;         // top row, between the title and the preset bar
        EXPECT_EQ (at (5, 390), controls) << percent;        // lower left corner
        EXPECT_NE (at (40, 300), controls) << percent;       // the H1 slider's track area
        writePng (image, "window@" + juce::String (percent));
    }

    params().setProperty (qrel::id::guiscaleinst, 125, nullptr);
    gui->showGlobalSettings();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_LE (brivane::test::colourDistance (image.getPixelAt (312, 250), gui->getColour (cid::dialogbg, {})), 6)
        << "the page's background at the window's centre";
    writePng (image, "about@125");

    auto about = gui->aboutScreen->createComponentSnapshot (gui->aboutScreen->getLocalBounds(), true, 2.0f);
    writePng (about, "about-page@2x");
}

struct MainWindowSnapshots : WithProductWindow
{
    // A second of a 110 Hz tone through the processor, its timer ticking
    // about 30 times a second as it publishes the curves the display shows.
    void feedTone()
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        if (! prepared)
        {
            processor->setRateAndBufferSizeDetails (rate, block);
            processor->prepareToPlay (rate, block);
            prepared = true;
        }
        const auto tone = brivane::test::sineHz (48000, rate, 110.0, 0.5);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        for (size_t pos = 0; pos + block <= tone.size(); pos += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, tone.data() + pos, block);
            processor->processBlock (buffer, midi);
            if ((pos / block) % 3 == 2)
                processor->timerTick();
        }
    }

    // Fresh curves that show the state (releasing bypass clears the display),
    // and one timer tick with the pointer away from the columns: solo buttons
    // then show only while soloed. Runs no message loop, so an open menu
    // stays open.
    void settle()
    {
        feedTone();
        juce::Desktop::setMousePosition (editor->localPointToGlobal (juce::Point<int> (-10, -10)));
        gui->onTimer();
    }

    bool prepared = false;

    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    // Pixels of the region (in window coordinates at scale 1) that differ.
    static int differing (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> region, float scale)
    {
        const auto r = region.toFloat() * scale;
        int n = 0;
        for (int y = (int) r.getY(); y < (int) r.getBottom(); ++y)
            for (int x = (int) r.getX(); x < (int) r.getRight(); ++x)
                n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
        return n;
    }
};

TEST_F (MainWindowSnapshots, EveryStateAtEverySize)
{
    showOnDesktop();
    setBand (0, { bandOn, 110.0, 1.0, 0.0 });
    params().setProperty (bid::dynamics, 0.5, nullptr);

    // Each state from the default one, with the part of the window it changes.
    const struct
    {
        const char* name;
        std::function<void()> enter, leave;
        juce::Rectangle<int> changes;
    } states[] = {
        { "default", [] {}, [] {}, {} },
        { "solo-h3", [this] { params().setProperty (bid::solo_h[2], true, nullptr); },
          [this] { params().setProperty (bid::solo_h[2], false, nullptr); }, { 100, 220, 175, 180 } },
        { "strength-0", [this] { params().setProperty (bid::strength, 0.0, nullptr); },
          [this] { params().setProperty (bid::strength, 100.0, nullptr); }, { 100, 220, 175, 180 } },
        { "mono-output", [this] { params().setProperty (qrel::id::numoutch, 1, nullptr); },
          [this] { params().setProperty (qrel::id::numoutch, 2, nullptr); }, { 299, 296, 173, 50 } },
        { "bypassed", [this] { params().setProperty (qrel::id::bypass, true, nullptr); },
          [this] { params().setProperty (qrel::id::bypass, false, nullptr); }, { 477, 4, 20, 20 } },
        { "overlay-open", [this] { gui->showGlobalSettings(); }, [this] { gui->closeOverlay(); gui->removeChildComponent (gui->aboutScreen.get()); },
          { 150, 150, 200, 100 } },
        { "size-menu-open", [this] {
              // The menu opens at once; the picture is taken before its timer
              // runs, which closes it while another process has the focus.
              const int children = gui->getNumChildComponents();
              mouse->click (*gui->sizeButton);
              EXPECT_EQ (gui->getNumChildComponents(), children + 1) << "the menu opens"; },
          [this] {
              const int children = gui->getNumChildComponents();
              juce::PopupMenu::dismissAllActiveMenus();
              // The menu goes, and the button lets go of the pointer once the
              // desktop sees it elsewhere.
              EXPECT_TRUE (brivane::test::pumpUntil ([&] {
                  return gui->getNumChildComponents() == children - 1 && gui->sizeButton->getState() == juce::Button::buttonNormal;
              })); },
          { 380, 300, 100, 70 } },
    };

    for (const int percent : { 90, 125, 200 })
    {
        params().setProperty (qrel::id::guiscaleinst, percent, nullptr);
        settle();
        const float scale = (float) percent / 100.0f;
        const auto reference = snapshot();
        ASSERT_EQ (reference.getWidth(), juce::roundToInt (500.0f * scale));

        for (const auto& s : states)
        {
            s.enter();
            settle();
            const auto image = snapshot();
            writePng (image, "main-" + juce::String (s.name) + "@" + juce::String (percent));
            if (! s.changes.isEmpty())
            {
                EXPECT_GT (differing (image, reference, s.changes, scale), 20) << s.name << " at " << percent;
            }
            s.leave();
            brivane::test::pumpMessages (20);
        }
    }
}
} // namespace
