#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace qrel
{
// Cuts host blocks longer than the prepared size into sub-blocks.
struct SubBlockSplitter
{
    juce::MidiBuffer midi;     // events of one sub-block, reused
    int subBlockSize = 1024;   // block size last handed to the prepare hook
    int maxSubBlockSize = 1024; // cap; a product sets its own in its constructor
    int offset = 0;            // start of the current sub-block in the host block
};

// Bypass cross-fade between the processed signal and the input delayed by
// the reported latency.
struct BypassFader
{
    bool inProcess = false;
    double sampleRate = 44100.0;
    int blockSize = 0;
    bool bypassed = false;
    int latency = 0;
    int activeSamples = 0;
    float fadeSeconds = 0.05f;
    double wetGain = 1.0;        // 1 fully active, 0 fully bypassed
    double targetWetGain = 1.0;
    double wetGainStep = 0.0;
    double fadeRemaining = 0.0;  // samples left in the running fade
    double fadeLength = 1024.0;
    juce::AudioBuffer<float> dryFloat;
    juce::AudioBuffer<double> dryDouble;
};
} // namespace qrel
