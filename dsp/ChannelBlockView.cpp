/*
 * Holds a non-owning view of up to eight float channel pointers and one sample count, built from a
 * raw pointer array or a MultiChannelBuffer, with helpers that work in place over every channel in
 * the view for numSamples samples.
 */
#include "dsp/ChannelBlockView.h"

#include <algorithm>
#include <cstring>

// Channels past maxChannels are dropped, and a negative count becomes zero.
ChannelBlockView::ChannelBlockView (float* const* channelPointers, int numCh, int n) noexcept
    : numChannels (std::clamp (numCh, 0, maxChannels)), numSamples (n)
{
    for (int c = 0; c < numChannels; ++c)
        channels[c] = channelPointers[c];
}

ChannelBlockView::ChannelBlockView (const MultiChannelBuffer& buffer) noexcept
    : numChannels (std::min (buffer.getNumChannels(), maxChannels)), numSamples (buffer.numSamples)
{
    for (int c = 0; c < numChannels; ++c)
        channels[c] = buffer.getChannel (c);
}

ChannelBlockView ChannelBlockView::firstSamples (int n) const noexcept
{
    // Only the sample count changes; the copy points at the same channel memory.
    ChannelBlockView v = *this;
    v.numSamples = n;
    return v;
}

void ChannelBlockView::add (const ChannelBlockView& src) const noexcept
{
    const int n = numSamples;
    for (int c = 0; c < numChannels; ++c)
    {
        float* d = channels[c];
        const float* s = src.channels[c];
        int k = 0;
        // Four samples per step, then at most three left over.
        for (; k + 4 <= n; k += 4)
        {
            d[k] += s[k];
            d[k + 1] += s[k + 1];
            d[k + 2] += s[k + 2];
            d[k + 3] += s[k + 3];
        }
        for (; k < n; ++k)
            d[k] += s[k];
    }
}

void ChannelBlockView::multiply (const FloatSpan& factors) const noexcept
{
    for (int c = 0; c < numChannels; ++c)
        FloatSpan { channels[c], numSamples }.multiply (factors);
}

void ChannelBlockView::clear() const noexcept
{
    // A negative count cast to size_t would give memset a huge length.
    if (numSamples <= 0)
        return;
    for (int c = 0; c < numChannels; ++c)
        std::memset (channels[c], 0, std::size_t (numSamples) * sizeof (float));
}
