#include "editor/PresetTree.h"
#include "framework/PresetFiles.h"
#include "tests/editor/PresetFixture.h"

namespace
{
using PresetTree = PresetTreeFixture;

TEST_F (PresetTree, CollectsInMenuOrderDownToTheSixthLevel)
{
    juce::Array<juce::File> list;
    qrel::collectPresetFiles (list, presets, "*.brvnpreset", 0);

    juce::StringArray names;
    for (const auto& f : list)
        names.add (f.getRelativePathFrom (presets));
    // Sub-folders before a folder's own files; at7 lies seven levels down.
    EXPECT_EQ (names.joinIntoString (" "),
               "Deep/L2/L3/L4/L5/L6/at6.brvnpreset Drums/Kick.brvnpreset Drums/Snare.brvnpreset "
               "Pads.old/Warm.brvnpreset Init.brvnpreset a2.brvnpreset a10.brvnpreset B1.brvnpreset");
}

TEST_F (PresetTree, StepsThroughNeighboursWithWrapAround)
{
    const struct
    {
        const char* current;
        bool forward, cycleAll;
        const char* expected; // empty: nothing to step to
    } cases[] = {
        { "a2", true, true, "a10" },
        { "Init", false, true, "Pads.old/Warm" },
        { "B1", true, true, "Deep/L2/L3/L4/L5/L6/at6" },   // last wraps to the first, in a sub-folder
        { "Deep\\L2\\L3\\L4\\L5\\L6\\at6", false, true, "B1" },
        { "Drums\\Kick", true, true, "Drums/Snare" },
        { "drums\\snare", true, true, "Pads.old/Warm" },    // the name is found ignoring case
        { "Drums/Snare", true, true, "Pads.old/Warm" },     // slashes name folders too
        { "Drums\\Snare", true, false, "Drums/Kick" },      // only the folder's own files
        { "B1", true, false, "Init" },
        { "Init", false, false, "B1" },
        { "Pads.old\\Warm", true, false, "" },              // alone in its folder
        { "Renamed", true, true, "" },                      // a name with no file behind it
        { "", true, true, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.current) + (c.forward ? " next" : " previous") + (c.cycleAll ? " all" : " folder"));
        const auto next = qrel::neighbourPreset (presets, c.current, c.forward, c.cycleAll);
        if (*c.expected == 0)
            EXPECT_EQ (next, juce::File());
        else
            EXPECT_EQ (next.getFullPathName(), path (c.expected));
    }
}

TEST_F (PresetTree, LinksLeadIntoEachRealFolderOnce)
{
    // Loops back into the tree at several levels, six of them at the top (a
    // walk that follows them lists 6^6 folders on the way down), a link
    // sorted before its target, and two links to one folder outside the tree.
    const auto link = [this] (const juce::String& at, const juce::File& target) {
        ASSERT_TRUE (target.createSymbolicLink (presets.getChildFile (at), true)) << at;
    };
    for (auto name : { "Loop1", "Loop2", "Loop3", "Loop4", "Loop5", "Loop6" })
        link (name, presets);
    link ("Drums/Back", presets);
    link ("Drums/Self", presets.getChildFile ("Drums"));
    link ("Deep/L2/L3/Up", presets.getChildFile ("Deep"));
    link ("A Drums", presets.getChildFile ("Drums"));
    const auto outside = presets.getSiblingFile ("Shared presets");
    outside.deleteRecursively();
    outside.getChildFile ("Pad.brvnpreset").create();
    link ("Ext1", outside);
    link ("Ext2", outside);

    juce::Array<juce::File> list;
    qrel::collectPresetFiles (list, presets, "*.brvnpreset", 0);
    outside.deleteRecursively();

    juce::StringArray names;
    for (const auto& f : list)
        names.add (f.getRelativePathFrom (presets).upToLastOccurrenceOf (".", false, false));
    EXPECT_EQ (names.joinIntoString (" "), "Deep/L2/L3/L4/L5/L6/at6 Drums/Kick Drums/Snare Ext1/Pad Pads.old/Warm Init a2 a10 B1");
}

TEST_F (PresetTree, NamesWithBackslashesStepFromTheirOwnFile)
{
    // Backslashes separate folders in program names, yet a file's own name may hold them.
    for (auto name : { "Bass\\Warm", "\\Lead", "Drums/Hat\\Open" })
        addPreset (name);
    EXPECT_EQ (qrel::presetNameForFile (presets.getChildFile ("Drums/Hat\\Open.brvnpreset"), presets), "Drums\\Hat\\Open");

    const struct
    {
        const char* current;
        bool forward, cycleAll;
        const char* expected;
    } cases[] = {
        // Files sort by the part after the last backslash: Init a2 a10 B1 \Lead Bass\Warm.
        { "Bass\\Warm", true, false, "Init" },
        { "Bass\\Warm", false, false, "\\Lead" },
        { "Bass\\Warm", true, true, "Deep/L2/L3/L4/L5/L6/at6" },
        { "\\Lead", true, false, "Bass\\Warm" },
        { "\\Lead", false, true, "B1" },
        { "Drums\\Hat\\Open", true, false, "Drums/Snare" },
        { "Drums\\Hat\\Open", false, false, "Drums/Kick" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.current) + (c.forward ? " next" : " previous") + (c.cycleAll ? " all" : " folder"));
        EXPECT_EQ (qrel::neighbourPreset (presets, c.current, c.forward, c.cycleAll).getFullPathName(), path (c.expected));
    }
}

// A Linux file system keeps Kick and kick apart: stepping visits each once
// per round, in either direction, in the order the menu lists them.
TEST_F (PresetTree, NamesDifferingOnlyInCaseAreEachVisitedOncePerRound)
{
    presets.deleteRecursively();
    for (auto name : { "Init", "Kick", "kick" })
        addPreset (name);

    juce::Array<juce::File> list;
    qrel::collectPresetFiles (list, presets, "*.brvnpreset", 0);
    ASSERT_EQ (list.size(), 3);
    juce::StringArray menuOrder;
    for (const auto& f : list)
        menuOrder.add (f.getFileNameWithoutExtension());
    ASSERT_EQ (menuOrder[0], "Init");
    EXPECT_TRUE (menuOrder[1].equalsIgnoreCase ("kick") && menuOrder[2].equalsIgnoreCase ("kick") && menuOrder[1] != menuOrder[2]);

    for (const bool forward : { true, false })
    {
        SCOPED_TRACE (forward ? "next" : "previous");
        juce::StringArray visited;
        juce::String name = "Init";
        for (int step = 0; step < 3; ++step)
        {
            name = qrel::presetNameForFile (qrel::neighbourPreset (presets, name, forward, true), presets);
            visited.add (name);
        }
        const auto expected = forward ? juce::StringArray (menuOrder[1], menuOrder[2], "Init")
                                      : juce::StringArray (menuOrder[2], menuOrder[1], "Init");
        EXPECT_EQ (visited, expected);
    }
}

TEST_F (PresetTree, NothingToStepToWithoutFolderOrWithOnePreset)
{
    EXPECT_EQ (qrel::neighbourPreset ({}, "Init", true, true), juce::File());

    presets.deleteRecursively();
    addPreset ("Only");
    EXPECT_EQ (qrel::neighbourPreset (presets, "Only", true, true), juce::File());
    EXPECT_EQ (qrel::neighbourPreset (presets, "Only", false, false), juce::File());
}
} // namespace
