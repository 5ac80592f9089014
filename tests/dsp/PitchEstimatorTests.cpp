/*
 * Checks that PitchEstimator, given a window size and then a buffer of that many samples, writes
 * two floats: a frequency in cycles per sample, whose reciprocal is compared with the period in
 * samples, and a confidence. Harmonic tones must give the right period with high confidence. Any
 * gain, including a sign flip, must leave both outputs unchanged. Gaussian noise must stay below
 * the confidence bar, and silence must report exactly zero.
 */
#include "dsp/PitchEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
constexpr double twoPi = 6.283185307179586476925286766559;

// Sum of harmonics k = 1.. of f0 with the given amplitudes and fixed phases.
std::vector<float> harmonicTone (double f0, double rate, const std::vector<double>& amplitudes, int n, double level = 0.5)
{
    std::vector<float> x (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        double v = 0.0;
        for (std::size_t k = 0; k < amplitudes.size(); ++k)
            v += amplitudes[k] * std::sin (twoPi * f0 * double (k + 1) * double (i) / rate + 0.7 * double (k));
        x[std::size_t (i)] = float (level * v);
    }
    return x;
}
} // namespace

TEST (PitchEstimator, FindsTheFundamentalOfHarmonicTones)
{
    struct Case { double f0; std::vector<double> amplitudes; const char* what; };
    const Case cases[] = {
        { 100.0, { 1.0 }, "sine, period 480 of at most 510" },
        { 220.0, { 1.0 }, "sine" },
        { 441.7, { 1.0 }, "sine between bins" },
        { 3000.0, { 1.0 }, "sine, period 16" },
        { 150.0, { 1.0, 0.5, 0.33, 0.25, 0.2 }, "saw-like" },
        { 196.0, { 0.3, 1.0, 0.6, 0.2 }, "second harmonic louder than the first" },
        { 523.25, { 1.0, 0.0, 0.33, 0.0, 0.2 }, "odd harmonics" },
    };

    constexpr double rate = 48000.0;
    constexpr int n = 1024;
    PitchEstimator estimator;
    // The window size must match the length of every buffer handed to estimate, here 1024 samples.
    estimator.setWindowSize (n);

    for (const auto& c : cases)
    {
        const auto x = harmonicTone (c.f0, rate, c.amplitudes, n);
        float out[2];
        estimator.estimate (out, x.data());
        // Parabolic refinement places a clean period within a fraction of a sample.
        const double period = rate / c.f0;
        // The tolerance is 0.2 % of the period with a floor of 0.05 samples. At 100 Hz the period
        // is 480 samples and the tolerance is 0.96. At 3000 Hz the period is 16 samples, 0.2 % of
        // that is only 0.032, so the 0.05 floor applies.
        EXPECT_NEAR (1.0 / double (out[0]), period, std::max (0.05, period * 2.0e-3)) << c.what << " at " << c.f0;
        // Every clean tone, including the one whose first harmonic is weak, must report a
        // confidence above 0.9.
        EXPECT_GT (out[1], 0.9f) << c.what;
    }
}

TEST (PitchEstimator, LevelDoesNotMatter)
{
    PitchEstimator estimator;
    estimator.setWindowSize (2048);
    const auto x = harmonicTone (180.0, 44100.0, { 1.0, 0.4, 0.2 }, 2048);
    float reference[2];
    estimator.estimate (reference, x.data());

    for (float gain : { 1.0e-3f, 0.1f, 7.0f, -1.0f })
    {
        std::vector<float> y (x);
        for (auto& v : y)
            v *= gain;
        float out[2];
        estimator.estimate (out, y.data());
        // The frequency may differ by at most 0.1 % of the reference, and the confidence by at
        // most 0.001 absolute.
        EXPECT_NEAR (out[0], reference[0], reference[0] * 1.0e-3f) << gain;
        EXPECT_NEAR (out[1], reference[1], 1.0e-3f) << gain;
    }
}

TEST (PitchEstimator, NoiseAndSilenceGiveLowConfidence)
{
    PitchEstimator estimator;
    estimator.setWindowSize (1024);
    std::mt19937 rng (1234u);
    std::normal_distribution<float> gauss (0.0f, 0.3f);

    for (int trial = 0; trial < 5; ++trial)
    {
        std::vector<float> x (1024);
        for (auto& v : x)
            v = gauss (rng);
        float out[2];
        estimator.estimate (out, x.data());
        // The fixed seed makes the five noise frames the same on every run.
        EXPECT_LT (out[1], 0.85f) << "trial " << trial;
    }

    std::vector<float> silence (1024, 0.0f);
    // Both outputs start at -1, so the zero checked below can only come from estimate.
    float out[2] = { -1.0f, -1.0f };
    estimator.estimate (out, silence.data());
    // This is an exact comparison: silence must give a confidence of precisely zero, not merely a
    // small one.
    EXPECT_EQ (out[1], 0.0f);
}
