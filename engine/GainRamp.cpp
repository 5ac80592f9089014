/*
 * Implements a linear ramp whose value at each sample is recomputed from target, remaining and
 * step rather than accumulated, and a stereo matrix driven by such a ramp. valueAt and applyRamp
 * read the coming block without changing state, and advance moves remaining on afterwards, so a
 * block is read before it is advanced. StereoSpread keeps its matrix at the target and rebuilds it
 * per sample only while its ramp runs.
 */
#include "engine/GainRamp.h"

#include <algorithm>
#include <cmath>

void GainRamp::setTarget (float t) noexcept
{
    if (t == target)
        return;
    target = t;
    remaining = length;
    // Measured from current, so retargeting mid-ramp starts a new full-length ramp from where the
    // value stands; prepare keeps length at 1 or more.
    step = (t - current) / length;
}

void GainRamp::prepare (double sampleRate) noexcept
{
    finish();
    // At 48 kHz: 48000 * 0.05 + 0.5 = 2400.5, so 2400 samples.
    length = float (std::max (1, int (sampleRate * 0.05 + 0.5)));
}

void GainRamp::advance (int n) noexcept
{
    if (remaining <= 0.0f)
        return;
    remaining = std::max (remaining - float (n), 0.0f);
    // Recomputed, not summed: once remaining reaches 0, current equals target exactly.
    current = target - remaining * step;
}

void GainRamp::applyRamp (FloatSpan samples) const noexcept
{
    for (int k = 0; k < samples.size; ++k)
        samples.data[k] *= valueAt (k);
}

void GainRamp::applyRamp (const ChannelBlockView& block) const noexcept
{
    const int n = block.numSamples;
    if (block.numChannels == 2)
    {
        float* l = block.channels[0];
        float* r = block.channels[1];
        for (int k = 0; k < n; ++k)
        {
            const float g = valueAt (k);
            l[k] *= g;
            r[k] *= g;
        }
        return;
    }
    for (int c = 0; c < block.numChannels; ++c)
        applyRamp (FloatSpan { block.channels[c], n });
}

void GainRamp::process (const ChannelBlockView& block) noexcept
{
    if (remaining > 0.0f)
    {
        applyRamp (block);
        advance (block.numSamples);
        return;
    }
    if (current == 1.0f)
        return;
    const float g = current;
    for (int c = 0; c < block.numChannels; ++c)
    {
        float* x = block.channels[c];
        for (int k = 0; k < block.numSamples; ++k)
            x[k] *= g;
    }
}

void StereoSpread::coefficients (float v, float* m) noexcept
{
    // For v = 0.5: a = sqrt(0.5) ≈ 0.707, b = sqrt(0.75) ≈ 0.866, e = 0.5, so L' = 0.707 L and R'
    // = 0.5 L + 0.866 R; v = 0 gives the identity.
    const float d = std::min (std::abs (v), 1.0f);
    const float a = std::sqrt (1.0f - d);
    const float b = std::sqrt (1.0f - d * 0.5f);
    const float e = std::sqrt (d * 0.5f);
    if (v >= 0.0f)
    {
        m[0] = a; m[1] = 0.0f;
        m[2] = e; m[3] = b;
    }
    else
    {
        m[0] = b; m[1] = e;
        m[2] = 0.0f; m[3] = a;
    }
}

void StereoSpread::prepare (double sampleRate) noexcept
{
    value.finish();
    value.length = float (std::max (1, int (sampleRate * 0.05)));
    coefficients (value.target, matrix);
}

void StereoSpread::setTarget (float v) noexcept
{
    if (v == value.target)
        return;
    value.setTarget (v);
    coefficients (v, matrix);
}

void StereoSpread::process (const ChannelBlockView& stereo) noexcept
{
    if (stereo.numChannels != 2)
        return;
    float* l = stereo.channels[0];
    float* r = stereo.channels[1];
    const int n = stereo.numSamples;

    if (! value.isRunning())
    {
        const float m0 = matrix[0], m1 = matrix[1], m2 = matrix[2], m3 = matrix[3];
        for (int k = 0; k < n; ++k)
        {
            const float x = l[k], y = r[k];
            l[k] = m0 * x + m1 * y;
            r[k] = m2 * x + m3 * y;
        }
        return;
    }

    float m[4];
    for (int k = 0; k < n; ++k)
    {
        // Each sample gets its own matrix from the ramp value at its position; the ramp moves on
        // only after the whole block.
        coefficients (value.valueAt (k), m);
        const float x = l[k], y = r[k];
        l[k] = m[0] * x + m[1] * y;
        r[k] = m[2] * x + m[3] * y;
    }
    value.advance (n);
}
