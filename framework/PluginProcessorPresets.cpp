#include "framework/DataFolder.h"
#include "framework/PluginProcessor.h"

namespace qrel
{
void PluginProcessor::loadPresetFile (const juce::File& file)
{
    if (presetLoading)
        return;

    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return;

    presetLoading = true;
    PluginProcessor::setStateInformation (data.getData(), (int) data.getSize());
    params.setProperty (id::progname, file.getFileNameWithoutExtension(), undoManager.get());
    presetLoading = false;
}

void PluginProcessor::handleGuiEvent (const juce::ValueTree& event)
{
    if (! event.isValid())
        return;

    const juce::File file = juce::File::isAbsolutePath (event.getProperty (id::filepath).toString())
                                ? juce::File (event.getProperty (id::filepath).toString())
                                : juce::File();
    if (file == juce::File())
        return;

    if (event.hasType (id::exportprogram))
    {
        juce::MemoryBlock data;
        getStateInformation (data);
        file.replaceWithData (data.getData(), data.getSize());
    }
    else if (event.hasType (id::loadprogram))
    {
        loadPresetFile (file);
    }
}

void PluginProcessor::initialiseState()
{
    juce::MemoryBlock data;
    getStateInformation (data);
    factoryDefaults = pluginData.createCopy();
    sanitiseState (factoryDefaults);

    stateSnapshot = pluginData.createCopy();
    undoManager->clearUndoHistory();

    for (auto* slot : hostParams)
        slot->defaultValue = slot->get();

    constructionFinished();
}
} // namespace qrel
