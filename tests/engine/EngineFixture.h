#pragma once

#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace brivane::test
{
constexpr double pi = 3.14159265358979323846;

using Channels = std::vector<std::vector<float>>;

// One processor driven directly, as the host's audio thread would.
struct Engine
{
    // made: a processor of a derived type to drive instead of a plain one.
    Engine (double rate, int block, int ins = 2, int outs = 2, std::unique_ptr<BrivaneAudioProcessor> made = {})
        : sampleRate (rate), blockSize (block)
    {
        processor = made != nullptr ? std::move (made) : std::make_unique<BrivaneAudioProcessor>();
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (ins == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        layout.outputBuses.add (outs == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);
        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);
    }

    void set (const juce::Identifier& property, const juce::var& value)
    {
        processor->params.setProperty (property, value, nullptr);
    }

    int numChannels() const { return processor->getTotalNumOutputChannels(); }

    // Runs the input through in blocks of the prepared size; input channels
    // beyond the input bus are ignored by the host buffer layout.
    Channels run (const Channels& input, const std::function<int (int)>& blockSizeAt = {})
    {
        const int chans = numChannels();
        const int total = int (input[0].size());
        Channels out (size_t (chans), std::vector<float> (size_t (total), 0.0f));
        for (int c = 0; c < chans; ++c)
            if (c < int (input.size()))
                out[size_t (c)] = input[size_t (c)];

        juce::MidiBuffer midi;
        int pos = 0;
        for (int b = 0; pos < total; ++b)
        {
            const int n = std::min (blockSizeAt ? blockSizeAt (b) : blockSize, total - pos);
            float* ptrs[2] = { out[0].data() + pos, chans > 1 ? out[1].data() + pos : nullptr };
            juce::AudioBuffer<float> buffer (ptrs, chans, n);
            processor->processBlock (buffer, midi);
            pos += n;
        }
        return out;
    }

    double sampleRate;
    int blockSize;
    std::unique_ptr<BrivaneAudioProcessor> processor;
};

inline std::vector<float> sine (size_t length, double rate, double f, double amplitude, double offset = 0.0)
{
    std::vector<float> x (length);
    for (size_t k = 0; k < length; ++k)
        x[k] = float (offset + amplitude * std::sin (2.0 * pi * f * double (k) / rate));
    return x;
}

// Amplitude of the component at f over a window of whole periods.
inline double amplitudeAt (const std::vector<float>& x, size_t start, size_t length, double f, double rate)
{
    std::complex<double> acc;
    for (size_t k = 0; k < length; ++k)
        acc += double (x[start + k]) * std::polar (1.0, -2.0 * pi * f * double (k) / rate);
    return 2.0 * std::abs (acc) / double (length);
}

inline double mean (const std::vector<float>& x, size_t start, size_t length)
{
    double s = 0.0;
    for (size_t k = 0; k < length; ++k)
        s += x[start + k];
    return s / double (length);
}

inline double dB (double gain) { return 20.0 * std::log10 (gain); }
} // namespace brivane::test
