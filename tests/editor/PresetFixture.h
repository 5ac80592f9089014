#pragma once

#include "framework/DataFolder.h"

#include <gtest/gtest.h>
#include "tests/support/MessagePump.h"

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

using brivane::test::pumpMessages;
using brivane::test::pumpUntil;
