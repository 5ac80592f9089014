/*
 * Checks the half-band all-pass designer against the oversampler's two coefficient tables, and a
 * Hilbert transformer that turns a real signal into an analytic pair. The transformer tests set a
 * band, reset, feed cosines through processAnalytic or processAnalyticPair, and measure re and im
 * at the test frequency with measure::tone after a settling stretch. They require a 90-degree
 * phase difference, unchanged level and a flat magnitude output, separation of two channels
 * processed together, and exact repeats after reset or after setting the same band again.
 */
#include "dsp/HilbertTransformer.h"
#include "tests/support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace
{
using cd = std::complex<double>;

// The three outputs of one run, each as long as its input.
struct Analytic
{
    std::vector<float> re, im, magnitude;
};

// x is taken by value, so the span handed on points into a local copy rather than the caller's
// vector.
Analytic analytic (HilbertTransformer& h, std::vector<float> x)
{
    Analytic a { std::vector<float> (x.size()), std::vector<float> (x.size()), std::vector<float> (x.size()) };
    h.processAnalytic ({ x.data(), (int32_t) x.size() }, a.magnitude.data(), { a.re.data(), a.im.data() });
    return a;
}
} // namespace

// The two fixed tables of the 4x oversampler are this designer's output.
TEST (HalfbandAllpassDesign, ReproducesOversamplerTables)
{
    // Ten coefficients with transition 0.03 and four with 0.265; the tolerance of 2e-15 is close
    // to double rounding.
    const struct { int count; double transition; std::vector<double> expected; } cases[] = {
        { 10, 0.03, { 0.0313271132216883, 0.117950786937133, 0.241306072068623, 0.379526135088163, 0.51460710485232,
                      0.635729987028936, 0.739009969369948, 0.825562244884755, 0.899512803596861, 0.966725087760872 } },
        { 4, 0.265, { 0.0408381815427529, 0.165432098243999, 0.385314483340241, 0.740415184702868 } },
    };
    for (const auto& c : cases)
    {
        std::vector<double> coefs ((size_t) c.count);
        designHalfbandAllpass (coefs.data(), c.count, c.transition);
        for (int i = 0; i < c.count; ++i)
            EXPECT_NEAR (coefs[(size_t) i], c.expected[(size_t) i], 2e-15) << c.count << " coefficients, index " << i;
    }
}

// Cosines across the band come out as an analytic pair: im lags re by 90 degrees, both
// keep unit level and the envelope stays at the amplitude. Bands as the engine sets them
// at four times 44.1, 96 and 192 kHz pick the 12-, 14- and 16-coefficient variants.
TEST (HilbertTransformer, QuadratureAcrossBand)
{
    // Each band pairs with the variant setBand must pick; the lower edges are 20 Hz over four
    // times the host rate.
    const struct { const char* name; double lo, hi; int variant; } cases[] = {
        { "default band", 0.1, 0.4, 0 },
        { "20 Hz up at 4 x 44.1 kHz", 20.0 / 176400.0, 0.125, 0 },
        { "20 Hz up at 4 x 96 kHz", 20.0 / 384000.0, 0.125, 1 },
        { "20 Hz up at 4 x 192 kHz", 20.0 / 768000.0, 0.125, 2 },
    };
    constexpr int window = 1 << 17;
    constexpr int points = 5;

    for (const auto& c : cases)
    {
        HilbertTransformerPtr h (HilbertTransformer::create());
        ASSERT_NE (h, nullptr);
        h->setBand ((float) c.lo, (float) c.hi);
        EXPECT_EQ (h->activeVariant, c.variant) << c.name;
        // The slowest all-pass poles sit about 1/lo and 1/(0.5 - hi) samples from the
        // unit circle: wait some fifteen of their time constants for the onset to die away.
        const int settle = std::max (4096, (int) (15.0 / std::min (c.lo, 0.5 - c.hi)));

        // For 20 Hz at 176.4 kHz, lo is about 1.134e-4, so the settle stretch is about 132300
        // samples; the default band needs only 4096.
        for (int j = 0; j < points; ++j)
        {
            const double f0 = c.lo * std::pow (c.hi / c.lo, (double) j / (points - 1));
            // Five log-spaced frequencies, rounded to whole cycles per window and clamped inside
            // the band: at 44.1 kHz, lo times the window is about 14.86, so the lowest bin is 15
            // and the highest 16384.
            const double f = std::clamp (std::round (f0 * window), std::ceil (c.lo * window), std::floor (c.hi * window)) / window;
            SCOPED_TRACE (testing::Message() << c.name << ", frequency " << f);

            h->reset();
            const auto a = analytic (*h, measure::sine (f, settle + window, 0.8, 0.4));
            const cd re = measure::tone (a.re, f, settle, window);
            const cd im = measure::tone (a.im, f, settle, window);
            // A phase of re over im of +90 degrees means im lags re.
            EXPECT_NEAR (std::arg (re / im) * 180.0 / measure::pi, 90.0, 0.01);
            EXPECT_NEAR (std::abs (re), 0.8, 1e-4);
            EXPECT_NEAR (std::abs (im), 0.8, 1e-4);
            // The lowest and highest envelope values after settling must both stay within 2e-4 of
            // the 0.8 amplitude, so the envelope has no ripple.
            float lowest = 1e9f, highest = 0.0f;
            for (int i = settle; i < settle + window; ++i)
            {
                lowest = std::min (lowest, a.magnitude[(size_t) i]);
                highest = std::max (highest, a.magnitude[(size_t) i]);
            }
            EXPECT_NEAR (lowest, 0.8, 2e-4);
            EXPECT_NEAR (highest, 0.8, 2e-4);
        }
    }
}

// Two channels run side by side keep apart: each sees only its own input and states,
// across blocks of uneven sizes, in every variant.
TEST (HilbertTransformer, PairKeepsChannelsApart)
{
    const struct { const char* name; double lo, hi; int variant; } cases[] = {
        { "20 Hz up at 4 x 44.1 kHz", 20.0 / 176400.0, 0.125, 0 },
        { "20 Hz up at 4 x 96 kHz", 20.0 / 384000.0, 0.125, 1 },
        { "20 Hz up at 4 x 192 kHz", 20.0 / 768000.0, 0.125, 2 },
    };
    constexpr int window = 1 << 16;
    const int blocks[] = { 1, 777, 64, 4096, 63, 2053 };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        HilbertTransformerPtr a (HilbertTransformer::create()), b (HilbertTransformer::create());
        for (auto* h : { a.get(), b.get() })
        {
            h->setBand ((float) c.lo, (float) c.hi);
            h->reset();
            EXPECT_EQ (h->activeVariant, c.variant);
        }
        // Here 0.5 - hi is 0.375, far above lo, so lo alone sets the settle stretch.
        const int settle = (int) (15.0 / c.lo);
        const int total = settle + window;
        // Positions 0.3 and 0.8 along the log band, rounded to whole cycles per window so each
        // tone is measured without leakage.
        auto bin = [&] (double position) { return std::round (c.lo * std::pow (c.hi / c.lo, position) * window) / window; };
        const double fa = bin (0.3), fb = bin (0.8);
        const auto xa = measure::sine (fa, total, 0.8), xb = measure::sine (fb, total, 0.3, 1.0);

        Analytic oa { std::vector<float> ((size_t) total), std::vector<float> ((size_t) total), std::vector<float> ((size_t) total) };
        Analytic ob = oa;
        for (int pos = 0, j = 0; pos < total; ++j)
        {
            // Block sizes cycle through 1, 777, 64, 4096, 63 and 2053, so block edges fall at
            // varied phases.
            const int n = std::min (blocks[j % 6], total - pos);
            const auto at = [&] (const std::vector<float>& v) { return const_cast<float*> (v.data()) + pos; };
            HilbertTransformer::processAnalyticPair (*a, *b, { at (xa), n }, at (oa.magnitude), { at (oa.re), at (oa.im) },
                                                     { at (xb), n }, at (ob.magnitude), { at (ob.re), at (ob.im) });
            pos += n;
        }

        for (const auto& [out, own, other, amplitude] : { std::tuple { &oa, fa, fb, 0.8 }, std::tuple { &ob, fb, fa, 0.3 } })
        {
            const cd re = measure::tone (out->re, own, settle, window);
            const cd im = measure::tone (out->im, own, settle, window);
            EXPECT_NEAR (std::arg (re / im) * 180.0 / measure::pi, 90.0, 0.01);
            EXPECT_NEAR (std::abs (re), amplitude, 1e-4);
            EXPECT_NEAR (std::abs (im), amplitude, 1e-4);
            // Each channel's outputs must hold less than 1e-5 of the other channel's tone.
            EXPECT_LT (std::abs (measure::tone (out->re, other, settle, window)), 1e-5);
            EXPECT_LT (std::abs (measure::tone (out->im, other, settle, window)), 1e-5);
            const auto [lowest, highest] = std::minmax_element (out->magnitude.begin() + settle, out->magnitude.end());
            EXPECT_NEAR (*lowest, amplitude, 2e-4);
            EXPECT_NEAR (*highest, amplitude, 2e-4);
        }
    }
}

// Re-setting the stored band touches nothing, reset replays exactly, and the real branch
// alone equals the re output.
TEST (HilbertTransformer, BandResetAndRealBranch)
{
    HilbertTransformerPtr h (HilbertTransformer::create());
    const auto x = measure::sine (0.013, 500, 1.0, 0.2);
    h->setBand (0.001f, 0.2f);
    h->reset();
    // The two halves of x, run with a repeated setBand in between, must match a single run over
    // the whole of x after reset.
    std::vector<float> first (x.begin(), x.begin() + 250), second (x.begin() + 250, x.end());
    const auto a1 = analytic (*h, first);
    h->setBand (0.001f, 0.2f);
    const auto a2 = analytic (*h, second);
    h->reset();
    const auto whole = analytic (*h, x);
    for (size_t i = 0; i < 250; ++i)
    {
        ASSERT_EQ (whole.re[i], a1.re[i]);
        // The second half is compared on im, the first on re, sample for sample.
        ASSERT_EQ (whole.im[i + 250], a2.im[i]);
    }

    std::vector<float> realOnly (x.size());
    // No reset since the whole-signal run, yet the output must still equal whole.re bit for bit.
    h->processRealBranch ({ const_cast<float*> (x.data()), (int32_t) x.size() }, realOnly.data());
    EXPECT_EQ (realOnly, whole.re);
}
