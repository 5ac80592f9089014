#include "framework/PluginProcessor.h"

namespace qrel
{
void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    auto& split = subBlockSplitter;
    if (maximumBlockSize > split.maxSubBlockSize)
    {
        split.subBlockSize = split.maxSubBlockSize;
        split.midi.ensureSize ((size_t) split.maxSubBlockSize);
        prepareToPlay (sampleRate, split.maxSubBlockSize);
        return;
    }

    split.subBlockSize = maximumBlockSize;
    {
        // A host thread; the tree belongs to the message thread.
        const juce::MessageManagerLock lock;
        const auto* in = getBus (true, 0);
        const auto* out = getBus (false, 0);
        params.setProperty (id::samplerate, sampleRate, nullptr);
        params.setProperty (id::wrappertype, (int) wrapperType, nullptr);
        params.setProperty (id::numinch, in != nullptr ? in->getNumberOfChannels() : 0, nullptr);
        params.setProperty (id::numoutch, out != nullptr ? out->getNumberOfChannels() : 0, nullptr);
    }

    bypassFader.sampleRate = sampleRate;
    bypassFader.blockSize = maximumBlockSize;

    prepare (sampleRate, maximumBlockSize);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (buffer.getNumSamples() == 0)
        return;
    const juce::ScopedNoDenormals noDenormals;
    process (buffer, midi);
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    if (buffer.getNumSamples() == 0)
        return;
    const juce::ScopedNoDenormals noDenormals;
    process (buffer, midi);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    if (getBypassParameter() != nullptr)
        processBlock (buffer, midi);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    if (getBypassParameter() != nullptr)
        processBlock (buffer, midi);
}
} // namespace qrel
