#pragma once

#include "framework/StateChunk.h"

#include <cstdlib>

namespace brivane::fuzz
{
// One restore of a filtered state into the live tree, as the processor makes
// it: what the live tree holds and the restore would not give goes, then the
// state merged into fresh defaults is merged in.
template <typename MakeDefaults>
void restoreInto (juce::ValueTree& live, const juce::ValueTree& loaded, MakeDefaults&& makeDefaults, juce::UndoManager& undo)
{
    auto merged = makeDefaults();
    qrel::mergeStateInto (merged, loaded, nullptr);
    const auto saved = live.createCopy();
    qrel::removePropertiesNotIn (live, saved, merged, &undo);
    qrel::mergeStateInto (live, merged, &undo);
}

// The restore of a filtered state into a live tree holding the defaults, then
// a restore of the defaults themselves, which must give them back exactly;
// both are then undone. Returns the live tree after the undo.
template <typename MakeDefaults>
juce::ValueTree mergeAsRestore (const juce::ValueTree& loaded, MakeDefaults&& makeDefaults)
{
    juce::UndoManager undo;
    auto live = makeDefaults();
    restoreInto (live, loaded, makeDefaults, undo);
    undo.beginNewTransaction();
    restoreInto (live, makeDefaults(), makeDefaults, undo);
    if (! live.isEquivalentTo (makeDefaults()))
        std::abort(); // the first restore left something behind
    undo.undo();
    undo.undo();
    return live;
}
} // namespace brivane::fuzz
