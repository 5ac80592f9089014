#include "framework/PluginProcessor.h"
#include "framework/StateChunk.h"

namespace qrel
{
namespace
{
// The node of copy at the place node has below root; invalid when node is not
// part of root's tree.
juce::ValueTree counterpartIn (const juce::ValueTree& copy, const juce::ValueTree& node, const juce::ValueTree& root)
{
    NodePath path;
    juce::ValueTree top;
    buildNodePath (path, top, node, root);
    juce::ValueTree result;
    if (node.isValid() && top == root)
        findNodeByPath (path, result, copy);
    return result;
}
} // namespace

void PluginProcessor::sanitiseState (juce::ValueTree& state)
{
    auto p = state.getChildWithName (id::params);
    if (p.isValid())
        for (const auto* key : { &id::wrappertype, &id::samplerate, &id::numinch, &id::numoutch, &id::editorsopen, &id::timestamp })
            p.removeProperty (*key, nullptr);

    // XML stores every value as text. Program names and descriptions are free
    // texts: "1.10" must stay "1.10" and a date must stay a date.
    if (saveStateAsXml)
        convertNumericStrings (state, { id::progname, id::presetdesc });
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree copy;
    {
        // Host threads save while the message thread may change the tree.
        const juce::MessageManagerLock lock;
        copy = pluginData.createCopy();

        // What the host has set is saved even before a push has written it into
        // the tree: a host may save before the next timer tick, or run no
        // message loop at all.
        for (auto* slot : getQueuedHostValues())
        {
            auto node = counterpartIn (copy, slot->tree, pluginData);
            if (slot->isBound() && node.isValid())
                node.setProperty (slot->property, (double) slot->get(), nullptr);
        }
    }

    stripUnsavedState (copy);
    sanitiseState (copy);
    copy.setProperty (id::magic, stateMagic, nullptr);
    copy.setProperty (id::version, stateVersion, nullptr);
    copy.setProperty (id::pluginversion, statePluginVersion, nullptr);

    writeStateChunk (copy, saveStateAsXml, destination);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    applyStateChunk (data, sizeInBytes);
}

bool PluginProcessor::applyStateChunk (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;

    auto loaded = readStateChunk (data, (size_t) sizeInBytes);
    if (! checkStateMagic (loaded) || ! canLoadState (loaded))
        return false;

    // Only what a save keeps is taken: a chunk must not carry editor commands,
    // settings, display data or per-instance values into the live tree, nor
    // nodes the state never has (they would stay in every later save).
    if (factoryDefaults.isValid())
        loaded = keepKnownNodes (loaded, factoryDefaults);
    stripUnsavedState (loaded);

    const juce::MessageManagerLock lock;
    const bool isPreset = presetLoading;
    auto* bypass = dynamic_cast<HostParam*> (getBypassParameter());
    if (bypass != nullptr && ! bypass->isBound())
        bypass = nullptr;

    // The restore wins over host values still queued. A preset load keeps the
    // bypass state, which is the host's latest bypass value.
    dropQueuedHostValues (isPreset ? bypass : nullptr);

    auto merged = factoryDefaults.createCopy();
    sanitiseState (loaded);
    mergeStateInto (merged, loaded, nullptr);
    // What the restore makes of the saved part of the state: the chunk over
    // the defaults, before the product keeps values of its own.
    const auto expected = merged.createCopy();
    adjustMergedState (merged);

    // A preset never touches bypass, so neither its undo nor its redo does,
    // and the host hears nothing of it.
    if (isPreset && bypass != nullptr)
        counterpartIn (merged, bypass->tree, pluginData).removeProperty (bypass->property, nullptr);

    {
        const juce::ScopedValueSetter<bool> restoring (restoringState, ! isPreset);
        // A merge never removes: what an earlier chunk brought that this one
        // does not hold would stay in the state and in every later save.
        auto saved = pluginData.createCopy();
        stripUnsavedState (saved);
        sanitiseState (saved);
        removePropertiesNotIn (pluginData, saved, expected, undoManager.get());
        mergeStateInto (pluginData, merged, undoManager.get());

        // Listeners hear only properties that changed; every slot must take the
        // restored value, also where the host had set another one.
        for (auto* slot : hostParams)
            if (slot->isBound() && ! (isPreset && slot == bypass))
                slot->syncFromTree();
    }
    stateLoaded();

    if (! isPreset)
        undoManager->clearUndoHistory();
    else
        params.setProperty (id::presetundotimestamp, undoManager->getTimeOfUndoTransaction().toMilliseconds(), undoManager.get());
    return true;
}
} // namespace qrel
