#include "framework/PluginProcessor.h"

namespace qrel
{
namespace
{
juce::ValueTree readChunk (const void* data, int size)
{
    if (data == nullptr || size <= 0)
        return {};
    if (size >= 5 && std::memcmp (data, "<?xml", 5) == 0)
    {
        if (auto xml = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (data), size)))
            return juce::ValueTree::fromXml (*xml);
        return {};
    }
    return juce::ValueTree::readFromData (data, (size_t) size);
}
} // namespace

void PluginProcessor::sanitiseState (juce::ValueTree& state)
{
    auto p = state.getChildWithName (id::params);
    if (! p.isValid())
        return;
    for (const auto* key : { &id::wrappertype, &id::samplerate, &id::numinch, &id::numoutch, &id::editorsopen, &id::timestamp })
        p.removeProperty (*key, nullptr);
}

void PluginProcessor::getStateInformation (juce::MemoryBlock& destination)
{
    juce::ValueTree copy;
    {
        // Host threads save while the message thread may change the tree.
        const juce::MessageManagerLock lock;
        copy = pluginData.createCopy();
    }

    for (const auto* type : { &id::guievents, &id::globalparams, &id::vd })
    {
        auto child = copy.getChildWithName (*type);
        if (child.isValid())
            copy.removeChild (child, nullptr);
    }
    sanitiseState (copy);
    copy.setProperty (id::magic, "Brivane", nullptr);
    copy.setProperty (id::version, "0.9.0", nullptr);
    copy.setProperty (id::pluginversion, "1.1.2", nullptr);

    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    if (saveStateAsXml)
    {
        if (auto xml = copy.createXml())
            xml->writeTo (out);
    }
    else
    {
        copy.writeToStream (out);
    }
    out.flush();
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    auto loaded = readChunk (data, sizeInBytes);
    if (! loaded.isValid() || loaded.getProperty (id::magic).toString() != "Brivane" || ! canLoadState (loaded))
        return;

    sanitiseState (loaded);

    const juce::MessageManagerLock lock;
    auto source = loaded.getChildWithName (id::params);
    if (source.isValid())
        for (int i = 0; i < source.getNumProperties(); ++i)
        {
            const auto key = source.getPropertyName (i);
            params.setProperty (key, source.getProperty (key), undoManager.get());
        }
    stateLoaded();
    if (! presetLoading)
        undoManager->clearUndoHistory();
}
} // namespace qrel
