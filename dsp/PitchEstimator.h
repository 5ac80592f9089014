#pragma once

#include "dsp/AlignedBuffer.h"
#include "dsp/RealFFT.h"
#include "dsp/Spans.h"

#include <memory>

// Fundamental-period estimator for one frame of N samples: the difference
// function (squared difference of the frame and its shifted copy) from an FFT
// autocorrelation and running energy sums, weighted for the shrinking
// overlap, normalised by its cumulative mean; the first clear minimum wins
// and is refined by parabolas. Depends only on the frame; relies on NaN
// comparisons being false (a silent frame finds nothing).
class PitchEstimator
{
public:
    PitchEstimator();
    ~PitchEstimator();

    // Prepare path: frame length N; allocates (a transform of 2N).
    void setWindowSize (int n);

    // out[0] = fundamental frequency as a fraction of the sample rate,
    // out[1] = confidence 0 .. 1. Reads windowSize samples; allocates nothing.
    void estimate (float out[2], const float* frame) noexcept;

    // acf[tau] = sum x[i] x[i + tau] over the frame (in.size samples), through a
    // transform of twice the frame; spectrum holds that transform's bins interleaved.
    static void autocorrelate (RealFFT& fft, FloatSpan in, float* spectrum, FloatSpan acf) noexcept;

    std::unique_ptr<RealFFT> fft;
    AlignedBuffer<float> acf;        // 2N: autocorrelation, then the weighted difference d
    AlignedBuffer<float> headEnergy; // N/2: energy of x[0 .. N-1-k], then the normalised difference d'
    AlignedBuffer<float> tailEnergy; // N/2: energy of x[k .. N-1]
    AlignedBuffer<float> spectrum;   // N + 1 complex bins, interleaved
    int windowSize = 0;
};
