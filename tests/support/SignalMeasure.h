#pragma once

// Test signals and double-precision measuring tools shared by the tests.

#include <cmath>
#include <complex>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

namespace measure
{
constexpr double pi = 3.141592653589793238462643383279502884;

inline std::vector<float> sine (double cyclesPerSample, int length, double amplitude = 1.0, double phase = 0.0)
{
    std::vector<float> x ((size_t) length);
    for (int i = 0; i < length; ++i)
        x[(size_t) i] = (float) (amplitude * std::cos (2.0 * pi * cyclesPerSample * i + phase));
    return x;
}

// Complex amplitude of the component at cyclesPerSample in x[start .. start + count),
// with time referred to sample 0. Exact for a whole number of periods in the window.
template <typename Sample>
std::complex<double> tone (const std::vector<Sample>& x, double cyclesPerSample, int start, int count)
{
    // The reference phasor advances by multiplication, re-anchored every 1024 samples.
    const std::complex<double> step = std::polar (1.0, -2.0 * pi * cyclesPerSample);
    std::complex<double> sum = 0.0, phasor;
    for (int i = start; i < start + count; ++i)
    {
        if ((i - start) % 1024 == 0)
            phasor = std::polar (1.0, -2.0 * pi * cyclesPerSample * i);
        sum += (double) x[(size_t) i] * phasor;
        phasor *= step;
    }
    return sum * (2.0 / count);
}

inline double dB (double magnitude) { return 20.0 * std::log10 (magnitude); }

// A sine of f Hz at a sample rate, with a constant offset.
inline std::vector<float> sineHz (std::size_t length, double rate, double f, double amplitude, double offset = 0.0)
{
    std::vector<float> x (length);
    for (std::size_t k = 0; k < length; ++k)
        x[k] = float (offset + amplitude * std::sin (2.0 * pi * f * double (k) / rate));
    return x;
}

// A sum of sines, each { frequency in Hz, amplitude }.
inline std::vector<float> partials (std::size_t length, double rate, std::initializer_list<std::pair<double, double>> tones)
{
    std::vector<float> x (length);
    for (std::size_t k = 0; k < length; ++k)
    {
        double s = 0.0;
        for (auto [f, a] : tones)
            s += a * std::sin (2.0 * pi * f * double (k) / rate);
        x[k] = float (s);
    }
    return x;
}

// Uniform white noise in [-amplitude, amplitude), the same for the same seed.
inline std::vector<float> noise (std::size_t length, unsigned seed, float amplitude = 1.0f)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> d (-amplitude, amplitude);
    std::vector<float> x (length);
    for (auto& v : x)
        v = d (rng);
    return x;
}

// Complex amplitude of the component at f Hz in x[start .. start + length),
// with time referred to sample 0.
template <typename Sample>
std::complex<double> phasorAt (const std::vector<Sample>& x, std::size_t start, std::size_t length, double f, double rate)
{
    return tone (x, f / rate, int (start), int (length));
}

// Amplitude of the component at f Hz over a window of whole periods.
template <typename Sample>
double amplitudeAt (const std::vector<Sample>& x, std::size_t start, std::size_t length, double f, double rate)
{
    return std::abs (phasorAt (x, start, length, f, rate));
}

inline double mean (const std::vector<float>& x, std::size_t start, std::size_t length)
{
    double s = 0.0;
    for (std::size_t k = 0; k < length; ++k)
        s += x[start + k];
    return s / double (length);
}

inline double rms (const std::vector<float>& x, std::size_t start, std::size_t length)
{
    double s = 0.0;
    for (std::size_t k = 0; k < length; ++k)
        s += double (x[start + k]) * double (x[start + k]);
    return std::sqrt (s / double (length));
}

// Frequency response of one biquad (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2) at x cycles per sample.
inline std::complex<double> biquadResponse (double a1, double a2, double b0, double b1, double b2, double x)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * pi * x);
    const std::complex<double> z2 = z1 * z1;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

// A biquad is stable when both poles lie inside the unit circle (the stability triangle).
inline bool biquadStable (double a1, double a2)
{
    return std::abs (a2) < 1.0 && std::abs (a1) < 1.0 + a2;
}
} // namespace measure
