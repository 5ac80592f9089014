/*
 * Compares RealFFT with a double-precision DFT and inverse computed here. The forward transform
 * turns N real samples into numBins = N/2 + 1 bins in split real and imaginary arrays. The inverse
 * is unscaled, so a round trip returns N times the input. The shape checks cover an unaligned
 * input span, a forward output limited to its first bins, and an interleaved layout of N + 2
 * floats. In that layout the inverse leaves its input untouched.
 */
#include "dsp/AlignedBuffer.h"
#include "dsp/RealFFT.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Textbook DFT in double precision, the reference for the single-precision FFT.
std::vector<std::complex<double>> referenceDft (const std::vector<float>& x)
{
    const std::size_t n = x.size();
    // The table holds e^(-2 pi i / N) raised to each power 0..N-1. Taking the index k x i modulo N
    // reuses the same entries, because the exponent repeats every N.
    std::vector<std::complex<double>> twiddle (n), X (n / 2 + 1);
    for (std::size_t i = 0; i < n; ++i)
        twiddle[i] = std::polar (1.0, -twoPi * double (i) / double (n));
    for (std::size_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> sum;
        for (std::size_t i = 0; i < n; ++i)
            sum += double (x[i]) * twiddle[(k * i) % n];
        X[k] = sum;
    }
    return X;
}

// y[n] = sum over all N bins, the upper half taken as conjugates of the lower.
std::vector<double> referenceInverse (const std::vector<std::complex<double>>& X, std::size_t n)
{
    std::vector<double> y (n);
    // When N is 1, n / 2 is 0, so DC and Nyquist are the same bin. The general formula would then
    // add X[0] twice and give 2 x X[0].
    if (n == 1)
        return { X[0].real() };
    for (std::size_t i = 0; i < n; ++i)
    {
        // The Nyquist term is e^(i pi i), which alternates +1 and -1 from sample to sample.
        double sum = X[0].real() + ((i % 2 == 0) ? 1.0 : -1.0) * X[n / 2].real();
        for (std::size_t k = 1; k < n / 2; ++k)
            sum += 2.0 * (X[k] * std::polar (1.0, twoPi * double ((k * i) % n) / double (n))).real();
        y[i] = sum;
    }
    return y;
}

std::vector<float> noise (std::size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> x (n);
    for (auto& v : x)
        v = d (rng);
    return x;
}
} // namespace

TEST (RealFFT, MatchesTheDoublePrecisionDftInBothDirections)
{
    // Sizes 1 and 2 are included as edge cases: they have only one and two bins.
    for (int n : { 1, 2, 4, 8, 64, 256, 1024 })
    {
        RealFFT fft (n);
        ASSERT_EQ (fft.size, n);
        ASSERT_EQ (fft.numBins, n / 2 + 1);
        // The reciprocal must equal 1/N to the last bit, not just be close to it.
        EXPECT_EQ (fft.reciprocal, 1.0f / float (n));

        const auto x = noise (std::size_t (n), unsigned (n));
        const auto X = referenceDft (x);

        // Unaligned input: the caller's frame may start anywhere.
        std::vector<float> padded (x.size() + 1);
        // Copying one float in gives an input pointer offset by one float from the start of the
        // vector's storage.
        std::copy (x.begin(), x.end(), padded.begin() + 1);

        SplitComplexBuffer spectrum (fft.numBins);
        fft.forward ({ padded.data() + 1, n }, spectrum.span());

        // Rounding of a single-precision FFT grows about with sqrt(N) log N.
        const double tol = 1.0e-5 * std::sqrt (double (n)) * (1.0 + std::log2 (double (n)));
        for (int k = 0; k < fft.numBins; ++k)
        {
            ASSERT_NEAR (spectrum.re[k], X[std::size_t (k)].real(), tol) << "N " << n << " bin " << k;
            ASSERT_NEAR (spectrum.im[k], X[std::size_t (k)].imag(), tol) << "N " << n << " bin " << k;
        }
        // The imaginary parts of DC and Nyquist must be exactly zero, not merely small. For N = 1
        // both checks read the same bin.
        EXPECT_EQ (spectrum.im[0], 0.0f);
        EXPECT_EQ (spectrum.im[fft.numBins - 1], 0.0f);

        // Inverse of a random spectrum against the reference inverse; the
        // imaginary parts of DC and Nyquist are meaningless and must be ignored.
        SplitComplexBuffer random (fft.numBins);
        const auto re = noise (std::size_t (fft.numBins), 7u * unsigned (n));
        const auto im = noise (std::size_t (fft.numBins), 11u * unsigned (n));
        std::vector<std::complex<double>> R (std::size_t (fft.numBins));
        for (int k = 0; k < fft.numBins; ++k)
        {
            random.re[k] = re[std::size_t (k)];
            random.im[k] = im[std::size_t (k)];
            // The spectrum fed to the inverse keeps random imaginary parts at DC and Nyquist. The
            // reference zeroes them, so the match shows that the inverse ignores those values.
            const bool real = (k == 0 || k == fft.numBins - 1);
            R[std::size_t (k)] = { double (re[std::size_t (k)]), real ? 0.0 : double (im[std::size_t (k)]) };
        }
        const auto yRef = referenceInverse (R, std::size_t (n));
        AlignedBuffer<float> y (n);
        fft.inverse (random.span(), y.span());
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (y[i], yRef[std::size_t (i)], tol * 2.0) << "N " << n << " sample " << i;

        // The inverse leaves its spectrum as it was.
        for (int k = 0; k < fft.numBins; ++k)
            ASSERT_EQ (random.re[k], re[std::size_t (k)]);
    }
}

TEST (RealFFT, KnownSignalsAndUnscaledRoundTrip)
{
    constexpr int n = 32768;
    RealFFT fft (n);
    // 32768 / 2 + 1 = 16385.
    EXPECT_EQ (fft.numBins, 16385);

    AlignedBuffer<float> x (n);
    SplitComplexBuffer spectrum (fft.numBins);

    x.clear();
    // A unit impulse at sample 0 transforms to exactly 1 + 0i in every bin.
    x[0] = 1.0f;
    fft.forward (x.span(), spectrum.span());
    for (int k = 0; k < fft.numBins; ++k)
    {
        ASSERT_EQ (spectrum.re[k], 1.0f) << k;
        ASSERT_EQ (spectrum.im[k], 0.0f) << k;
    }

    // A constant signal of ones puts N into DC and nothing into any other bin.
    x.fill (1.0f);
    fft.forward (x.span(), spectrum.span());
    EXPECT_NEAR (spectrum.re[0], float (n), 1.0e-3f);
    for (int k = 1; k < fft.numBins; ++k)
        ASSERT_NEAR (std::abs (std::complex<float> (spectrum.re[k], spectrum.im[k])), 0.0f, 1.0e-3f) << k;

    const auto signal = noise (std::size_t (n), 3u);
    std::copy (signal.begin(), signal.end(), x.begin());
    fft.forward (x.span(), spectrum.span());
    AlignedBuffer<float> y (n);
    fft.inverse (spectrum.span(), y.span());
    for (int i = 0; i < n; ++i)
        ASSERT_NEAR (y[i], float (n) * signal[std::size_t (i)], 0.05f) << "round trip gives N x, sample " << i;
}

TEST (RealFFT, PartialOutputAndInterleavedLayout)
{
    constexpr int n = 16;
    RealFFT fft (n);
    const auto x = noise (n, 5u);
    const auto X = referenceDft (x);

    // Only the requested bins are written.
    std::vector<float> re (std::size_t (fft.numBins), 99.0f), im (std::size_t (fft.numBins), 99.0f);
    // A count of 5 limits the output span to bins 0..4. Every other entry must keep its 99 marker.
    fft.forward ({ const_cast<float*> (x.data()), n }, { re.data(), im.data(), 5 });
    for (int k = 0; k < fft.numBins; ++k)
    {
        if (k < 5)
            EXPECT_NEAR (re[std::size_t (k)], X[std::size_t (k)].real(), 1.0e-4);
        else
            EXPECT_EQ (re[std::size_t (k)], 99.0f) << k;
    }

    // Interleaved form: re0, im0, re1, im1, ... with N + 2 floats; the input
    // of the inverse stays intact.
    std::vector<float> ccs (n + 4, -7.0f); // one guard float on each side
    // With N = 16 the transform writes 18 floats into ccs[1..18]. Of the 20 floats in ccs, that
    // leaves ccs[0] and ccs[19] as guards.
    fft.forwardInterleaved (x.data(), ccs.data() + 1);
    EXPECT_EQ (ccs.front(), -7.0f);
    EXPECT_EQ (ccs.back(), -7.0f);
    for (int k = 0; k < fft.numBins; ++k)
    {
        EXPECT_NEAR (ccs[std::size_t (1 + 2 * k)], X[std::size_t (k)].real(), 1.0e-4);
        EXPECT_NEAR (ccs[std::size_t (2 + 2 * k)], X[std::size_t (k)].imag(), 1.0e-4);
    }
    const std::vector<float> ccsBefore (ccs);
    std::vector<float> y (n);
    fft.inverseInterleaved (ccs.data() + 1, y.data());
    // The whole buffer, guards included, must compare equal after the inverse.
    EXPECT_EQ (ccs, ccsBefore);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR (y[std::size_t (i)], float (n) * x[std::size_t (i)], 1.0e-4f);
}
