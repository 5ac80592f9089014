#include "framework/DataFolder.h"
#include "framework/PluginProcessor.h"
#include "framework/PresetFiles.h"
#include "framework/RegularFile.h"
#include "framework/StateChunk.h"

namespace qrel
{
namespace
{
// The Init preset, or an empty File when there is no presets folder: a child of
// an empty File would lie at the filesystem root.
juce::File initPresetFile()
{
    const auto folder = getPresetsFolder();
    return folder == juce::File() ? juce::File() : presetFileForName ("Init", folder);
}

// The sender still holds the node after its removal and reads the outcome there.
void reportExport (const juce::ValueTree& event, const juce::Result& result)
{
    auto node = event;
    node.setProperty (id::exportwritten, result.wasOk(), nullptr);
    node.setProperty (id::exportfailure, result.getErrorMessage(), nullptr);
}
} // namespace

void PluginProcessor::loadPresetFile (const juce::File& file)
{
    if (presetLoading)
        return;
    presetLoading = true;

    // A preset is never larger than a chunk may be; a bigger file, or one that
    // is no regular file (a device, a FIFO), is not read at all.
    juce::MemoryBlock data;
    if (readRegularFile (file, maxStateChunkBytes, data) && applyStateChunk (data.getData(), (int) data.getSize()))
    {
        // Only a preset that was applied names the program.
        params.setProperty (id::progname, presetNameForFile (file, getPresetsFolder()), undoManager.get());
    }

    presetLoading = false;
}

void PluginProcessor::handleGuiEvent (const juce::ValueTree& event)
{
    if (! event.isValid())
        return;

    // Only full paths: a relative one would depend on the host's working directory.
    const auto path = event.getProperty (id::filepath).toString();
    if (! juce::File::isAbsolutePath (path))
    {
        if (event.hasType (id::exportprogram))
            reportExport (event, juce::Result::fail ("not a full path"));
        return;
    }
    const juce::File file (path);

    if (event.hasType (id::exportprogram))
    {
        juce::MemoryBlock data;
        getStateInformation (data);
        const auto written = writeFileWhole (file, data.getData(), data.getSize());
        if (written.wasOk())
        {
            const auto init = initPresetFile();
            if (init != juce::File() && file.getFullPathName().equalsIgnoreCase (init.getFullPathName()))
                stateSnapshot = pluginData.createCopy();
        }
        reportExport (event, written);
    }
    else if (event.hasType (id::loadprogram))
    {
        loadPresetFile (file);
    }
}

void PluginProcessor::initialiseState()
{
    juce::MemoryBlock defaults;
    getStateInformation (defaults);
    factoryDefaults = readStateChunk (defaults.getData(), defaults.getSize());
    sanitiseState (factoryDefaults);

    const auto init = initPresetFile();
    if (init != juce::File() && ! init.exists() && ! (bool) globalParams.getProperty (id::initpresetcreated))
    {
        // Set before the write and kept whatever it gives: each user gets one Init.
        const SettingsFile::AutomaticWrites automatic;
        globalParams.setProperty (id::initpresetcreated, true, nullptr);
        writeFileWhole (init, defaults.getData(), defaults.getSize());
    }

    if (init != juce::File() && init.existsAsFile())
        loadPresetFile (init);
    else
        applyStateChunk (defaults.getData(), (int) defaults.getSize());

    stateSnapshot = pluginData.createCopy();
    undoManager->clearUndoHistory();
    params.setProperty (id::presetundotimestamp, undoManager->getTimeOfUndoTransaction().toMilliseconds(), nullptr);

    for (auto* slot : hostParams)
        slot->defaultValue = slot->get();

    constructionFinished();
}
} // namespace qrel
