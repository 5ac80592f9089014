#pragma once

#include <cstdint>

// Power-of-two ring of float samples: the input FIFO of the analysers and the
// pitch tracker. Grown on the prepare path only.
struct SampleRing
{
    float* data = nullptr;
    int32_t writeIndex = 0;
    int32_t capacity = 0;
    int32_t mask = 0;

    SampleRing() noexcept = default;
    ~SampleRing();
    SampleRing (const SampleRing&) = delete;
    SampleRing& operator= (const SampleRing&) = delete;
    SampleRing (SampleRing&& other) noexcept;
    SampleRing& operator= (SampleRing&& other) noexcept;

    // Makes room for at least n samples (next power of two), then clears.
    // Allocates only when the capacity is below n.
    void grow (int n) noexcept;

    // All samples to 0, writeIndex to 0.
    void clear() noexcept;

    // Copies k samples in from ring position 'position' on, wrapping; the write
    // index does not move.
    void copyIn (int position, const float* src, int k) noexcept;

    // Copies k samples out from ring position 'position' on, wrapping.
    void copyOut (int position, float* dst, int k) const noexcept;

    // Appends k samples and advances the write index.
    void write (const float* src, int k) noexcept;

    // The newest n samples, oldest first.
    void readLast (float* dst, int n) const noexcept { copyOut (writeIndex - n, dst, n); }
};
