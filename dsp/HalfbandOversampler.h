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

    Direction up, down;

private:
    HalfbandOversampler() = default;
};

using HalfbandOversamplerPtr = AlignedObjectPtr<HalfbandOversampler>;
