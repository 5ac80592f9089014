#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/ChannelBlockView.h"

// Linear gain ramp of a fixed length (50 ms once prepared). The value at
// sample k of a block is target - max(remaining - k, 0) * step, computed per
// sample from the fields instead of summed, so a ramp lands exactly on its
// target whatever the block sizes.
struct GainRamp
{
    float current = 1.0f;
    float target = 1.0f;
    float step = 0.0f;
    float remaining = 0.0f;
    float length = 256.0f;

    GainRamp() noexcept = default;
    GainRamp (float initial, float len) noexcept
        : current (initial), target (initial), length (len) {}

    // Starts a full-length ramp from the current value; the same target again
    // leaves a running ramp alone.
    void setTarget (float t) noexcept;

    // Ends any ramp on its target and sets the length to 50 ms (rounded).
    void prepare (double sampleRate) noexcept;

    // Ends any ramp on its target.
    void finish() noexcept
    {
        remaining = 0.0f;
        current = target;
    }

    bool isRunning() const noexcept { return remaining > 0.0f; }

    // Ramp value at sample k of the next block.
    float valueAt (int k) const noexcept
    {
        const float left = remaining - float (k);
        return target - (left > 0.0f ? left : 0.0f) * step;
    }

    // Moves the ramp on by n samples.
    void advance (int n) noexcept;

    // Multiplies sample k by the ramp value at k without advancing the ramp.
    void applyRamp (FloatSpan samples) const noexcept;
    void applyRamp (const ChannelBlockView& block) const noexcept;

    // Applies the gain to every channel and advances a running ramp. A steady
    // gain of exactly 1 leaves the block untouched.
    void process (const ChannelBlockView& block) noexcept;
};

// Ramped 2x2 matrix that moves a stereo group towards one channel: v > 0 to
// the right, v < 0 to the left, |v| = 1 puts sqrt(0.5) * (L + R) wholly in
// one channel. The ramp runs on v; the matrix follows per sample.
struct StereoSpread
{
    GainRamp value { 0.0f, 256.0f }; // v
    float matrix[4] = { 1.0f, 0.0f, 0.0f, 1.0f }; // at the target

    // m0, m1, m2, m3 with L' = m0 L + m1 R and R' = m2 L + m3 R.
    static void coefficients (float v, float* m) noexcept;

    // Ends any ramp on its target; length 50 ms, truncated.
    void prepare (double sampleRate) noexcept;

    void setTarget (float v) noexcept;

    bool isRunning() const noexcept { return value.isRunning(); }

    // Needs two channels; anything else is left alone.
    void process (const ChannelBlockView& stereo) noexcept;
};
