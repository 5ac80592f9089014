#pragma once

#include "framework/DataFolder.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// A presets tree in the test's private data folder: Init, names in natural
// order (a2 before a10, case ignored), sub-folders, a folder with an
// extension, empty folders, a file of another kind and a chain of folders
// deeper than the menu goes.
struct PresetTreeFixture : ::testing::Test
{
    juce::File presets;

    // Presets/<relative>.brvnpreset with some content.
    juce::File addPreset (const juce::String& relative)
    {
        auto f = presets.getChildFile (relative + ".brvnpreset");
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("not a state");
        return f;
    }

    void SetUp() override
    {
        presets = qrel::getPresetsFolder();
        ASSERT_NE (presets, juce::File());
        presets.deleteRecursively();
        presets.createDirectory();

        for (auto name : { "Init", "a10", "a2", "B1", "Drums/Snare", "Drums/Kick", "Pads.old/Warm",
                           "Deep/L2/L3/L4/L5/L6/at6", "Deep/L2/L3/L4/L5/L6/L7/at7" })
            addPreset (name);
        presets.getChildFile ("Empty").createDirectory();
        presets.getChildFile ("Hollow/Inner").createDirectory();
        presets.getChildFile ("notes.txt").replaceWithText ("not a preset");
    }

    void TearDown() override { presets.deleteRecursively(); }

    juce::String path (const juce::String& relative) const
    {
        return presets.getChildFile (relative + ".brvnpreset").getFullPathName();
    }
};

// Runs the message loop for a while, for asynchronous replies.
inline void pumpMessages (int milliseconds = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Runs the message loop until the condition holds, for at most a while.
template <typename Condition>
bool pumpUntil (Condition condition, int milliseconds = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (! condition() && juce::Time::getMillisecondCounter() < end)
        pumpMessages (10);
    return condition();
}
