#include "engine/BrivaneAudioProcessor.h"

#include "engine/BrivaneParameters.h"

BrivaneAudioProcessor::BrivaneAudioProcessor()
    : qrel::PluginProcessor (32)
{
    saveStateAsXml = true;
    undoManager->setMaxNumberOfStoredUnits (100000000, 1000);

    globalParams.setProperty (qrel::id::guirate, 30.0, nullptr);
    globalParams.setProperty (qrel::id::cycleallpresets, true, nullptr);

    // Hosts reject an empty program name.
    params.setProperty (qrel::id::progname, "Init", nullptr);

    brivane::createParameters (*this);

    subBlockSplitter.maxSubBlockSize = 512;
    initialiseState();
}

bool BrivaneAudioProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto in = layout.getMainInputChannels();
    const auto out = layout.getMainOutputChannels();
    return (in == 1 && (out == 1 || out == 2)) || (in == 2 && out == 2);
}

juce::AudioProcessorParameter* BrivaneAudioProcessor::getBypassParameter() const
{
    return hostParams.empty() ? nullptr : hostParams.front();
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Hosts build instances on their own threads; holding the message thread
    // off keeps the settings broadcast and the timer away from a half-built
    // instance.
    const juce::MessageManagerLock lock;
    return new BrivaneAudioProcessor();
}
