#include "dsp/BandFilter.h"
#include "tests/support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using cd = std::complex<double>;

BandFilter& describe (BandFilter& f, BandFilterType type, double rate, double frequency, double width, double gain, bool match)
{
    f.type = (int32_t) type;
    f.frequency = (float) frequency;
    f.width = (float) width;
    f.gain = (float) gain;
    f.sampleRate = (float) rate;
    f.inverseSampleRate = 1.0f / (float) rate;
    f.matchPhase = match;
    return f;
}

// Response of stages [from, to) of the designed (target) coefficients at x cycles per sample.
double magnitude (const BiquadCascade& c, double x, int from = 0, int to = -1)
{
    if (to < 0)
        to = c.stageCount;
    cd h = 1.0;
    for (int s = from; s < to; ++s)
    {
        const BiquadCoefficients& k = c.stages[s].target;
        h *= measure::biquadResponse (k.a1, k.a2, k.b0, k.b1, k.b2, x);
    }
    return std::abs (h);
}

::testing::AssertionResult everyStageStable (const BiquadCascade& c)
{
    for (int s = 0; s < c.stageCount; ++s)
    {
        const BiquadCoefficients& k = c.stages[s].target;
        if (! (std::isfinite (k.a1) && std::isfinite (k.a2) && std::isfinite (k.b0) && std::isfinite (k.b1) && std::isfinite (k.b2)))
            return ::testing::AssertionFailure() << "stage " << s << " has a non-finite coefficient";
        if (! measure::biquadStable (k.a1, k.a2))
            return ::testing::AssertionFailure() << "stage " << s << " is unstable: a1 " << k.a1 << ", a2 " << k.a2;
    }
    return ::testing::AssertionSuccess();
}

// Squared magnitude of one analog 2nd-order Butterworth band-pass between lo and hi
// (frequencies in cycles per sample): 1 / (1 + ((x^2 - lo hi) / (x (hi - lo)))^4).
double analogBandpassSquared (double x, double lo, double hi)
{
    const double a = (x * x - lo * hi) / (x * (hi - lo));
    return 1.0 / (1.0 + a * a * a * a);
}

const double hostRates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
const double allRates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 };
} // namespace

// The whole band grid: every design is stable, has the band gain at its nominal
// frequency (half of it in dB per pass in match mode), and, where the band lies well
// below Nyquist, follows two analog Butterworth band-pass copies: -6 dB at the edges.
TEST (BandFilter, BandPassGridIsStableWithGainAtNominalFrequency)
{
    for (double rate : allRates)
        for (double frequency : { 20.0, 67.08, 440.0, 2500.0, 10000.0, 16000.0, 20000.0 })
            for (double width : { 1.0 / 6.0, 1.0, 4.32, 12.0 })
                for (double gain : { -20.0, 0.0, 20.0 })
                    for (bool match : { false, true })
                    {
                        SCOPED_TRACE (testing::Message() << rate << " Hz, band " << frequency << " Hz, " << width << " oct, "
                                                         << gain << " dB" << (match ? ", match" : ""));
                        BandFilter f;
                        describe (f, BandFilterType::BandPass, rate, frequency, width, gain, match).design();
                        ASSERT_EQ (f.cascade.stageCount, match ? 4 : 8);
                        ASSERT_TRUE (everyStageStable (f.cascade));
                        const double r = frequency / rate;
                        EXPECT_NEAR (measure::dB (magnitude (f.cascade, std::min (r, 0.497))), match ? gain / 2 : gain, 1e-4);

                        const double t = std::pow (2.0, -width / 2.0), lo = r * t, hi = r / t;
                        if (match || hi > 0.15)
                            continue;
                        EXPECT_NEAR (measure::dB (magnitude (f.cascade, lo)), gain - 6.0206, 0.05);
                        EXPECT_NEAR (measure::dB (magnitude (f.cascade, hi)), gain - 6.0206, 0.05);
                        for (int j = 0; j <= 40; ++j)
                        {
                            const double x = lo / 8.0 * std::pow (std::min (8.0 * hi, 0.5) / (lo / 8.0), j / 40.0);
                            const double expected = gain + 2.0 * 10.0 * std::log10 (analogBandpassSquared (x, lo, hi));
                            if (expected > gain - 40.0)
                            {
                                EXPECT_NEAR (measure::dB (magnitude (f.cascade, x)), expected, 0.05) << "at " << x;
                            }
                        }
                    }
}

// A band whose nominal frequency reaches or passes Nyquist still gets a bounded, stable
// design: its gain is held at 0.497 of the rate instead of aliasing (a 16 kHz band at
// 22.05 kHz would otherwise gain some +212 dB, one at the sample rate itself NaN).
TEST (BandFilter, BandAtOrAboveNyquistStaysBounded)
{
    const struct { double rate, frequency, width; } cases[] = {
        { 22050.0, 16000.0, 1.0 }, { 16000.0, 16000.0, 1.0 }, { 8000.0, 20000.0, 4.0 },
        { 8000.0, 3990.0, 1.0 / 6.0 }, { 32000.0, 20000.0, 12.0 }, { 44100.0, 22050.0, 0.5 },
    };
    for (const auto& c : cases)
        for (double gain : { -20.0, 0.0, 20.0 })
            for (bool match : { false, true })
            {
                SCOPED_TRACE (testing::Message() << c.rate << " Hz, band " << c.frequency << " Hz, " << gain << " dB" << (match ? ", match" : ""));
                BandFilter f;
                describe (f, BandFilterType::BandPass, c.rate, c.frequency, c.width, gain, match).design();
                ASSERT_TRUE (everyStageStable (f.cascade));
                const double target = match ? gain / 2 : gain;
                EXPECT_NEAR (measure::dB (magnitude (f.cascade, std::min (c.frequency / c.rate, 0.497))), target, 1e-4);
                // The band's edges are capped below Nyquist while its gain point is not, so
                // the capped band may peak a few dB above the gain; never by hundreds.
                for (double x = 0.0; x <= 0.5; x += 0.001)
                    EXPECT_LT (measure::dB (magnitude (f.cascade, x)), target + 7.0) << "at " << x;

                f.cascade.reset (2);
                std::vector<float> left = measure::sine (0.45, 2000), right = measure::sine (0.01, 2000);
                float* channels[] = { left.data(), right.data() };
                f.cascade.process (channels, 2000, 2);
                for (float v : left)
                    ASSERT_TRUE (std::isfinite (v));
            }
}

// Low-pass: each copy is a Butterworth, 1/sqrt(2) of its DC level at the cut-off, with the
// analog magnitude restored at half the sample rate; both copies together give the band
// gain at DC in either phase mode.
TEST (BandFilter, LowPassFollowsButterworth)
{
    for (double rate : hostRates)
        for (double cutoff : { 50.0, 300.0, 1000.0, 5000.0, 12000.0, 20000.0 })
            for (double gain : { -20.0, 0.0, 20.0 })
                for (bool match : { false, true })
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz, cut-off " << cutoff << " Hz, " << gain << " dB" << (match ? ", match" : ""));
                    BandFilter f;
                    describe (f, BandFilterType::LowPass, rate, cutoff, 1.0, gain, match).design();
                    ASSERT_EQ (f.cascade.stageCount, match ? 2 : 4);
                    ASSERT_TRUE (everyStageStable (f.cascade));
                    const double r = cutoff / rate;
                    const double dc = magnitude (f.cascade, 0.0, 0, 2);
                    EXPECT_NEAR (measure::dB (magnitude (f.cascade, 0.0)), match ? gain / 2 : gain, 1e-4);
                    if (r <= 20000.0 / 48000.0) // closer to Nyquist the matched-z shape bends away
                    {
                        EXPECT_NEAR (magnitude (f.cascade, r, 0, 2) / dc, std::sqrt (0.5), 0.002);
                    }
                    const double analogAtNyquist = dc / std::sqrt (1.0 + std::pow (0.5 / r, 4.0));
                    EXPECT_NEAR (measure::dB (magnitude (f.cascade, 0.5, 0, 2)), measure::dB (analogAtNyquist), 0.01);
                }
}

// The engine asks for low-passes up to 21999.9 Hz at any rate: past Nyquist the poles
// fold onto it and the design stays stable with its DC gain.
TEST (BandFilter, LowPassBeyondNyquistStaysStable)
{
    for (double rate : { 8000.0, 11025.0, 22050.0, 32000.0 })
        for (double cutoff : { 3000.0, 5512.5, 11000.0, 16000.0, 21999.9 })
            for (bool match : { false, true })
            {
                SCOPED_TRACE (testing::Message() << rate << " Hz, cut-off " << cutoff << " Hz" << (match ? ", match" : ""));
                BandFilter f;
                describe (f, BandFilterType::LowPass, rate, cutoff, 1.0, 12.0, match).design();
                ASSERT_TRUE (everyStageStable (f.cascade));
                EXPECT_NEAR (measure::dB (magnitude (f.cascade, 0.0)), match ? 6.0 : 12.0, 1e-4);
                for (double x = 0.0; x <= 0.5; x += 0.005)
                    EXPECT_LT (measure::dB (magnitude (f.cascade, x)), (match ? 6.0 : 12.0) + 1.0) << "at " << x;
            }
}

// The 5 Hz DC blocker: two identical bilinear first-order high-passes, unity at Nyquist,
// each -3 dB at 5 Hz, at every rate the plug-in accepts.
TEST (BandFilter, HighPassIsPrewarpedFirstOrder)
{
    for (double rate : { 8000.0, 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (testing::Message() << rate << " Hz");
        BandFilter f;
        describe (f, BandFilterType::HighPass, rate, 5.0, 1.0, 0.0, false).design();
        ASSERT_EQ (f.cascade.stageCount, 2);
        ASSERT_TRUE (everyStageStable (f.cascade));
        const double tc = std::tan (measure::pi * 5.0 / rate);
        for (double hz : { 1.0, 5.0, 20.0, 100.0, rate / 2 })
        {
            const double x = hz / rate, t = std::tan (measure::pi * x);
            const double perCopy = hz >= rate / 2 ? 1.0 : std::sqrt (t * t / (t * t + tc * tc));
            EXPECT_NEAR (magnitude (f.cascade, x, 0, 1), perCopy, 1e-6) << hz << " Hz";
            EXPECT_NEAR (magnitude (f.cascade, x, 1, 2), perCopy, 1e-6) << hz << " Hz";
        }
    }
}

// Stage counts per type and phase mode, the gain-only stage, silence below -200 dB, and
// the match-mode note that the impulse response must be rendered again.
TEST (BandFilter, StageCountsGainOnlyAndDirtyFlag)
{
    const struct { BandFilterType type; int minimal, match; } cases[] = {
        { BandFilterType::BandPass, 8, 4 }, { BandFilterType::LowPass, 4, 2 },
        { BandFilterType::HighPass, 2, 1 }, { BandFilterType::GainOnly, 1, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.type);
        BandFilter f;
        describe (f, c.type, 48000.0, 1000.0, 2.0, 6.0, false).design();
        EXPECT_EQ (f.cascade.stageCount, c.minimal);
        EXPECT_FALSE (f.impulseDirty);
        f.matchPhase = true;
        f.design();
        EXPECT_EQ (f.cascade.stageCount, c.match);
        EXPECT_TRUE (f.impulseDirty);
        f.matchPhase = false;
        f.gain = -200.0f;
        f.design();
        for (double x : { 0.0, 1000.0 / 48000.0, 0.25, 0.5 })
            EXPECT_EQ (magnitude (f.cascade, x), 0.0) << "silent at " << x;
    }

    BandFilter g;
    describe (g, BandFilterType::GainOnly, 48000.0, 1000.0, 1.0, -6.0, true).design();
    EXPECT_DOUBLE_EQ (g.cascade.stages[0].target.b0, std::pow (10.0, -3.0 / 20.0));
    EXPECT_EQ (g.cascade.stages[0].target.a1, 0.0);
    EXPECT_EQ (g.cascade.stages[0].target.b1, 0.0);
}

namespace
{
struct RenderBuffers
{
    static constexpr int G = 200, F = 16 * G / 25;
    std::vector<float> excitation, fade, scratch, impulse;

    RenderBuffers() : excitation (G), fade (F), scratch (G), impulse (G, -99.0f)
    {
        for (int i = 0; i < G; ++i)
            excitation[(size_t) i] = i == 0 ? 1.0f : (float) (0.3 * std::sin (0.2 * i) * std::exp (-0.01 * i));
        for (int i = 0; i < F; ++i)
            fade[(size_t) i] = 1.0f - (float) (i + 1) / (F + 1);
    }
    int render (BandFilter& f, bool track, bool restart, int blockSize)
    {
        return f.renderImpulseResponse ({ excitation.data(), G }, { fade.data(), F }, { scratch.data(), (int32_t) scratch.size() },
                                        { impulse.data(), G }, track, restart, blockSize);
    }
    // The excitation through the given design in double precision, faded and reversed.
    std::vector<float> expected (const BiquadCascade* design) const
    {
        std::vector<double> y (excitation.begin(), excitation.end());
        for (int s = 0; design != nullptr && s < design->stageCount; ++s)
        {
            const BiquadCoefficients& k = design->stages[s].target;
            double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
            for (double& v : y)
            {
                const double out = k.b0 * v + k.b1 * x1 + k.b2 * x2 - k.a1 * y1 - k.a2 * y2;
                x2 = x1; x1 = v; y2 = y1; y1 = out;
                v = out;
            }
        }
        std::vector<float> result (G);
        for (int t = 0; t < G; ++t)
            result[(size_t) (G - 1 - t)] = (float) (y[(size_t) t] * (t >= G - F ? fade[(size_t) (t - (G - F))] : 1.0));
        return result;
    }
};

void expectClose (const std::vector<float>& got, const std::vector<float>& want)
{
    ASSERT_EQ (got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR (got[i], want[i], 2e-5) << "sample " << i;
}
} // namespace

// The rendered impulse is the newest design's response, faded and reversed, whether it
// comes in one call or spread over many; track mode renders the bare excitation; a design
// that arrives mid-render waits until the owner has taken the running one.
TEST (BandFilter, RendersReversedFadedImpulse)
{
    for (int blockSize : { RenderBuffers::G, 7, 1 })
    {
        SCOPED_TRACE (testing::Message() << "block " << blockSize);
        RenderBuffers b;
        BandFilter f;
        describe (f, BandFilterType::BandPass, 48000.0, 3000.0, 1.0, 6.0, true).design();
        ASSERT_TRUE (f.impulseDirty);

        BandFilter first; // the design the render started with
        describe (first, BandFilterType::BandPass, 48000.0, 3000.0, 1.0, 6.0, true).design();

        int calls = 0, state = 0;
        do
        {
            state = b.render (f, false, false, blockSize);
            if (++calls == 1)
            {
                f.frequency = 800.0f; // a new design mid-render must not leak into this impulse
                f.design();
            }
        } while (state == 1 && calls < 1000);
        ASSERT_EQ (state, 2);
        EXPECT_EQ (calls, (RenderBuffers::G + 2 * blockSize - 1) / (2 * blockSize));
        expectClose (b.impulse, b.expected (&first.cascade));

        EXPECT_EQ (b.render (f, false, false, blockSize), 2) << "waits for the owner";
        f.renderState = 0;
        while (b.render (f, false, false, RenderBuffers::G) == 1) {}
        expectClose (b.impulse, b.expected (&f.cascade));

        b.render (f, true, true, RenderBuffers::G);
        expectClose (b.impulse, b.expected (nullptr));
    }
}
