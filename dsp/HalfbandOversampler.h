#pragma once

#include "dsp/AlignedBuffer.h"

// Fixed 4x up- and down-sampler: two cascaded polyphase IIR half-band steps, each two
// branches of first-order all-pass sections in z^-2 (the classic Valenzuela and
// Constantinides structure), in double precision. The 1x<->2x step has 10 coefficients
// (passband to 0.235, stopband from 0.265 of its higher rate), the 2x<->4x step 4.
// Up and down directions keep separate states, so one object can raise one signal and
// lower another in the same block.
class alignas (64) HalfbandOversampler
{
public:
    struct Pair { double a, b; }; // branch A (even-indexed) and branch B (odd-indexed)

    struct Direction
    {
        Pair step1Coefs[5];
        Pair step1States[5];
        Pair step2Coefs[2];
        Pair step2States[2];
    };

    // Allocates the aligned object with both tables written and every state zero;
    // hold it in a HalfbandOversamplerPtr. Null when the heap refuses.
    static HalfbandOversampler* create();

    // Zeroes the states of both directions.
    void reset() noexcept;

    // Writes 4 * numIn samples, four per input sample. in and out must not overlap.
    void upsample4x (const float* in, float* out, int numIn) noexcept;

    // Reads 4 * numOut samples and writes numOut; out may equal in4x.
    void downsample4x (const float* in4x, float* out, int numOut) noexcept;

    // Two signals raised in one pass, each through its own object's up direction: the
    // same as first.upsample4x (in0, out0, numIn) then second.upsample4x (in1, out1, numIn).
    // The objects must differ, and no output may overlap an input.
    static void upsample4x (HalfbandOversampler& first, HalfbandOversampler& second, const float* in0,
                            const float* in1, float* out0, float* out1, int numIn) noexcept;

    // Up to four signals lowered in one pass, signal k through objects[k]'s down direction:
    // the same as objects[k]->downsample4x (in4x[k], out[k], numOut) for k < count. The
    // objects must differ; out[k] may equal in4x[k].
    static constexpr int maxSignalsDown = 4;
    static void downsample4x (HalfbandOversampler* const* objects, const float* const* in4x, float* const* out,
                              int count, int numOut) noexcept;

    // True once the down direction's states are all zero: it then turns
    // silence into exact silence, and a caller may leave it out.
    bool downsamplerAtRest() const noexcept;

    Direction up, down;

private:
    HalfbandOversampler() = default;
};

using HalfbandOversamplerPtr = AlignedObjectPtr<HalfbandOversampler>;
