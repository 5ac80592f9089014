#include "editor/PresetTree.h"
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

TEST_F (PresetTree, NothingToStepToWithoutFolderOrWithOnePreset)
{
    EXPECT_EQ (qrel::neighbourPreset ({}, "Init", true, true), juce::File());

    presets.deleteRecursively();
    addPreset ("Only");
    EXPECT_EQ (qrel::neighbourPreset (presets, "Only", true, true), juce::File());
    EXPECT_EQ (qrel::neighbourPreset (presets, "Only", false, false), juce::File());
}
} // namespace
