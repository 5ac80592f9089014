#pragma once

#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"
#include "tests/support/PreparedProcessor.h"
#include "tests/support/SignalMeasure.h"

#include <cmath>
#include <complex>
#include <functional>
#include <memory>
#include <vector>

namespace brivane::test
{
using measure::pi;

using Channels = std::vector<std::vector<float>>;

// One processor driven directly, as the host's audio thread would.
struct Engine
{
    // made: a processor of a derived type to drive instead of a plain one.
    Engine (double rate, int block, int ins = 2, int outs = 2, std::unique_ptr<BrivaneAudioProcessor> made = {})
        : sampleRate (rate), blockSize (block)
    {
        processor = made != nullptr ? std::move (made) : std::make_unique<BrivaneAudioProcessor>();
        prepareProcessor (*processor, rate, block, ins, outs);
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

using measure::amplitudeAt;
using measure::dB;
using measure::mean;
using measure::sineHz;

} // namespace brivane::test
