#include "engine/HarmonicGenerator.h"
#include "tests/support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
constexpr double rate4x = 192000.0; // 4 x 48 kHz

// Amplitude of the component at frequency f (Hz) over a window of whole periods.
double amplitudeAt (const std::vector<float>& x, size_t start, size_t length, double f)
{
    return measure::amplitudeAt (x, start, length, f, rate4x);
}

using measure::pi;
using measure::rms;

struct Outputs
{
    std::vector<float> h[4];
};

// Drives a generator with a sine of amplitude a at f Hz, in blocks of 2048.
Outputs generate (HarmonicGenerator& gen, double a, double f, size_t total, float prefill = 0.0f)
{
    Outputs o;
    for (auto& h : o.h)
        h.assign (total, prefill);
    std::vector<float> in (total);
    for (size_t k = 0; k < total; ++k)
        in[k] = float (a * std::sin (2.0 * pi * f * double (k) / rate4x));
    for (size_t pos = 0; pos < total; pos += 2048)
    {
        const int n = int (std::min<size_t> (2048, total - pos));
        auto span = [&] (std::vector<float>& v) { return FloatSpan { v.data() + pos, n }; };
        gen.process (span (in), span (o.h[0]), span (o.h[1]), span (o.h[2]), span (o.h[3]));
    }
    return o;
}

void configure (HarmonicGenerator& gen, float exponent, float voiceGain, float level)
{
    gen.exponentRamp.target = exponent;
    for (auto& v : gen.voices)
    {
        v.voiceGain.target = voiceGain;
        v.level.target = level;
    }
    gen.prepare (rate4x, 2048);
}
} // namespace

TEST (HarmonicGenerator, SineGivesPureHarmonicsAtTheDynamicsLaw)
{
    // Dynamics 0: every harmonic follows |z| linearly (amplitude A); dynamics 1:
    // harmonic n has amplitude A^n, clamped at 1 when G A^n exceeds it.
    struct Case { float exponent; float voiceGain; double amplitude; double expected[4]; };
    const Case cases[] = {
        { 0.0f, 1.0f, 0.5, { 0.5, 0.5, 0.5, 0.5 } },
        { 0.0f, 1.0f, 0.1, { 0.1, 0.1, 0.1, 0.1 } },
        { 1.0f, 1.0f, 0.5, { 0.25, 0.125, 0.0625, 0.03125 } },
        { 1.0f, 1.0f, 0.8, { 0.64, 0.512, 0.4096, 0.32768 } },
        { 1.0f, 40.0f, 0.5, { 1.0, 1.0, 1.0, 1.0 } }, // clamped
        { 0.5f, 1.0f, 0.25, { std::pow (0.25, 1.5), std::pow (0.25, 2.0), std::pow (0.25, 2.5), std::pow (0.25, 3.0) } },
    };
    const double f = 1000.0; // 192 samples per period at 192 kHz
    for (const auto& c : cases)
    {
        HarmonicGenerator gen;
        configure (gen, c.exponent, c.voiceGain, 1.0f);
        const size_t settle = 19200, window = 192 * 100;
        const auto o = generate (gen, c.amplitude, f, settle + window);
        for (int h = 0; h < 4; ++h)
        {
            const int n = h + 2;
            const double at = amplitudeAt (o.h[h], settle, window, n * f);
            EXPECT_NEAR (at / c.expected[h], 1.0, 0.01) << "H" << n << " exponent " << c.exponent << " A " << c.amplitude;
            // Pure tone: everything but the n-th harmonic is at least 40 dB down.
            const double total = rms (o.h[h], settle, window) * std::sqrt (2.0);
            const double residual = std::sqrt (std::max (0.0, total * total - at * at));
            EXPECT_LT (residual, 0.01 * c.expected[h]) << "H" << n;
        }
    }
}

TEST (HarmonicGenerator, HarmonicsOfASineAreSinesOfMultiplePhase)
{
    // For a band whose analytic re is sin(phi), harmonic n is sin(n phi): all four
    // harmonics share a zero crossing with the same slope at every phi = 0.
    HarmonicGenerator gen;
    configure (gen, 0.0f, 1.0f, 1.0f);
    const size_t settle = 19200, window = 192 * 20;
    const double f = 1000.0;
    const auto o = generate (gen, 0.5, f, settle + window);

    // Phase of harmonic n relative to the phase of harmonic 2 scaled: n*phi0 + c_n.
    std::complex<double> p[4];
    for (int h = 0; h < 4; ++h)
        for (size_t k = 0; k < window; ++k)
            p[h] += double (o.h[h][settle + k]) * std::polar (1.0, -2.0 * pi * (h + 2) * f * double (k) / rate4x);
    // From H2 and H3, phi0 = arg(H3) - arg(H2); then H_n must have phase n*phi0 + const
    // with the same const (-pi/2 for a sine) for every n.
    const double phi0 = std::arg (p[1] / p[0]);
    for (int h = 0; h < 4; ++h)
    {
        const double offset = std::arg (p[h] * std::polar (1.0, -(h + 2) * phi0));
        EXPECT_NEAR (std::remainder (offset - std::arg (p[0] * std::polar (1.0, -2 * phi0)), 2 * pi), 0.0, 0.02) << "H" << h + 2;
    }
}

TEST (HarmonicGenerator, SilenceAndSilentVoicesLeaveOutputsAlone)
{
    HarmonicGenerator gen;
    configure (gen, 0.5f, 1.0f, 1.0f);
    auto silent = generate (gen, 0.0, 1000.0, 4096, 0.25f);
    for (auto& h : silent.h)
        for (float v : h)
            ASSERT_EQ (v, 0.25f);

    // Level 0 on H3 and H5 only: those outputs stay untouched; outputs accumulate.
    HarmonicGenerator partial;
    configure (partial, 0.0f, 1.0f, 1.0f);
    partial.voices[1].level.target = partial.voices[1].level.current = 0.0f;
    partial.voices[3].level.target = partial.voices[3].level.current = 0.0f;
    auto o = generate (partial, 0.5, 1000.0, 19200 + 1920, 0.25f);
    for (float v : o.h[1])
        ASSERT_EQ (v, 0.25f);
    for (float v : o.h[3])
        ASSERT_EQ (v, 0.25f);
    EXPECT_NEAR (rms (o.h[0], 19200, 1920), std::sqrt (0.25 * 0.25 + 0.5 * 0.5 / 2.0), 0.01);
}

TEST (HarmonicGenerator, LevelChangeRampsLinearlyOverFiftyMilliseconds)
{
    HarmonicGenerator gen;
    configure (gen, 0.0f, 1.0f, 1.0f);
    ASSERT_EQ (gen.voices[0].level.length, 9600.0f);
    generate (gen, 0.5, 1000.0, 19200);
    gen.voices[0].level.setTarget (0.0f);
    // Over the ramp, the H2 envelope falls linearly from 0.5 to 0.
    const auto o = generate (gen, 0.5, 1000.0, 9600 + 960);
    for (size_t start : { size_t (0), size_t (4800 - 96), size_t (9600 - 192) })
    {
        const double mid = double (start) + 96.0;
        const double expected = 0.5 * (1.0 - mid / 9600.0);
        EXPECT_NEAR (amplitudeAt (o.h[0], start, 192, 2000.0), expected, 0.01) << start;
    }
    for (size_t k = 9600; k < o.h[0].size(); ++k)
        ASSERT_EQ (o.h[0][k], 0.0f);
    EXPECT_EQ (gen.voices[0].level.current, 0.0f);
}

// Two generators run as a pair keep their own input, dynamics and levels (blocks of
// sizes that leave remainders after groups of eight).
TEST (HarmonicGenerator, PairKeepsEachChannelsSettings)
{
    HarmonicGenerator a, b;
    configure (a, 0.0f, 1.0f, 1.0f);
    configure (b, 1.0f, 1.0f, 0.5f);
    const double fa = 1000.0, fb = 1200.0, amplitudeA = 0.5, amplitudeB = 0.8;
    const size_t settle = 19200, window = 19200, total = settle + window;

    std::vector<float> in[2] = { std::vector<float> (total), std::vector<float> (total) };
    for (size_t k = 0; k < total; ++k)
    {
        in[0][k] = float (amplitudeA * std::sin (2.0 * pi * fa * double (k) / rate4x));
        in[1][k] = float (amplitudeB * std::sin (2.0 * pi * fb * double (k) / rate4x));
    }
    Outputs o[2];
    for (auto& out : o)
        for (auto& h : out.h)
            h.assign (total, 0.0f);
    for (size_t pos = 0; pos < total; pos += 1001)
    {
        const int n = int (std::min<size_t> (1001, total - pos));
        FloatSpan outs[2][4];
        for (int c = 0; c < 2; ++c)
            for (int h = 0; h < 4; ++h)
                outs[c][h] = FloatSpan { o[c].h[h].data() + pos, n };
        HarmonicGenerator::processPair (a, b, { in[0].data() + pos, n }, { in[1].data() + pos, n }, outs[0], outs[1]);
    }

    for (int h = 0; h < 4; ++h)
    {
        const int n = h + 2;
        EXPECT_NEAR (amplitudeAt (o[0].h[h], settle, window, n * fa) / amplitudeA, 1.0, 0.01) << "H" << n;
        EXPECT_NEAR (amplitudeAt (o[1].h[h], settle, window, n * fb) / (0.5 * std::pow (amplitudeB, n)), 1.0, 0.01) << "H" << n;
        EXPECT_LT (amplitudeAt (o[0].h[h], settle, window, n * fb), 1e-3) << "H" << n;
        EXPECT_LT (amplitudeAt (o[1].h[h], settle, window, n * fa), 1e-3) << "H" << n;
    }
}
