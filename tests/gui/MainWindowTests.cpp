// The product window as a user meets it: layout, solo rules, hover reveal,
// undo and redo, shortcuts, screenshots, the size menu, the settings overlay
// and the rebuild on a colour-scheme change. Input goes through the peer.
#include "editor/ColourIds.h"
#include "framework/DataFolder.h"
#include "tests/gui/ProductWindow.h"

#include <limits>
#include <vector>

namespace
{
namespace bid = brivane::id;
using MainWindow = WithProductWindow;
using brivane::test::pumpMessages;
using brivane::test::pumpUntil;

// Gathers 26 controls, then checks that each lies inside the window and draws somewhere, that no
// two unrelated controls share more than a two-pixel strip, and that solos, captions and knobs sit
// where they belong relative to their partners.
TEST_F (MainWindow, EveryControlLiesInsideTheWindowApartFromTheOthersAndBesideItsOwn)
{
    // The inner window's size is in unscaled units, so every bounds check below is in the 500 by
    // 400 space, whatever scale the editor around it shows.
    ASSERT_EQ (gui->getLocalBounds(), juce::Rectangle<int> (500, 400));

    // Each control with the area it draws in. A horizontal slider draws its
    // groove and thumb (with the thumb's shadow) in a lane 20 pixels high
    // along its middle; the rest of it is background.
    struct Control
    {
        // Used only to name the control in a failure message.
        juce::String name;
        juce::Component* component;
        // The part checked for overlaps; for most controls this is the whole bounds, for the knobs
        // a narrower lane.
        juce::Rectangle<int> area;
    };
    std::vector<Control> controls;
    // Records a control's full bounds as the area it draws in.
    const auto add = [&] (const juce::String& name, juce::Component& c)
    { controls.push_back ({ name, &c, c.getBounds() }); };
    add ("title", *gui->titleButton);
    add ("preset bar", *gui->presetSection);
    add ("undo", *gui->undoButton);
    add ("redo", *gui->redoButton);
    add ("bypass", *gui->bypassButton);
    add ("display", *gui->spectrumDisplay);
    add ("phase match", *gui->phaseMatchButton);
    add ("size", *gui->sizeButton);
    for (int i = 0; i < 5; ++i)
    {
        add ("slider H" + juce::String (i + 1), *gui->levelSliders[(size_t) i]);
        add ("solo H" + juce::String (i + 1), *gui->soloButtons[(size_t) i]);
    }
    for (int j = 0; j < 4; ++j)
    {
        auto& knob = *gui->knobs[(size_t) j];
        // The knob's area keeps its width and centre but only 20 pixels of height: a knob at y 50
        // with height 100 has its centre at 100, so its area runs from y 90 to 110.
        controls.push_back ({ "knob " + knob.getName(), &knob, knob.getBounds().withSizeKeepingCentre (knob.getWidth(), 20) });
        add ("caption " + knob.getName(), *gui->knobLabels[(size_t) j]);
    }
    // Eight single controls plus five sliders, five solos, four knobs and four captions make 26; a
    // control missing from the lists fails here first.
    ASSERT_EQ (controls.size(), 26u);

    // A solo button sits on its slider's foot and a caption on its knob;
    // no other two controls share more than a border strip two pixels
    // thick (the icon buttons' padding).
    const auto belongTogether = [this] (juce::Component* a, juce::Component* b)
    {
        // Matches a pair in either order, because the loop below visits each unordered pair only
        // once, with the lower index first.
        for (size_t i = 0; i < 5; ++i)
            if ((a == gui->soloButtons[i].get() && b == gui->levelSliders[i].get())
                || (b == gui->soloButtons[i].get() && a == gui->levelSliders[i].get()))
                return true;
        for (size_t j = 0; j < 4; ++j)
            if ((a == gui->knobLabels[j].get() && b == gui->knobs[j].get()) || (b == gui->knobLabels[j].get() && a == gui->knobs[j].get()))
                return true;
        return false;
    };
    // With n starting at m + 1, each pair is checked once: 26 controls give 325 pairs.
    for (size_t m = 0; m < controls.size(); ++m)
    {
        const auto& a = controls[m];
        // Containment uses the full bounds, not the narrowed area, so a knob's background must fit
        // in the window too.
        EXPECT_TRUE (gui->getLocalBounds().contains (a.component->getBounds())) << a.name << " lies outside the window";
        EXPECT_FALSE (a.area.isEmpty()) << a.name;
        for (size_t n = m + 1; n < controls.size(); ++n)
        {
            const auto& b = controls[n];
            if (belongTogether (a.component, b.component))
                continue;
            const auto shared = a.area.getIntersection (b.area);
            // A pair passes if the shared rectangle is at most 2 pixels in either direction: a 2
            // by 40 strip passes, a 3 by 40 one fails, and no overlap gives 0 by 0, which passes.
            EXPECT_TRUE (shared.getWidth() <= 2 || shared.getHeight() <= 2) << a.name << " overlaps " << b.name;
        }
    }

    for (size_t i = 0; i < 5; ++i)
    {
        const auto slider = gui->levelSliders[i]->getBounds(), solo = gui->soloButtons[i]->getBounds();
        EXPECT_EQ (solo.getCentreX(), slider.getCentreX()) << "solo H" << i + 1 << " centred under its slider";
        // With the next check, the solo starts below its slider's middle and reaches at least to
        // the slider's bottom, so it sits on the slider's foot.
        EXPECT_GT (solo.getY(), slider.getCentreY()) << i;
        EXPECT_GE (solo.getBottom(), slider.getBottom()) << i;
        if (i > 0)
        {
            // Strictly greater, so neighbouring sliders leave a gap between them.
            EXPECT_GT (slider.getX(), gui->levelSliders[i - 1]->getRight()) << "H1 to H5 from left to right";
        }
    }
    for (size_t j = 0; j < 4; ++j)
    {
        const auto knob = gui->knobs[j]->getBounds(), caption = gui->knobLabels[j]->getBounds();
        EXPECT_LT (caption.getY(), knob.getY()) << "caption " << j << " above its knob";
        EXPECT_LE (caption.getBottom(), knob.getCentreY()) << j;
        const int sharedWidth = caption.getHorizontalRange().getIntersectionWith (knob.getHorizontalRange()).getLength();
        // At least 90 % of the caption's width over the knob, in integers: a caption 80 wide needs
        // a shared width of 72, since 720 is not below 720.
        EXPECT_GE (sharedWidth * 10, caption.getWidth() * 9) << "caption " << j << " over its knob";
        if (j > 0)
        {
            EXPECT_GT (knob.getY(), gui->knobs[j - 1]->getY()) << "the knobs one under the other";
        }
    }

    // A window too low for the top row leaves no room above the display.
    gui->setSize (500, 40);
    // The top row keeps its 20 pixels, and the display is given a height of 0 rather than a
    // negative one.
    EXPECT_EQ (gui->spectrumDisplay->getBounds(), juce::Rectangle<int> (0, 20, 500, 0));
    gui->setSize (500, 400);
}

// Each case writes the solos into the state, waits until the buttons show them, clicks one
// column's button with or without Shift and checks the state at once and the buttons' look after
// the message loop runs.
TEST_F (MainWindow, SoloClicksFollowTheSoloRules)
{
    showOnDesktop();
    const auto toggles = [this]
    {
        std::array<bool, 5> on {};
        for (size_t i = 0; i < 5; ++i)
            on[i] = gui->soloButtons[i]->getToggleState();
        return on;
    };
    const struct
    {
        const char* name;
        std::array<bool, 5> before;
        // Zero-based: column 2 is H3's button.
        int column;
        bool shift;
        std::array<bool, 5> after;
    } cases[] = {
        { "plain click with H2 on", { 0, 1, 0, 0, 0 }, 2, false, { 0, 0, 1, 0, 0 } },
        { "shift-click with H2 on", { 0, 1, 0, 0, 0 }, 2, true, { 0, 1, 1, 0, 0 } },
        { "click on the soloed H3", { 0, 1, 1, 0, 0 }, 2, false, { 0, 1, 0, 0, 0 } },
        { "shift-click on the soloed H3", { 1, 0, 1, 0, 0 }, 2, true, { 1, 0, 0, 0, 0 } },
        { "plain click with none on", { 0, 0, 0, 0, 0 }, 0, false, { 1, 0, 0, 0, 0 } },
    };
    // The cases show the rules: a plain click on an unsoloed band makes it the only solo, Shift
    // adds it to the others, and a click, with or without Shift, on a soloed band turns only that
    // band off.
    for (const auto& c : cases)
    {
        setSolos (c.before);
        // The buttons follow the state through the message loop, so the click waits until every
        // toggle matches the case's starting state.
        ASSERT_TRUE (pumpUntil ([&] { return toggles() == c.before; })) << c.name;
        auto& button = *gui->soloButtons[(size_t) c.column];
        // An unsoloed button is otherwise shown only on hover, and JUCE does not deliver clicks to
        // an invisible component.
        button.setVisible (true);
        mouse->click (button, c.shift ? juce::ModifierKeys::shiftModifier : 0);
        mouse->pause();
        EXPECT_EQ (solos(), c.after) << c.name;
        EXPECT_TRUE (pumpUntil ([&] { return toggles() == c.after; })) << c.name << ": the look follows the state";
    }
}

// The enabled sliders are those both the solo rule and the strength rule allow: at strength 0 only
// H1 is allowed, so with H2 soloed no slider is enabled.
TEST_F (MainWindow, LevelSlidersAreEnabledBySolosAndStrength)
{
    const struct
    {
        const char* name;
        std::array<bool, 5> solos;
        double strength;
        std::array<bool, 5> enabled;
    } cases[] = {
        { "no solo", { 0, 0, 0, 0, 0 }, 100.0, { 1, 1, 1, 1, 1 } },
        { "H3 soloed", { 0, 0, 1, 0, 0 }, 100.0, { 0, 0, 1, 0, 0 } },
        { "H1 and H3 soloed", { 1, 0, 1, 0, 0 }, 100.0, { 1, 0, 1, 0, 0 } },
        { "strength 0", { 0, 0, 0, 0, 0 }, 0.0, { 1, 0, 0, 0, 0 } },
        { "strength 0 with H2 soloed", { 0, 1, 0, 0, 0 }, 0.0, { 0, 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        // The checks follow without running the message loop, so the sliders must follow these
        // property changes synchronously.
        params().setProperty (bid::strength, c.strength, nullptr);
        setSolos (c.solos);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ (gui->levelSliders[(size_t) i]->isEnabled(), c.enabled[(size_t) i]) << c.name << ", H" << i + 1;
    }

    // Drive and Spread follow Dynamics and the output channels.
    params().setProperty (bid::dynamics, 0.0, nullptr);
    // Dynamics at 0 disables knob 1 with its caption; any positive value, such as 0.01, enables it
    // again.
    EXPECT_FALSE (gui->knobs[1]->isEnabled());
    EXPECT_FALSE (gui->knobLabels[1]->isEnabled());
    params().setProperty (bid::dynamics, 0.01, nullptr);
    EXPECT_TRUE (gui->knobs[1]->isEnabled());

    params().setProperty (bid::stereospread, 0.5, nullptr);
    // With one output channel the spread knob is disabled and shows 0, while the stored 0.5 stays
    // and reappears when two channels return.
    params().setProperty (qrel::id::numoutch, 1, nullptr);
    EXPECT_FALSE (gui->knobs[2]->isEnabled());
    EXPECT_FALSE (gui->knobLabels[2]->isEnabled());
    // The knob's value is normalised; its range turns it back into parameter units before the
    // comparison.
    EXPECT_EQ (gui->knobs[2]->range->convertFrom0to1 ((float) gui->knobs[2]->getValue()), 0.0f) << "mono shows 0";
    params().setProperty (qrel::id::numoutch, 2, nullptr);
    EXPECT_TRUE (gui->knobs[2]->isEnabled());
    EXPECT_NEAR (gui->knobs[2]->range->convertFrom0to1 ((float) gui->knobs[2]->getValue()), 0.5f, 1e-5f);
    EXPECT_EQ ((double) params().getProperty (bid::stereospread), 0.5) << "the switch leaves the value alone";
}

// The hover logic reads time from the window's clock, replaced here by a variable, and its timer
// callback is called directly, so each step happens at an exact time.
TEST_F (MainWindow, HoverRevealsASoloButtonAfterItsDelay)
{
    showOnDesktop();
    double now = 1000.0;
    gui->clock = [&now] { return now; };
    const auto overColumn = [this] (int i)
    {
        auto& s = *gui->levelSliders[(size_t) i];
        juce::Desktop::setMousePosition (s.localPointToGlobal (s.getLocalBounds().getCentre()));
    };
    const auto shown = [this]
    {
        std::array<bool, 5> v {};
        for (int i = 0; i < 5; ++i)
            v[(size_t) i] = gui->soloButtons[(size_t) i]->isVisible();
        return v;
    };
    // Sets the clock, runs one timer step and returns which solo buttons are visible.
    const auto tickAt = [&] (double t) { now = t; gui->onTimer(); return shown(); };
    using V = std::array<bool, 5>;

    // H5 stays soloed throughout, so its button shows in every step; hovering starts over H3 at t
    // = 1000.
    setSolos ({ 0, 0, 0, 0, 1 });
    overColumn (2);
    EXPECT_EQ (tickAt (1000.0), (V { 0, 0, 0, 0, 1 })) << "a soloed button always shows";
    EXPECT_EQ (tickAt (1250.0), (V { 0, 0, 0, 0, 1 })) << "250 ms is not yet enough";
    EXPECT_EQ (tickAt (1251.0), (V { 0, 0, 1, 0, 1 }));
    EXPECT_EQ (tickAt (1400.0), (V { 0, 0, 1, 0, 1 })) << "it stays while the mouse stays";

    overColumn (3);
    // H3's button hides in the same step in which H4's appears, so at most one unsoloed button is
    // revealed at a time.
    EXPECT_EQ (tickAt (1899.0), (V { 0, 0, 0, 1, 1 })) << "the next column within 500 ms shows at once";

    // A point inside the window but off the slider columns ends the hover.
    juce::Desktop::setMousePosition (gui->localPointToGlobal (juce::Point<int> (300, 100)));
    EXPECT_EQ (tickAt (3000.0), (V { 0, 0, 0, 0, 1 }));
    overColumn (1);
    // Only 100 ms over H1 after the tick at 3000, below the delay that held back H3's button at
    // 1250.
    EXPECT_EQ (tickAt (3100.0), (V { 0, 0, 0, 0, 1 })) << "after a pause the delay applies again";

    // Above and left of the editor, so the mouse is outside the window altogether.
    juce::Desktop::setMousePosition (editor->localPointToGlobal (juce::Point<int> (-20, -20)));
    EXPECT_EQ (tickAt (9000.0), (V { 0, 0, 0, 0, 1 })) << "outside the window only solos show";
    EXPECT_EQ (gui->hoverColumn, 1) << "and the hover state is kept";

    gui->showGlobalSettings();
    overColumn (1);
    // The first tick starts the hover over H1; the second, 1000 ms later and far past the delay,
    // would reveal H1's button if the overlay allowed it.
    tickAt (20000.0);
    EXPECT_EQ (tickAt (21000.0), (V { 0, 0, 0, 0, 1 })) << "nothing is revealed under the overlay";
}

TEST_F (MainWindow, UndoAndRedoButtonsFollowTheHistoryAndActOnClicks)
{
    showOnDesktop();
    EXPECT_FALSE (gui->undoButton->isEnabled());
    EXPECT_FALSE (gui->redoButton->isEnabled());

    // The buttons follow the history when its change message arrives.
    params().setProperty (bid::level_h[1], -6.0, &undo());
    // Closes the step, so one undo reverts exactly the level change.
    undo().beginNewTransaction();
    EXPECT_TRUE (pumpUntil ([this] { return gui->undoButton->isEnabled(); }));
    EXPECT_FALSE (gui->redoButton->isEnabled());

    mouse->click (*gui->undoButton);
    // The earlier value is not known here, only that the undo moved it away from -6.
    EXPECT_NE ((double) params().getProperty (bid::level_h[1]), -6.0);
    EXPECT_TRUE (pumpUntil ([this] { return gui->redoButton->isEnabled(); }));
    EXPECT_FALSE (gui->undoButton->isEnabled());

    mouse->pause();
    mouse->click (*gui->redoButton);
    EXPECT_EQ ((double) params().getProperty (bid::level_h[1]), -6.0);

    // The bypass switch flips the state and shows "processing" while it is off.
    const bool bypassed = (bool) params().getProperty (qrel::id::bypass);
    EXPECT_EQ (gui->bypassButton->getToggleState(), ! bypassed);
    mouse->pause();
    mouse->click (*gui->bypassButton);
    EXPECT_EQ ((bool) params().getProperty (qrel::id::bypass), ! bypassed);
    EXPECT_EQ (gui->bypassButton->getToggleState(), bypassed);
}

// The phase-match switch shows "match" lit; the host sees what a click
// writes, and the switch follows what the host sets.
TEST_F (MainWindow, PhaseMatchSwitchWritesAndShowsThePhaseMode)
{
    showOnDesktop();
    auto& button = *gui->phaseMatchButton;
    auto& slot = *processor->getParameters()[brivane::slot::phaseMode];
    // Only phaseMatch lights the button; phaseMinimal shows it dark.
    const auto lit = [&] (int mode) { return mode == phaseMatch; };
    // Starting from minimal makes the first click choose match and the second return to minimal,
    // the order the loop expects.
    params().setProperty (bid::phasemode, phaseMinimal, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return ! button.getToggleState(); }));

    for (const int mode : { phaseMatch, phaseMinimal })
    {
        mouse->pause();
        mouse->click (button);
        EXPECT_EQ ((int) params().getProperty (bid::phasemode), mode) << "click";
        EXPECT_EQ (button.getToggleState(), lit (mode)) << "click";
        // The host's slot is updated through the message loop; its rounded value must equal the
        // mode number itself.
        EXPECT_TRUE (pumpUntil ([&] { return juce::roundToInt (slot.getValue()) == mode; })) << "the host's slot";
    }

    for (const int mode : { phaseMatch, phaseMinimal })
    {
        // The other way round: a host edit must reach both the state and the button.
        slot.setValueNotifyingHost ((float) mode);
        EXPECT_TRUE (pumpUntil ([&] { return (int) params().getProperty (bid::phasemode) == mode; })) << "host";
        EXPECT_TRUE (pumpUntil ([&] { return button.getToggleState() == lit (mode); })) << "host";
    }
}

TEST_F (MainWindow, ShortcutsUndoAndRedoAndOthersTravelOn)
{
    showOnDesktop();
    focusAControl();

    const auto& level = bid::level_h[1];
    // The history holds one step, from this earlier value to -6, which the presses below undo and
    // redo in turn.
    const double before = (double) params().getProperty (level);
    params().setProperty (level, -6.0, &undo());
    undo().beginNewTransaction();
    const auto value = [&] { return (double) params().getProperty (level); };

    const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier,
              alt = juce::ModifierKeys::altModifier;
    const struct
    {
        const char* name;
        int code, modifiers;
        // The peer's answer whether the window consumed the key; false leaves it to travel on.
        bool used;
        double after;
    } presses[] = {
        { "Ctrl+Z", 'z', ctrl, true, before },
        { "Ctrl+Shift+Z", 'z', ctrl | shift, true, -6.0 },
        { "Ctrl+Z upper case", 'Z', ctrl, true, before },
        { "Ctrl+Y", 'y', ctrl, true, -6.0 },
        { "Ctrl+Alt+Z", 'z', ctrl | alt, false, -6.0 },
        { "Shift+Z", 'z', shift, false, -6.0 },
        { "Z", 'z', 0, false, -6.0 },
        { "Ctrl+Y with nothing to redo", 'y', ctrl, true, -6.0 },
    };
    // Order matters: each press acts on the history left by the one before, so Ctrl+Z,
    // Ctrl+Shift+Z, upper-case Ctrl+Z and Ctrl+Y alternate between the two values.
    for (const auto& p : presses)
    {
        EXPECT_EQ (key (p.code, p.modifiers), p.used) << p.name;
        EXPECT_EQ (value(), p.after) << p.name;
    }
}

struct Screenshots : WithProductWindow
{
    // JUCE expands the tilde to the home folder.
    juce::File pictures = juce::File ("~/Pictures");

    void SetUp() override
    {
        WithProductWindow::SetUp();
        // Refuses to run unless HOME is a temporary folder, because the next line deletes the
        // pictures folder recursively.
        ASSERT_TRUE (juce::File ("~").getFullPathName().startsWith ("/tmp/")) << "tests run with a private HOME";
        // Each test starts without a pictures folder; the first creates it, the second needs it
        // absent.
        pictures.deleteRecursively();
    }
};

TEST_F (Screenshots, CtrlShiftSWritesThePictureThenTheNextFreeName)
{
    ASSERT_TRUE (pictures.createDirectory());
    showOnDesktop();
    focusAControl();
    params().setProperty (qrel::id::progname, "Screenshots/Warm bass", nullptr);

    juce::StringArray names;
    // Logs every value progname takes while the keys are handled, showing that the name is
    // shortened for the picture and then restored.
    struct Recorder : juce::ValueTree::Listener
    {
        juce::StringArray& names;
        explicit Recorder (juce::StringArray& n) : names (n) {}
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& p) override
        {
            if (p == qrel::id::progname)
                names.add (t.getProperty (p).toString());
        }
    } recorder (names);
    auto p = params();
    p.addListener (&recorder);

    const int ctrlShift = juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier;
    EXPECT_TRUE (key ('s', ctrlShift));
    // The upper-case key also takes a picture; since Brivane.png exists by then, the second goes
    // to Brivane(2).png.
    EXPECT_TRUE (key ('S', ctrlShift));
    p.removeListener (&recorder);

    EXPECT_EQ (names, juce::StringArray ({ "Warm bass", "Screenshots/Warm bass", "Warm bass", "Screenshots/Warm bass" }))
        << "the picture shows the name without the folder; afterwards it is whole again";
    EXPECT_FALSE (gui->spectrumDisplay->screenshotMode);

    for (const char* name : { "Brivane.png", "Brivane(2).png" })
    {
        const auto file = pictures.getChildFile (name);
        ASSERT_TRUE (file.existsAsFile()) << name;
        const auto image = juce::ImageFileFormat::loadFrom (file);
        // 1200 by 960 is the 500 by 400 window at 2.4 times.
        EXPECT_EQ (image.getWidth(), 1200) << name;
        EXPECT_EQ (image.getHeight(), 960) << name;
        // The top row's band and the control area, at 2.4 times their place.
        EXPECT_EQ (image.getPixelAt (600, 60), gui->getColour (cid::dispbackground, {})) << name;
        // In window units these points are (250, 25) and (5, 390), since 600 / 2.4 = 250, 60 / 2.4
        // = 25, 12 / 2.4 = 5 and 936 / 2.4 = 390.
        EXPECT_EQ (image.getPixelAt (12, 936), gui->getColour (cid::bgcontrols, {})) << name;
    }
    // Exactly the two pictures, nothing else.
    EXPECT_EQ (pictures.getNumberOfChildFiles (juce::File::findFiles), 2);
}

TEST_F (Screenshots, NothingIsWrittenWithoutAPicturesFolder)
{
    // With the folder deleted in SetUp, the search yields a default-constructed file.
    ASSERT_EQ (BrivaneGUI::findPicturesFolder(), juce::File());
    const juce::File atRoot ("/Brivane.png");
    // Records the root file's presence beforehand, so the check below only asks that nothing
    // changed.
    const bool existedBefore = atRoot.exists();
    showOnDesktop();
    focusAControl();
    params().setProperty (qrel::id::progname, "Screenshots/Lead", nullptr);

    EXPECT_TRUE (key ('s', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (atRoot.exists(), existedBefore) << "never the file-system root";
    EXPECT_FALSE (pictures.exists()) << "the folder is not created either";
    EXPECT_EQ (params().getProperty (qrel::id::progname).toString(), "Screenshots/Lead");
    EXPECT_FALSE (gui->spectrumDisplay->screenshotMode);
}

TEST_F (MainWindow, SizeMenuTicksTheCurrentSizeAndOneUndoRestoresIt)
{
    // One step apart counts as equal, 0.001 apart does not; the smallest denormal equals zero,
    // infinity equals itself but not the largest float, and NaN is never equal, even to itself.
    const struct { float a, b; bool equal; } comparisons[] = {
        { 125.0f, 125.0f, true },
        { 125.0f, std::nextafter (125.0f, 200.0f), true },
        { 125.0f, 125.001f, false },
        { 0.0f, std::numeric_limits<float>::denorm_min(), true },
        { 0.0f, -0.0f, true },
        { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::infinity(), true },
        { std::numeric_limits<float>::infinity(), std::numeric_limits<float>::max(), false },
        { std::nanf (""), std::nanf (""), false },
    };
    for (const auto& c : comparisons)
        EXPECT_EQ (BrivaneGUI::approximatelyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;

    // Every menu item, the "GUI Size" heading included, with its text and tick.
    const auto items = [this]
    {
        std::vector<std::pair<juce::String, bool>> v;
        auto menu = gui->buildSizeMenu();
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            v.emplace_back (it.getItem().text, it.getItem().isTicked);
        return v;
    };
    using Items = std::vector<std::pair<juce::String, bool>>;

    params().setProperty (qrel::id::guiscaleinst, 125.0, nullptr);
    globals().setProperty (qrel::id::guiscale, 125.0, nullptr);
    EXPECT_EQ (items(), (Items { { "GUI Size", false }, { "large", false }, { "normal", true }, { "small", false } }));

    params().removeProperty (qrel::id::guiscaleinst, nullptr);
    // Without the instance's own scale no size is ticked, though the global scale is still 125.
    EXPECT_EQ (items(), (Items { { "GUI Size", false }, { "large", false }, { "normal", false }, { "small", false } }));
    params().setProperty (qrel::id::guiscaleinst, 125.0, nullptr);

    // Choosing "small" (as the menu does), together with another edit of the same step.
    undo().beginNewTransaction();
    // This edit shares the step with the size choice, so the single Ctrl+Z below must undo both
    // together.
    params().setProperty (bid::level_h[2], -3.0, &undo());
    auto menu = gui->buildSizeMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "small")
            it.getItem().action();
    EXPECT_EQ ((double) globals().getProperty (qrel::id::guiscale), 90.0);
    EXPECT_EQ ((double) params().getProperty (qrel::id::guiscaleinst), 90.0);
    // 90 % of 500 by 400 is 450 by 360.
    EXPECT_EQ (editor->getWidth(), 450);
    EXPECT_EQ (editor->getHeight(), 360);

    showOnDesktop();
    focusAControl();
    EXPECT_TRUE (key ('z', juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ ((double) globals().getProperty (qrel::id::guiscale), 125.0);
    EXPECT_EQ ((double) params().getProperty (qrel::id::guiscaleinst), 125.0);
    // Back to 125 %, which makes 500 wide into 625.
    EXPECT_EQ (editor->getWidth(), 625);

    // A click on the size button opens the menu inside the window.
    const int children = gui->getNumChildComponents();
    mouse->click (*gui->sizeButton);
    // The menu is opened as a child of the window, so the child count rises by one and falls back
    // once it is dismissed.
    EXPECT_TRUE (pumpUntil ([&] { return gui->getNumChildComponents() == children + 1; }));
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([&] { return gui->getNumChildComponents() == children; }));
}

// The title button opens the settings page over a blocker covering the window; a click outside the
// page or on its free area closes both.
TEST_F (MainWindow, SettingsOverlayOpensAndClosesByClicks)
{
    showOnDesktop();
    mouse->click (*gui->titleButton);
    ASSERT_NE (gui->overlayBlocker, nullptr);
    auto* blocker = gui->overlayBlocker.get();
    EXPECT_EQ (blocker->getParentComponent(), gui);
    EXPECT_EQ (blocker->getBounds(), gui->getLocalBounds());
    EXPECT_EQ (gui->aboutScreen->getParentComponent(), gui);
    EXPECT_TRUE (gui->aboutScreen->isVisible());
    EXPECT_EQ (gui->aboutScreen->getBounds().getCentre(), gui->getLocalBounds().getCentre());
    // The page has the higher child index, so it lies above the blocker.
    EXPECT_GT (gui->getIndexOfChildComponent (gui->aboutScreen.get()), gui->getIndexOfChildComponent (blocker));
    // While the overlay is open no column is found under a point; after closing, the same point
    // finds column 0.
    EXPECT_EQ (gui->columnAt (gui->levelSliders[0]->getBounds().getCentre()), -1);

    gui->showGlobalSettings();
    EXPECT_EQ (gui->overlayBlocker.get(), blocker) << "opening twice reuses the blocker";

    // A click on the blocker, beside the page, closes both.
    mouse->pause();
    // Near the bottom-left corner, outside the page, which is centred.
    mouse->click (*gui, { 5.0f, 395.0f });
    EXPECT_EQ (gui->overlayBlocker, nullptr);
    EXPECT_EQ (gui->aboutScreen->getParentComponent(), nullptr);
    EXPECT_EQ (gui->columnAt (gui->levelSliders[0]->getBounds().getCentre()), 0);

    // Open again; a click on the page's free area closes it too.
    mouse->pause();
    mouse->click (*gui->titleButton);
    ASSERT_NE (gui->overlayBlocker, nullptr);
    auto& page = *gui->aboutScreen;
    mouse->pause();
    mouse->click (page, { 6.0f, 6.0f });
    EXPECT_EQ (gui->overlayBlocker, nullptr);
    EXPECT_EQ (page.getParentComponent(), nullptr);
}

TEST_F (MainWindow, ColourSchemeChangeRebuildsOnceAndKeepsTheOverlay)
{
    // A scheme file that paints the control area red.
    const auto schemes = qrel::getDataSubfolder ("ColorSchemes");
    // A scheme file that is later chosen by its name, red.
    ASSERT_TRUE (schemes.getChildFile ("red.xml").replaceWithText (
        "<colorscheme><color id=\"bgcontrols\" r=\"255\" g=\"0\" b=\"0\" a=\"255\"/></colorscheme>"));

    // Every new window counts itself; the count must never drop to 0.
    struct Counter : juce::ValueTree::Listener
    {
        // opened counts rises of the window count and lowest keeps the smallest value seen;
        // starting at 1000, any real count lowers it.
        int last = 0, opened = 0, lowest = 1000;
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& p) override
        {
            if (p != qrel::id::editorsopen)
                return;
            const int now = (int) t.getProperty (p);
            opened += now > last ? 1 : 0;
            lowest = std::min (lowest, now);
            last = now;
        }
    } counter;
    // Seeded with the current count, so the first change is compared against it.
    counter.last = editorsOpen();
    auto p = params();
    p.addListener (&counter);

    // A history entry, to check that the rebuild leaves the history alone.
    params().setProperty (bid::level_h[3], -10.0, &undo());
    undo().beginNewTransaction();
    // The overlay is opened before the change, to check that the new window takes it over.
    gui->showGlobalSettings();
    // Becomes null once the old window is deleted.
    juce::Component::SafePointer<BrivaneGUI> old (gui);

    globals().setProperty (qrel::id::guicolorscheme, "red", nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return old == nullptr; })) << "the old window is gone";
    pumpMessages (100); // a second rebuild, were one posted, would come by now
    juce::Component::SafePointer<BrivaneGUI> fresh (dynamic_cast<BrivaneGUI*> (editor->getInnerEditor()));
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (counter.opened, 1) << "exactly one new window";
    // With this one editor open, a lowest count of at least 1 means the new window counted itself
    // before the old one left.
    EXPECT_GE (counter.lowest, 1);
    // Opaque red, as the scheme file gives it: 255, 0, 0 with alpha 255.
    EXPECT_EQ (fresh->getColour (cid::bgcontrols, {}), juce::Colour (0xffff0000));
    EXPECT_NE (fresh->overlayBlocker, nullptr) << "the overlay stays open";
    EXPECT_EQ (fresh->aboutScreen->getParentComponent(), fresh.getComponent());
    // The transform's horizontal scale of 1.25 is the 125 % size.
    EXPECT_FLOAT_EQ (fresh->getTransform().mat00, 1.25f) << "the new window takes the current scale";
    EXPECT_TRUE (fresh->isVisible());
    EXPECT_TRUE (undo().canUndo()) << "the history is untouched";

    // The same name again, or a change to another property, keeps the window.
    globals().setProperty (qrel::id::guicolorscheme, "red", nullptr);
    globals().setProperty (qrel::id::tooltips, false, nullptr);
    // A fixed wait rather than pumpUntil, which would stop at once, so a rebuild posted by either
    // change has time to happen.
    pumpMessages (200); // nothing to wait for: no rebuild may come
    // The same component as before, so no rebuild took place.
    EXPECT_EQ (editor->getInnerEditor(), fresh.getComponent());
    EXPECT_EQ (counter.opened, 1);
    p.removeListener (&counter);
}
} // namespace
