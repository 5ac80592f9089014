/*
 * Helpers for the block wrapper: a bounded sample rate, sanitising that zeroes subnormal, infinite
 * and NaN samples and clamps the rest, MIDI event collection for one sub-block, and the bypass
 * fader's preparation and latency changes. BypassFader::prepare sizes the delay rings from the
 * larger of the requested and current latency and settles the fade on the bypass state.
 */
#include "framework/BlockWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qrel
{
namespace
{
template <typename T, typename Bits, Bits exponentMask>
void sanitise (T* samples, int numSamples, T limit) noexcept
{
    // One branch-free treatment per sample, so the loop vectorises.
    for (int i = 0; i < numSamples; ++i)
    {
        Bits bits;
        std::memcpy (&bits, samples + i, sizeof (T));
        const Bits exponent = bits & exponentMask;
        // Exponent bits all 0 mean zero or subnormal, all 1 mean infinity or NaN; both become 0.
        // E.g. 1e-40f is subnormal and is flushed.
        const T x = (exponent == 0 || exponent == exponentMask) ? T (0) : samples[i];
        samples[i] = std::min (std::max (x, -limit), limit);
    }
}

// Stops at 2^30: the next doubling would overflow and never end the loop.
int nextPowerOfTwo (int n)
{
    int c = 1;
    // 1000 gives 1024; any n of 1 or less gives 1.
    while (c < n && c < (1 << 30))
        c *= 2;
    return c;
}

constexpr double highestSampleRate = 768000.0;
} // namespace

double boundedSampleRate (double sampleRate) noexcept
{
    // NaN falls back to 44100; infinities are clamped into 1 .. 768000.
    if (std::isnan (sampleRate))
        return 44100.0;
    return std::min (std::max (sampleRate, 1.0), highestSampleRate);
}

void sanitiseSamples (float* samples, int numSamples, float limit) noexcept
{
    sanitise<float, uint32_t, 0x7F800000u> (samples, numSamples, limit);
}

void sanitiseSamples (double* samples, int numSamples, double limit) noexcept
{
    sanitise<double, uint64_t, 0x7FF0000000000000ull> (samples, numSamples, limit);
}

void SubBlockSplitter::collectEvents (const juce::MidiBuffer& source, int start, int length)
{
    midi.clear();
    for (auto it = source.findNextSamplePosition (start); it != source.cend(); ++it)
    {
        const auto event = *it;
        // Relies on the buffer's events being ordered by position; keeps start .. start + length -
        // 1, re-timed from the sub-block start.
        if (event.samplePosition >= start + length)
            break;
        midi.addEvent (event.data, event.numBytes, event.samplePosition - start);
    }
}

void BypassFader::prepare (double newSampleRate, int newBlockSize, bool isBypassed, int maxLatency)
{
    bypassed = isBypassed;
    sampleRate = newSampleRate;
    blockSize = newBlockSize;

    // The rings take the longest delay the processor can ask for now, on this thread.
    const auto ringLength = (size_t) nextPowerOfTwo (std::max (maxLatency, latency));
    for (auto& d : delaysFloat)
    {
        d.ring.reserve (ringLength);
        d.restart();
    }
    for (auto& d : delaysDouble)
    {
        d.ring.reserve (ringLength);
        d.restart();
    }

    dryFloat.setSize (2, blockSize, true, false, true);
    dryDouble.setSize (2, blockSize, true, false, true);

    // At least one sample, even when fadeSeconds is 0.
    fadeLength = std::max (1.0, std::round (fadeSeconds * std::max (sampleRate, 1.0)));
    // No fade is pending: the gain sits where the bypass state puts it.
    wetGain = targetWetGain = bypassed ? 0.0 : 1.0;
    fadeRemaining = 0.0;
    activeSamples = 0;
    publishSettled();
}

void BypassFader::setLatency (int samples)
{
    if (samples == latency)
        return;
    latency = samples;
    for (auto& d : delaysFloat)
        d.setDelay (samples);
    for (auto& d : delaysDouble)
        d.setDelay (samples);
}
} // namespace qrel
