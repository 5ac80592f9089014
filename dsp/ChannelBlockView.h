#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/Spans.h"

#include <cstdint>

// Non-owning view of one block of audio: up to 8 channel pointers.
struct ChannelBlockView
{
    static constexpr int maxChannels = 8;

    float* channels[maxChannels] = {};
    int32_t numChannels = 0;
    int32_t numSamples = 0;

    ChannelBlockView() noexcept = default;

    // From a channel pointer array, as the host's audio buffer hands it out.
    ChannelBlockView (float* const* channelPointers, int numChannels, int numSamples) noexcept;

    explicit ChannelBlockView (const MultiChannelBuffer& buffer) noexcept;

    // Any buffer with getArrayOfWritePointers / getNumChannels / getNumSamples
    // (the host's audio buffer).
    template <typename AudioBufferType>
    static ChannelBlockView fromAudioBuffer (AudioBufferType& buffer) noexcept
    {
        return { buffer.getArrayOfWritePointers(), buffer.getNumChannels(), buffer.getNumSamples() };
    }

    // Null for a channel index outside 0 .. numChannels - 1.
    float* getChannel (int c) const noexcept { return (c >= 0 && c < numChannels) ? channels[c] : nullptr; }
    float* operator[] (int c) const noexcept { return getChannel (c); }
    FloatSpan channelSpan (int c) const noexcept { return { getChannel (c), numSamples }; }

    // The same channels, first n samples only.
    ChannelBlockView firstSamples (int n) const noexcept;

    // this[c][k] += src[c][k]; src has at least as many channels and samples.
    void add (const ChannelBlockView& src) const noexcept;

    // this[c][k] *= factors[k] on every channel; factors holds numSamples values.
    void multiply (const FloatSpan& factors) const noexcept;

    void clear() const noexcept;
};
