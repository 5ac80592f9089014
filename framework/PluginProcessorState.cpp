#include "framework/PluginProcessor.h"
#include "framework/StateChunk.h"

namespace qrel
{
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
    const auto* bypass = getBypassParameter();
    const bool wasBypassed = bypass != nullptr && bypass->getValue() != 0.0f;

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
    auto merged = factoryDefaults.createCopy();
    sanitiseState (loaded);
    mergeStateInto (merged, loaded, nullptr);
    adjustMergedState (merged);
    mergeStateInto (pluginData, merged, undoManager.get());
    stateLoaded();

    if (! presetLoading)
    {
        undoManager->clearUndoHistory();
    }
    else
    {
        params.setProperty (id::presetundotimestamp, undoManager->getTimeOfUndoTransaction().toMilliseconds(), undoManager.get());
        params.setProperty (id::bypass, wasBypassed, nullptr);
    }
    return true;
}
} // namespace qrel
