#pragma once

#include "framework/StateChunk.h"

namespace brivane::fuzz
{
// The two merges a restore makes of a filtered state: into fresh defaults,
// then into the live tree under undo, which is then undone. Returns the live
// tree after the undo.
template <typename MakeDefaults>
juce::ValueTree mergeAsRestore (const juce::ValueTree& loaded, MakeDefaults&& makeDefaults)
{
    auto merged = makeDefaults();
    qrel::mergeStateInto (merged, loaded, nullptr);
    juce::UndoManager undo;
    auto live = makeDefaults();
    qrel::mergeStateInto (live, merged, &undo);
    undo.undo();
    return live;
}
} // namespace brivane::fuzz
