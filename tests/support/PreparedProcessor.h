#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace brivane::test
{
// Lays out the buses (1 = mono, otherwise stereo) and prepares the processor
// at the rate and block size, as a host does before it starts playing.
inline void prepareProcessor (juce::AudioProcessor& processor, double rate, int block, int ins = 2, int outs = 2)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (ins == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    layout.outputBuses.add (outs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
    processor.setBusesLayout (layout);
    processor.setRateAndBufferSizeDetails (rate, block);
    processor.prepareToPlay (rate, block);
}
} // namespace brivane::test
