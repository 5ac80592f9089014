#include "framework/PluginProcessor.h"

namespace qrel
{
namespace
{
constexpr float sampleLimit = 1000.0f;

bool bypassRequested (juce::AudioProcessor& processor)
{
    const auto* bypass = processor.getBypassParameter();
    return bypass != nullptr && bypass->getValue() != 0.0f;
}

// Marks every channel as holding data.
template <typename T>
void markHoldingData (juce::AudioBuffer<T>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.getWritePointer (ch);
}
} // namespace

int PluginProcessor::getMaxLatencySamples (double)
{
    return 0;
}

void PluginProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    auto& split = subBlockSplitter;
    // A host that names no block size gets the cap; a size of zero would cut
    // blocks into sub-blocks of nothing, and the audio thread would never return.
    if (maximumBlockSize < 1)
        maximumBlockSize = juce::jmax (1, split.maxSubBlockSize);
    // Longer host blocks are cut into sub-blocks of the cap: the product
    // prepares for the cap.
    if (maximumBlockSize > split.maxSubBlockSize)
    {
        maximumBlockSize = juce::jmax (1, split.maxSubBlockSize);
        split.midi.ensureSize ((size_t) maximumBlockSize);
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

    // Without a bypass parameter the fader never bypasses, but its buffers are still
    // sized here so that the audio thread does not allocate.
    bypassFader.prepare (sampleRate, maximumBlockSize, bypassRequested (*this),
                         juce::jmax (getMaxLatencySamples (sampleRate), getLatencySamples()));

    prepare (sampleRate, maximumBlockSize);
}

template <typename T>
void PluginProcessor::processBlockOfType (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    if (numSamples == 0)
        return;

    // Flush-to-zero and denormals-are-zero for the call; the host's mode comes back after.
    const juce::ScopedNoDenormals noDenormals;
    auto& split = subBlockSplitter;
    if (numSamples <= split.subBlockSize)
    {
        processSubBlock (buffer, midi);
        return;
    }

    const int numChannels = buffer.getNumChannels();
    for (int offset = 0; offset < numSamples; offset += split.subBlockSize)
    {
        const int length = juce::jmin (split.subBlockSize, numSamples - offset);
        split.offset = offset;
        juce::AudioBuffer<T> sub (buffer.getArrayOfWritePointers(), numChannels, offset, length);
        split.collectEvents (midi, offset, length);
        processSubBlock (sub, split.midi);
    }
    markHoldingData (buffer);
}

template <typename T>
void PluginProcessor::processSubBlock (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi)
{
    // Mono in, stereo out: the dry path carries the input on both sides.
    if (getTotalNumInputChannels() == 1 && buffer.getNumChannels() > 1)
    {
        if (buffer.hasBeenCleared())
            buffer.clear();
        else
            buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());
    }

    auto& fader = bypassFader;
    fader.setLatency (getLatencySamples());
    fader.bypassed = bypassRequested (*this);
    fader.process (
        buffer,
        [&] (juce::AudioBuffer<T>& wet) { processClean (wet, midi); },
        [this] { bypassFadeFinished(); });
}

template <typename T>
void PluginProcessor::processClean (juce::AudioBuffer<T>& buffer, juce::MidiBuffer& midi)
{
    // The hook sees clean samples only, and so does the host.
    const int numSamples = buffer.getNumSamples();
    markHoldingData (buffer);
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        sanitiseSamples (buffer.getWritePointer (ch), numSamples, (T) sampleLimit);

    juce::AudioBuffer<T> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    if (isNonRealtime() && ! presetLoading)
        pushHostParameterChangesToPluginData (isEditorOpen());
    process (view, midi);

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        sanitiseSamples (buffer.getWritePointer (ch), numSamples, (T) sampleLimit);
}

void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    processBlockOfType (buffer, midi);
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi)
{
    processBlockOfType (buffer, midi);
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
