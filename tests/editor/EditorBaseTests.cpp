/*
 * Tests the shared editor base, qrel::PluginEditor, through ProbeEditor, a subclass whose gesture
 * flag and tick counter expose its hooks, against a product processor from WithProcessor. Several
 * cases drive timerCallback by hand to check where undo transactions are cut. Others check the
 * shared look-and-feel and the open-editor count, the timer period, the tooltip window, parameter
 * lookup for the host, build info, scheme colours and PluginComponent lookup. Two tests change
 * state from other threads and require the editor to react only on the message thread. Closing a
 * window in the middle of an interaction must leave nothing behind.
 */
#include "editor/ColourIds.h"
#include "editor/LookNFeel.h"
#include "engine/BrivaneParameters.h"
#include "gui/BrivaneGUI.h"
#include "gui/HelpTexts.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/gui/ProductWindow.h"
#include "tests/host/TestHost.h"
#include "tests/support/PeerMouse.h"

#include <atomic>
#include <functional>
#include <thread>

namespace
{
using EditorBase = WithProcessor;

// The editor base with its hooks observable.
struct ProbeEditor : qrel::PluginEditor
{
    using qrel::PluginEditor::PluginEditor;
    // Lets each case decide whether a host gesture is in progress.
    bool isUserGestureActive() override { return gesture; }
    // Counts calls of the product hook, so the test can check that it runs on every tick.
    void onTimer() override { ++ticks; }

    bool gesture = false;
    int ticks = 0;
};

// Property written by each scripted edit. Its value is the tick number, so every edit really
// changes the tree.
const juce::Identifier edited { "edited" };

TEST_F (EditorBase, UndoStepsAreCutAtTheFirstPauseAfterHalfASecond)
{
    using Script = std::function<bool (int tick)>;
    const Script never = [] (int) { return false; };
    const Script always = [] (int) { return true; };

    // Each case scripts, tick by tick, whether an edit happens, the left button is down, a wheel
    // event arrives or a gesture is active.
    const struct
    {
        const char* name;
        int ticks;
        Script edit, buttonDown, wheel, gesture;
        std::vector<int> restarts; // ticks after which the countdown starts again at 500
        int undoSteps;
    } cases[] = {
        // 33 ms ticks: the countdown first falls below zero at the 16th.
        { "an edit every tick", 48, always, never, never, never, { 16, 32, 48 }, 3 },
        { "button held to tick 30", 40, always, [] (int t) { return t <= 30; }, never, never, { 31 }, 2 },
        { "wheel every 165 ms to tick 26", 40, always, never, [] (int t) { return t <= 26 && t % 5 == 1; }, never, { 33 }, 2 },
        { "empty transaction still restarts", 40, [] (int t) { return t > 16; }, never, never, never, { 16, 32 }, 2 },
        { "gesture active to tick 40", 45, always, never, never, [] (int t) { return t <= 40; }, { 41 }, 2 },
    };

    // With an edit every tick, the countdown is 500 - 33 x 16 = -28 at tick 16, its first value
    // below zero, so cuts fall at 16, 32 and 48. A held button puts the cut off until its release
    // at tick 31. The last wheel event, at tick 26, sets 250, which after losing 33 each tick is
    // 19 at tick 32 and -14 at tick 33, so the cut waits until 33. An empty transaction is still
    // cut at 16 but adds no undo step, which leaves two steps.
    for (const auto& c : cases)
    {
        ProbeEditor editor (processor.get());
        // Every case assumes 33 ms ticks.
        ASSERT_EQ (editor.getTimerInterval(), 33);
        // A clean history and an open transaction make the undo count depend only on where the
        // cuts fall.
        undo().clearUndoHistory();
        undo().beginNewTransaction();

        std::vector<int> restarts;
        for (int t = 1; t <= c.ticks; ++t)
        {
            if (c.edit (t))
                params().setProperty (edited, t, &undo());
            // The base reads the global modifier state, so the test sets that state directly
            // instead of sending mouse events.
            juce::ModifierKeys::currentModifiers = c.buttonDown (t) ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys();
            if (c.wheel (t))
                editor.wheelCountdown.msLeft = 250.0; // what a wheel event does (see below)
            editor.gesture = c.gesture (t);

            // Called directly instead of waiting for the timer, so the ticks are exact.
            editor.timerCallback();
            // The countdown reads 500 only on a tick where a new transaction was started.
            if (editor.undoCountdownMs == 500)
                restarts.push_back (t);
        }
        // Reset so that a held button does not leak into later cases or tests.
        juce::ModifierKeys::currentModifiers = {};

        EXPECT_EQ (restarts, c.restarts) << c.name;
        EXPECT_EQ (editor.ticks, c.ticks) << c.name << ": the product hook runs on every tick";

        int steps = 0;
        // Each successful undo uses up one transaction, so this counts the steps that were cut.
        while (undo().undo())
            ++steps;
        EXPECT_EQ (steps, c.undoSteps) << c.name;
    }
}

TEST_F (EditorBase, WheelEventsOnAnyNestedChildHoldTheCutBack)
{
    ProbeEditor editor (processor.get());
    juce::Component child;
    editor.setSize (200, 100);
    editor.addAndMakeVisible (child);
    child.setBounds (10, 10, 50, 50);
    editor.setVisible (true);
    // A desktop peer is needed so the wheel event goes through real event dispatch.
    editor.addToDesktop (0);
    ASSERT_NE (editor.getPeer(), nullptr);

    PeerMouse mouse (editor);
    mouse.move (child, { 10.0f, 10.0f });
    mouse.wheel (child, { 10.0f, 10.0f }, 0.2f);
    // A wheel event on any descendant sets the editor's wheel countdown to 250 ms.
    EXPECT_EQ (editor.wheelCountdown.msLeft, 250.0);
    editor.removeFromDesktop();
}

TEST_F (EditorBase, EditorsShareOneLookAndFeelAndCountThemselves)
{
    // A value other than both 300 and 350, so the first editor's change can be seen.
    juce::MouseEvent::setDoubleClickTimeout (400);
    // No editor exists yet, so there is no shared look-and-feel.
    ASSERT_EQ (qrel::PluginEditor::getSharedLookNFeel(), nullptr);

    auto first = std::make_unique<ProbeEditor> (processor.get());
    auto* shared = qrel::PluginEditor::getSharedLookNFeel();
    ASSERT_NE (shared, nullptr);
    EXPECT_EQ (&juce::Desktop::getInstance().getDefaultLookAndFeel(), shared);
    // The first editor sets the double-click timeout to 300 ms.
    EXPECT_EQ (juce::MouseEvent::getDoubleClickTimeout(), 300);
    EXPECT_EQ (editorsOpen(), 1);
    EXPECT_TRUE (processor->isEditorOpen()) << "the display analysers run";

    juce::MouseEvent::setDoubleClickTimeout (350);
    auto second = std::make_unique<ProbeEditor> (processor.get());
    EXPECT_EQ (qrel::PluginEditor::getSharedLookNFeel(), shared);
    EXPECT_EQ (juce::MouseEvent::getDoubleClickTimeout(), 350) << "a later editor leaves the timeout alone";
    EXPECT_EQ (editorsOpen(), 2);

    first.reset();
    EXPECT_EQ (qrel::PluginEditor::getSharedLookNFeel(), shared);
    EXPECT_EQ (editorsOpen(), 1);

    // Forcing the count to zero before the last editor closes checks that closing clamps at zero
    // instead of going to -1.
    params().setProperty (qrel::id::editorsopen, 0, nullptr);
    second.reset();
    EXPECT_EQ (qrel::PluginEditor::getSharedLookNFeel(), nullptr);
    EXPECT_EQ (qrel::PluginEditor::getNumLookNFeelUsers(), 0);
    EXPECT_EQ (editorsOpen(), 0) << "never below zero";
    EXPECT_FALSE (processor->isEditorOpen());
    // The desktop default goes back to a look-and-feel that is not a LookNFeel.
    EXPECT_EQ (dynamic_cast<qrel::LookNFeel*> (&juce::Desktop::getInstance().getDefaultLookAndFeel()), nullptr);
}

TEST_F (EditorBase, RefreshRateSetsTheTimerPeriod)
{
    ProbeEditor editor (processor.get());
    // The period is 1000 / rate, truncated, so 30 gives 33. It is at least 4 ms, so 250 and 1000
    // both give 4, and at most 1000 ms, so 0.5 gives 1000. Zero, negative and non-numeric rates
    // also give 1000.
    const struct { juce::var rate; int periodMs; } cases[] = {
        { 30, 33 }, { 1000, 4 }, { 250, 4 }, { 0.5, 1000 }, { 1, 1000 }, { 0, 1000 }, { -5, 1000 }, { "abc", 1000 },
    };
    for (const auto& c : cases)
    {
        // Setting the property alone changes the period, so the editor follows the global tree.
        globals().setProperty (qrel::id::guirate, c.rate, nullptr);
        EXPECT_EQ (editor.getTimerInterval(), c.periodMs) << c.rate.toString();
    }
    globals().removeProperty (qrel::id::guirate, nullptr);
    EXPECT_EQ (editor.getTimerInterval(), 1000) << "missing";
}

TEST_F (EditorBase, TooltipWindowFollowsTheSetting)
{
    globals().setProperty (qrel::id::tooltips, false, nullptr);
    // With tooltips off at construction, no window is created.
    ProbeEditor editor (processor.get());
    EXPECT_EQ (editor.tooltipWindow, nullptr);

    // Switching tooltips on creates the window at once, and the window is not opaque.
    globals().setProperty (qrel::id::tooltips, true, nullptr);
    auto* window = editor.tooltipWindow.get();
    ASSERT_NE (window, nullptr);
    EXPECT_FALSE (window->isOpaque());
    // Replaying the notification while tooltips are already on must not create a second window.
    editor.valueTreePropertyChanged (editor.globalParams, qrel::id::tooltips);
    EXPECT_EQ (editor.tooltipWindow.get(), window) << "switching on twice keeps one window";

    globals().setProperty (qrel::id::tooltips, false, nullptr);
    EXPECT_EQ (editor.tooltipWindow, nullptr);
}

TEST_F (EditorBase, HostAsksForTheParameterUnderTheMouse)
{
    ProbeEditor editor (processor.get());
    juce::Component parent, child, plain;
    editor.addAndMakeVisible (parent);
    parent.addAndMakeVisible (child);
    editor.addAndMakeVisible (plain);
    qrel::setParameterId (parent, 12);
    qrel::setParameterId (child, 3);

    // The answer comes from the nearest visible component up the parent chain that has a parameter
    // id.
    EXPECT_EQ (editor.getControlParameterIndex (child), 3);
    child.setVisible (false);
    EXPECT_EQ (editor.getControlParameterIndex (child), 12) << "a hidden control is skipped";
    EXPECT_EQ (editor.getControlParameterIndex (plain), -1);

    // Alt without Ctrl suppresses the lookup, even on a control that has an id.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (editor.getControlParameterIndex (parent), -1) << "Alt alone hides the mapping";
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier);
    EXPECT_EQ (editor.getControlParameterIndex (parent), 12);
    juce::ModifierKeys::currentModifiers = {};
}

TEST_F (EditorBase, BuildInfoNamesTheWrapper)
{
    ProbeEditor editor (processor.get());
    // Build info ends with the compile date as yymmdd followed by a space.
    const auto date = juce::Time::getCompilationDate().formatted ("%y%m%d ");
    const struct { int wrapper; const char* start; } cases[] = {
        { 1, "vst " }, { 2, "vst3 " }, { 3, "au " }, { 5, "aax " }, { 0, " " }, { 4, " " },
    };
    for (const auto& c : cases)
    {
        params().setProperty (qrel::id::wrappertype, c.wrapper, nullptr);
        // Wrapper numbers other than the four named ones, here 0 and 4, give an empty name before
        // the space.
        EXPECT_EQ (editor.getBuildInfo(), juce::String (c.start) + "x64 linux " + date);
    }
}

TEST_F (EditorBase, SchemeColoursReachTheSharedLookAndFeel)
{
    ProbeEditor editor (processor.get());
    auto& lnf = editor.getLookAndFeel();
    // 0xFC is 0.99 x 255 = 252.45 rounded, because the popup background is pushed with alpha 0.99.
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xFCFFFFFF));
    EXPECT_EQ (lnf.findColour (qrel::LookNFeel::tooltipBackgroundColourId), juce::Colour (0xFFFFE8BE));
    EXPECT_EQ (lnf.findColour (juce::PopupMenu::highlightedTextColourId), editor.getColour (cid::popuptext, {}));
}

// A component carrying the PluginComponent mixin, used to test how it finds its editor through its
// parents.
struct MixinComponent : juce::Component, qrel::PluginComponent
{
};

TEST_F (EditorBase, ComponentsFindTheirEditorAndItsColours)
{
    ProbeEditor editor (processor.get());
    juce::Component holder;
    MixinComponent mixin;
    juce::Component inner; // plain component inside the mixin
    holder.addAndMakeVisible (mixin);
    mixin.addAndMakeVisible (inner);

    // Outside any editor there is nothing to find, and scheme lookup gives transparent black.
    EXPECT_EQ (mixin.getPluginEditor(), nullptr);
    EXPECT_EQ (getSchemeColour (&inner, cid::textmain), juce::Colour (0x00000000));

    editor.addAndMakeVisible (holder);
    EXPECT_EQ (mixin.getPluginEditor(), &editor);
    EXPECT_EQ (getSchemeColour (&inner, cid::textmain), juce::Colour (0xFF141414));
    EXPECT_EQ (getSchemeColour (&inner, "nosuchid", cid::textmain), juce::Colour (0xFF141414)) << "fallback";
    EXPECT_EQ (getSchemeColour (&inner, "nosuchid", "neither"), juce::Colour (0x00000000));
    EXPECT_EQ (getSchemeColour (&holder, cid::textmain), juce::Colour (0xFF141414)) << "the editor itself";
    // Once the editor is found, the mixin also reaches the processor's state tree and undo manager
    // through it.
    EXPECT_EQ (mixin.getStateChild (qrel::id::params), params());
    EXPECT_EQ (mixin.getUndoManager(), &undo());

    editor.removeChildComponent (&holder);
    EXPECT_EQ (mixin.getPluginEditor(), &editor) << "kept once found";
}

TEST_F (EditorBase, TreeChangesOnAHostThreadReachTheEditorOnTheMessageThread)
{
    // A session saved at 200 %, restored by the host on a thread of its own
    // while the editor is open at 125 %.
    params().setProperty (qrel::id::guiscaleinst, 200, nullptr);
    juce::MemoryBlock chunk;
    processor->getStateInformation (chunk);
    // 625 at 125 % means a 500 x 400 base, so restoring 200 % must give 1000 x 800.
    params().setProperty (qrel::id::guiscaleinst, 125, nullptr);
    globals().setProperty (qrel::id::tooltips, true, nullptr);

    auto editor = openEditor();
    ASSERT_EQ (editor->getWidth(), 625);
    auto* gui = dynamic_cast<qrel::PluginEditor*> (editor->getInnerEditor());
    ASSERT_NE (gui->tooltipWindow, nullptr);

    struct ThreadProbe : juce::ComponentListener
    {
        void componentMovedOrResized (juce::Component&, bool, bool) override
        {
            // Counts resizes that happen off the message thread.
            offThread += juce::MessageManager::existsAndIsCurrentThread() ? 0 : 1;
        }
        int offThread = 0;
    } probe;
    editor->addComponentListener (&probe);

    // The framework's restore takes the message-manager lock: the message
    // loop keeps running while the host's thread works.
    std::atomic<bool> done { false };
    // The host thread restores the state and switches tooltips off. Meanwhile this thread keeps
    // pumping messages, so a restore that waits for the message-manager lock can finish.
    std::thread host ([&]
    {
        processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        globals().setProperty (qrel::id::tooltips, false, nullptr);
        done = true;
    });
    while (! done)
        brivane::test::pumpMessages (5);
    host.join();

    // The changes arrive asynchronously, so messages are pumped until both the new size and the
    // removed tooltip window show.
    EXPECT_TRUE (brivane::test::pumpUntil ([&] { return editor->getWidth() == 1000 && gui->tooltipWindow == nullptr; }));
    EXPECT_EQ (editor->getWidth(), 1000);
    EXPECT_EQ (editor->getHeight(), 800);
    EXPECT_EQ (gui->tooltipWindow, nullptr);
    EXPECT_EQ (probe.offThread, 0);
    editor->removeComponentListener (&probe);

    // A change posted from a thread finds the editor gone and does nothing.
    std::thread late ([&] { params().setProperty (qrel::id::guiscaleinst, 90, nullptr); });
    late.join(); // a plain write, no lock: nothing to wait for
    // The editor is destroyed right after the write, so any update that was posted finds no editor
    // when the messages are pumped.
    editor.reset();
    brivane::test::pumpMessages (20);
    EXPECT_EQ (editorsOpen(), 0);
}
} // namespace

namespace
{
using EditorLifetime = WithProductWindow;

// Closing the window in the middle of what a user may be doing leaves
// nothing behind that the state, the timers or the mouse could still reach.
TEST_F (EditorLifetime, ClosingDuringATooltipTheAboutPageOrADragLeavesNothingBehind)
{
    // Tooltips are on so that a tooltip window exists for the first moment.
    globals().setProperty (qrel::id::tooltips, true, nullptr);
    const char* moments[] = { "tooltip", "about page", "slider drag" };
    for (const auto* moment : moments)
    {
        openWindow();
        showOnDesktop();
        // The second level slider. Its centre is where the mouse moves to and where the drag
        // starts.
        auto& slider = *gui->levelSliders[1];
        const juce::Point<float> sliderCentre (20.0f, 100.0f);

        const juce::String what (moment);
        if (what == "tooltip")
        {
            mouse->move (slider, sliderCentre);
            gui->tooltipWindow->displayTip (slider.localPointToGlobal (sliderCentre).toInt(), helpLevelH2);
        }
        else if (what == "about page")
        {
            gui->showGlobalSettings();
        }
        else
        {
            mouse->press (slider, sliderCentre);
            // Moving 30 px up with the button held starts a drag, and the window is then closed
            // during it.
            mouse->send (slider, sliderCentre + juce::Point<float> (0.0f, -30.0f), juce::ModifierKeys::leftButtonModifier);
            ASSERT_TRUE (slider.isDragging);
        }
        brivane::test::pumpMessages (30);

        // Closing must bring the open-editor count back to zero whatever was going on.
        closeWindow();
        EXPECT_EQ (editorsOpen(), 0) << what;

        // What the window listened to changes afterwards, on this thread and another.
        params().setProperty (brivane::id::level_h[1], -3.0, &undo());
        params().setProperty (qrel::id::guiscaleinst, 200, nullptr);
        std::thread host ([&] { params().setProperty (brivane::id::dynamics, 0.5, nullptr); });
        host.join();
        globals().setProperty (qrel::id::tooltips, false, nullptr);
        globals().setProperty (qrel::id::tooltips, true, nullptr);
        undo().undo();
        // Pumping lets any update posted by those writes run. None of them may reach the destroyed
        // editor.
        brivane::test::pumpMessages (60);
        EXPECT_EQ (qrel::PluginEditor::getSharedLookNFeel(), nullptr) << what;
        // Puts back the 125 % scale, so the next moment opens at the same size.
        params().setProperty (qrel::id::guiscaleinst, 125, nullptr);
    }
}
} // namespace
