#pragma once

#include "dsp/Spans.h"

#include <cstdint>
#include <memory>

struct RealFFTSetup;

// Single-precision real FFT of a power-of-two size N (FFTW underneath).
// forward: N real samples -> N/2 + 1 bins as separate re and im arrays,
//          X[k] = sum x[n] e^(-2 pi i k n / N).
// inverse: such bins -> N real samples, y[n] = sum over all N bins of
//          X[k] e^(+2 pi i k n / N), the upper bins taken as conjugates.
// Neither direction scales: inverse(forward(x)) = N x; callers multiply by
// reciprocal themselves. All memory and both plans are made in the
// constructor (under a process-wide lock, never on the audio thread); the
// transforms allocate nothing and lock nothing. One object must not run two
// transforms at the same time.
class RealFFT
{
public:
    explicit RealFFT (int size);
    ~RealFFT();

    RealFFT (const RealFFT&) = delete;
    RealFFT& operator= (const RealFFT&) = delete;

    // Reads N samples from in.data; writes out.size bins (callers pass numBins).
    void forward (const FloatSpan& in, SplitComplexSpan out) noexcept;

    // Reads in.size bins (callers pass numBins); writes N samples to out.data.
    // The imaginary parts of bin 0 and bin N/2 are ignored.
    void inverse (SplitComplexSpan in, FloatSpan out) noexcept;

    // The same transforms on a caller-owned interleaved array of N + 2 floats:
    // re0, im0, re1, im1, ..., re(N/2), im(N/2).
    void forwardInterleaved (const float* in, float* interleavedOut) noexcept;
    void inverseInterleaved (const float* interleavedIn, float* out) noexcept;

    std::unique_ptr<RealFFTSetup> setup;
    int32_t size = 0;         // N
    float reciprocal = 1.0f;  // 1 / N
    int32_t numBins = 0;      // N/2 + 1
};
