/*
 * Checks the plugin processor through TestProcessor and the shipped BrivaneAudioProcessor: the
 * layout of its value trees, its reserve host slots, its settings defaults, and its reactions to
 * property changes. Most tests set a property on params or globalParams and then read the effect:
 * the clamped reference pitch, the timer period, the program name shown to the host, handled GUI
 * commands, the editor-open state, and the gesture begin and end calls sent to host parameters.
 */
#include "TestProcessor.h"
#include "../host/TestHost.h"

#include "engine/BrivaneAudioProcessor.h"
#include "framework/DataFolder.h"

#include <gtest/gtest.h>

using namespace brivane::test;
namespace id = qrel::id;

TEST (PluginProcessor, ConstructionBuildsTreeSkeletonAndReserveSlots)
{
    const brivane::test::ScopedFreshHome home; // no Init preset of another test
    TestProcessor p (32);

    // The three children come in a fixed order: guievents, params, then globalparams.
    ASSERT_EQ (p.pluginData.getNumChildren(), 3);
    EXPECT_EQ (p.pluginData.getChild (0).getType(), id::guievents);
    EXPECT_EQ (p.pluginData.getChild (1).getType(), id::params);
    EXPECT_EQ (p.pluginData.getChild (2).getType(), id::globalparams);
    EXPECT_TRUE (p.params.hasProperty (id::wrappertype));
    EXPECT_EQ (p.params.getProperty (id::presetdesc).toString(), "");

    ASSERT_EQ (p.hostParams.size(), 32u);
    ASSERT_EQ (p.getParameters().size(), 32);
    for (int i = 0; i < 32; ++i)
    {
        // Host slot i and the processor's parameter i are the same object, and each knows its own
        // index.
        EXPECT_EQ (p.getParameters()[i], p.hostParams[(size_t) i]);
        EXPECT_EQ (p.hostParams[(size_t) i]->getParameterIndex(), i);
    }
    EXPECT_EQ (p.hostParams[7]->getName (0), "reserve7");
    EXPECT_EQ (p.hostParams[31]->getName (0), "reserve31");

    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_EQ (p.getName(), "Brivane");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (PluginProcessor, SettingsDefaultsFillOnlyMissingKeys)
{
    // A settings file written by an earlier session keeps its values.
    const auto file = qrel::getDefaultDataFolder().getChildFile ("Brivane.settings");
    // The file is written before construction so the constructor reads the existing guiscale; the
    // other keys are then filled from defaults.
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n"
                                       "  <VALUE name=\"guiscale\" val=\"100\"/>\n</PROPERTIES>\n"));

    TestProcessor p;
    EXPECT_EQ ((double) p.globalParams.getProperty (id::guiscale), 100.0);
    EXPECT_EQ (p.globalParams.getProperty (id::guicolorscheme).toString(), "bright");
    EXPECT_TRUE ((bool) p.globalParams.getProperty (id::tooltips));
    EXPECT_FALSE ((bool) p.globalParams.getProperty (id::cycleallpresets));
    EXPECT_EQ ((double) p.globalParams.getProperty (id::tuning), 440.0);
    EXPECT_EQ ((double) p.globalParams.getProperty (id::guirate), 30.0);
}

TEST (PluginProcessor, TuningAndTimerRateAreLimited)
{
    TestProcessor p;

    struct TuningCase { juce::var setting; double pitch; };
    // Pitch is clamped to [400, 500]; a non-number or NaN falls back to the lower bound, 400.
    for (const auto& c : { TuningCase { 600.0, 500.0 }, TuningCase { 300.0, 400.0 }, TuningCase { "abc", 400.0 },
                           TuningCase { 432.0, 432.0 }, TuningCase { std::nan (""), 400.0 } })
    {
        p.globalParams.setProperty (id::tuning, c.setting, nullptr);
        EXPECT_DOUBLE_EQ (qrel::referencePitch, c.pitch) << c.setting.toString();
        // The log2 value is updated together with the pitch.
        EXPECT_NEAR (qrel::referencePitchLog2, std::log2 (c.pitch), 1e-12);
    }

    struct RateCase { juce::var setting; int periodMs; };
    // The period is 1000 / rate, truncated: 30 gives 33 and 7 gives 142. 1000 Hz is held at 4 ms.
    // Zero, negative and non-numeric rates give 1000 ms.
    for (const auto& c : { RateCase { 30.0, 33 }, RateCase { 7.0, 142 }, RateCase { 0.0, 1000 },
                           RateCase { -5.0, 1000 }, RateCase { 1000.0, 4 }, RateCase { "x", 1000 } })
    {
        p.globalParams.setProperty (id::guirate, c.setting, nullptr);
        EXPECT_EQ (p.getTimerInterval(), c.periodMs) << c.setting.toString();
    }

    // referencePitch is a namespace-level value and would otherwise carry into later tests.
    p.globalParams.setProperty (id::tuning, 440.0, nullptr);
}

TEST (PluginProcessor, TimerStartsOnlyWhenConstructionIsComplete)
{
    // Built with false, the timer stays off, even after guirate is set, until initialiseState
    // runs; 1000 / 50 = 20 ms.
    TestProcessor p (4, false);
    p.globalParams.setProperty (id::guirate, 50.0, nullptr);
    EXPECT_FALSE (p.isTimerRunning());

    p.initialiseState();
    EXPECT_TRUE (p.isTimerRunning());
    EXPECT_EQ (p.getTimerInterval(), 20);
}

TEST (PluginProcessor, TimerClockCountsPeriodsNotWallTime)
{
    TestProcessor p;
    p.globalParams.setProperty (id::guirate, 30.0, nullptr);
    p.tick (10);
    // Each tick adds the integer period (33 ms), not 1/30 s: 10 * 0.033 = 0.33, not 0.333.
    EXPECT_NEAR (p.timerClock, 0.33, 1e-12);
}

TEST (PluginProcessor, ProgramNameChangeIsSeenOnlyOnParams)
{
    TestProcessor p;
    // Cleared so that only changes made in this test are seen.
    p.programChanged = false;

    p.globalParams.setProperty (id::progname, "x", nullptr);
    EXPECT_FALSE (p.programChanged);

    p.params.setProperty (id::progname, "Bass\\Warm", nullptr);
    EXPECT_TRUE (p.programChanged);
    // A stored backslash shows to the host as '|', and changeProgramName maps '|' back to '\'.
    EXPECT_EQ (p.getProgramName (0), "Bass|Warm");

    p.changeProgramName (0, "Pads|Soft");
    EXPECT_EQ (p.params.getProperty (id::progname).toString(), "Pads\\Soft");

    p.params.removeProperty (id::progname, nullptr);
    // A missing name reads as empty.
    EXPECT_EQ (p.getProgramName (0), "");
}

TEST (PluginProcessor, ProgramNameReachesTheHostOnOneLine)
{
    // Line breaks and other control characters (C0, DEL, C1, U+2028/U+2029)
    // show as spaces; the stored name keeps them, and any other character.
    const struct
    {
        const char* stored;
        const char* shown;
    } cases[] = {
        { "Line\nbreak", "Line break" },
        { "a\r\nb\tc\x1b", "a  b c " },
        { "del\x7f", "del " },
        { "nel\xc2\x85x\xc2\x9f\xc2\xa0", "nel x \xc2\xa0" }, // U+0085, U+009F; U+00A0 is no control
        { "ls\xe2\x80\xa8ps\xe2\x80\xa9\xe2\x80\xaa", "ls ps \xe2\x80\xaa" },
        { "Bass\\\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xf0\x9d\x84\x9e", "Bass|\xc3\xa9t\xc3\xa9 \xe2\x82\xac\xf0\x9d\x84\x9e" },
        { "", "" },
    };
    TestProcessor p;
    for (const auto& c : cases)
    {
        const auto stored = juce::String::fromUTF8 (c.stored);
        p.params.setProperty (id::progname, stored, nullptr);
        EXPECT_EQ (p.getProgramName (0), juce::String::fromUTF8 (c.shown)) << c.stored;
        // Only the name shown to the host is rewritten; the stored property is kept byte for byte.
        EXPECT_EQ (p.params[id::progname].toString(), stored);
    }
}

TEST (PluginProcessor, OnlyOwnGuiEventsNodeRunsCommands)
{
    TestProcessor p;

    p.guiEvents.appendChild (juce::ValueTree ("somecommand"), nullptr);
    EXPECT_EQ (p.handledEvents, juce::StringArray ({ "somecommand" }));
    // A command appended to guiEvents is handled and then removed from the node.
    EXPECT_EQ (p.guiEvents.getNumChildren(), 0);

    // Nodes of the same type elsewhere, and children of other nodes, are data.
    juce::ValueTree stray (id::guievents);
    p.params.appendChild (stray, nullptr);
    stray.appendChild (juce::ValueTree ("other"), nullptr);
    p.params.appendChild (juce::ValueTree ("third"), nullptr);
    EXPECT_EQ (p.handledEvents.size(), 1);
    // The stray node keeps its child, and no further command was handled.
    EXPECT_EQ (stray.getNumChildren(), 1);
}

TEST (PluginProcessor, EditorCountReadsSafelyFromAnyForm)
{
    TestProcessor p;
    EXPECT_FALSE (p.isEditorOpen());

    struct Case { juce::var count; bool open; };
    // Any positive count opens the editor, whether an int, a numeric string, a string too large
    // for int, or 1e300. Zero, negative and non-numeric counts read as closed.
    for (const auto& c : { Case { 1, true }, Case { 0, false }, Case { "2", true }, Case { "-5", false },
                           Case { "99999999999999999999", true }, Case { 1e300, true }, Case { "x", false } })
    {
        p.params.setProperty (id::editorsopen, c.count, nullptr);
        EXPECT_EQ (p.isEditorOpen(), c.open) << c.count.toString();
    }
}

TEST (PluginProcessor, DestructionEndsOpenGestures)
{
    SlotSpy gainSpy, mixSpy;
    auto p = std::make_unique<TestProcessor>();
    p->hostParams[1]->addListener (&gainSpy);
    p->hostParams[2]->addListener (&mixSpy);

    p->params.setProperty (TestProcessor::gain, 5.0, nullptr);
    p->params.setProperty (TestProcessor::mix, 0.25, nullptr);
    // Setting gain and mix begins a gesture on host slots 1 and 2.
    ASSERT_EQ (gainSpy.gestures, (std::vector<bool> { true }));
    ASSERT_EQ (mixSpy.gestures, (std::vector<bool> { true }));

    p.reset();
    // Destroying the processor ends each open gesture exactly once.
    EXPECT_EQ (gainSpy.gestures, (std::vector<bool> { true, false }));
    EXPECT_EQ (mixSpy.gestures, (std::vector<bool> { true, false }));
}

TEST (PluginProcessor, ProductBuildsWithPassThroughSettings)
{
    BrivaneAudioProcessor p;
    EXPECT_EQ (p.hostParams.size(), 32u);
    EXPECT_TRUE (p.saveStateAsXml);
    // The product splits audio into sub-blocks of at most 512 samples and uses host slot 0 as its
    // bypass parameter.
    EXPECT_EQ (p.subBlockSplitter.maxSubBlockSize, 512);
    EXPECT_TRUE ((bool) p.globalParams.getProperty (id::cycleallpresets));
    EXPECT_EQ (p.getBypassParameter(), p.hostParams[0]);
    EXPECT_TRUE (p.getProgramName (0).isNotEmpty());
    EXPECT_TRUE (p.isTimerRunning());
}
