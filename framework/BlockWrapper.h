#pragma once

#include "dsp/DelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace qrel
{
// In place: zero, denormal, infinite and NaN samples become 0 (exponent bits all
// 0 or all 1), then every sample is clamped to -limit..limit.
void sanitiseSamples (float* samples, int numSamples, float limit) noexcept;
void sanitiseSamples (double* samples, int numSamples, double limit) noexcept;

// The rate the plug-in runs at for a host's rate: real rates (8 kHz to 768 kHz)
// unchanged, NaN as 44.1 kHz, the rest clamped to 1 Hz..768 kHz, so that no
// buffer size or frame length worked out from it can overflow or exhaust memory.
double boundedSampleRate (double sampleRate) noexcept;

// Cuts host blocks longer than the prepared size into sub-blocks.
struct SubBlockSplitter
{
    juce::MidiBuffer midi;      // events of one sub-block, reused
    int subBlockSize = 1024;    // block size last handed to the prepare hook
    int maxSubBlockSize = 1024; // cap; a product sets its own in its constructor
    int offset = 0;             // start of the current sub-block in the host block

    // midi := the events of source in [start, start + length), moved to the sub-block's time.
    void collectEvents (const juce::MidiBuffer& source, int start, int length);
};

// Bypass cross-fade between the processed signal and the input delayed by the
// reported latency: linear, fadeSeconds long, reversible from wherever it stands.
// While fully bypassed the processing hook does not run; after such a bypass the
// processed signal is faded in only once the engine has had `latency` samples to
// fill its own delay.
struct BypassFader
{
    double sampleRate = 44100.0;
    int blockSize = 0;
    bool bypassed = false;
    int latency = 0;
    int64_t activeSamples = 0;   // wide: counts for the whole session without wrapping
    float fadeSeconds = 0.05f;
    double wetGain = 1.0;        // 1 fully active, 0 fully bypassed
    double targetWetGain = 1.0;
    double wetGainStep = 0.0;
    double fadeRemaining = 0.0;  // samples left in the running fade
    double fadeLength = 1024.0;
    juce::AudioBuffer<float> dryFloat;
    juce::AudioBuffer<double> dryDouble;
    DelayLine<float> delaysFloat[2];
    DelayLine<double> delaysDouble[2];
    // Neither fading nor bypassed, as of the last block: the fields above belong
    // to the audio thread, and other threads read this instead.
    std::atomic<bool> settledActive { true };

    // Host prepare: restarts the dry delays, sizes the dry buffers for two channels of
    // blockSize samples, and jumps straight to active or bypassed without a fade.
    // maxLatency: the largest latency the processor can report at this rate; the delay
    // rings are reserved for it so that a latency change never allocates.
    void prepare (double newSampleRate, int newBlockSize, bool isBypassed, int maxLatency);

    // Aligns the dry path to a new latency; a change restarts the dry delays.
    void setLatency (int samples);

    // One block of at most the prepared size. processWet (buffer) runs the hook in
    // place; fadeFinished () is called once when a fade completes.
    template <typename T, typename ProcessWet, typename FadeFinished>
    void process (juce::AudioBuffer<T>& buffer, ProcessWet&& processWet, FadeFinished&& fadeFinished);

private:
    juce::AudioBuffer<float>& dryBuffer (float*) { return dryFloat; }
    juce::AudioBuffer<double>& dryBuffer (double*) { return dryDouble; }
    DelayLine<float>* dryDelays (float*) { return delaysFloat; }
    DelayLine<double>* dryDelays (double*) { return delaysDouble; }
    void publishSettled() noexcept { settledActive.store (fadeRemaining <= 0.0 && wetGain != 0.0, std::memory_order_relaxed); }
};

template <typename T, typename ProcessWet, typename FadeFinished>
void BypassFader::process (juce::AudioBuffer<T>& buffer, ProcessWet&& processWet, FadeFinished&& fadeFinished)
{
    const int numChannels = std::min (buffer.getNumChannels(), 2);
    const int n = buffer.getNumSamples();
    auto& dry = dryBuffer ((T*) nullptr);
    auto* delays = dryDelays ((T*) nullptr);

    // Storage was reserved at prepare for two channels of the prepared block.
    dry.setSize (numChannels, n, true, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        if (buffer.hasBeenCleared())
            dry.clear (ch, 0, n);
        else
            dry.copyFrom (ch, 0, buffer, ch, 0, n);
        delays[ch].process (dry.getWritePointer (ch), n);
    }

    const double target = bypassed ? 0.0 : 1.0;
    if (target != targetWetGain)
    {
        targetWetGain = target;
        wetGainStep = (target - wetGain) / fadeLength;
        fadeRemaining = fadeLength;
    }

    const int remaining = (int) fadeRemaining;
    const auto outputDry = [&] {
        for (int ch = 0; ch < numChannels; ++ch)
            buffer.copyFrom (ch, 0, dry, ch, 0, n);
    };

    if (remaining <= 0)
    {
        if (bypassed)
        {
            activeSamples = 0;
            outputDry();
        }
        else
        {
            processWet (buffer);
            activeSamples += n;
        }
        publishSettled();
        return;
    }

    processWet (buffer);
    const auto processedBefore = activeSamples;
    activeSamples += n;
    if (processedBefore < latency)
    {
        // The engine is still filling its delay after a full bypass.
        outputDry();
        publishSettled();
        return;
    }

    const int f = std::min (remaining, n);
    const double startGain = wetGain;
    fadeRemaining = std::max (0.0, fadeRemaining - f);
    wetGain = targetWetGain - fadeRemaining * wetGainStep;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        buffer.applyGainRamp (ch, 0, f, (T) startGain, (T) wetGain);
        dry.applyGainRamp (ch, 0, f, (T) (1.0 - startGain), (T) (1.0 - wetGain));
        if (n > f)
        {
            if (targetWetGain == 0.0)
                buffer.clear (ch, f, n - f);
            else
                dry.clear (ch, f, n - f);
        }
        buffer.addFrom (ch, 0, dry, ch, 0, n);
    }

    publishSettled();
    if (f == remaining)
    {
        fadeFinished();
        if (bypassed)
            activeSamples = 0;
    }
}
} // namespace qrel
