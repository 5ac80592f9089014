#include "dsp/HalfbandOversampler.h"
#include "tests/support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using cd = std::complex<double>;

HalfbandOversamplerPtr makeOversampler()
{
    return HalfbandOversamplerPtr (HalfbandOversampler::create());
}

std::vector<float> up (const std::vector<float>& x)
{
    auto os = makeOversampler();
    std::vector<float> y (4 * x.size());
    os->upsample4x (x.data(), y.data(), (int) x.size());
    return y;
}

std::vector<float> down (const std::vector<float>& x4)
{
    auto os = makeOversampler();
    std::vector<float> y (x4.size() / 4);
    os->downsample4x (x4.data(), y.data(), (int) y.size());
    return y;
}

// DC group delay, in host samples, of up-sampling then down-sampling, from the all-pass
// sections alone. A section (a + z^-2)/(1 + a z^-2) delays DC by 2(1 - a)/(1 + a) samples
// of its step's higher rate; the odd branch adds one sample; the half-band sum of two
// in-phase branches delays by their mean, tau = sum (1 - c)/(1 + c) + 1/2. Interpolation
// delays by tau, decimation (branch A on the later sample) by tau - 1, both counted at the
// higher rate: in all, tau1 + tau2 / 2 - 3/4 host samples.
double expectedRoundTripDelay()
{
    const double step1[] = { 0.0313271132216883, 0.117950786937133, 0.241306072068623, 0.379526135088163,
                             0.51460710485232,   0.635729987028936, 0.739009969369948, 0.825562244884755,
                             0.899512803596861,  0.966725087760872 };
    const double step2[] = { 0.0408381815427529, 0.165432098243999, 0.385314483340241, 0.740415184702868 };
    double tau1 = 0.5, tau2 = 0.5;
    for (double c : step1)
        tau1 += (1.0 - c) / (1.0 + c);
    for (double c : step2)
        tau2 += (1.0 - c) / (1.0 + c);
    return tau1 + tau2 / 2.0 - 0.75;
}
} // namespace

TEST (HalfbandOversampler, ConstantSettlesToUnityBothWays)
{
    const std::vector<float> ones (2000, 1.0f);
    const auto u = up (ones);
    for (size_t i = u.size() - 4; i < u.size(); ++i)
        EXPECT_NEAR (u[i], 1.0, 1e-6) << "phase " << i % 4;
    const auto d = down (std::vector<float> (8000, 1.0f));
    EXPECT_NEAR (d.back(), 1.0, 1e-6);
}

// A host-rate sine up-sampled: the tone keeps its level and every image around
// multiples of the host rate stays below -110 dB.
TEST (HalfbandOversampler, UpsamplingSuppressesImages)
{
    constexpr int hostWindow = 2048, window = 4 * hostWindow, settle = 8192;
    for (int bin : { 51, 410, 819, 921 }) // 0.025 .. 0.45 of the host rate
    {
        SCOPED_TRACE (testing::Message() << "host frequency " << (double) bin / hostWindow);
        const auto y = up (measure::sine ((double) bin / hostWindow, settle + hostWindow));
        const int start = (int) y.size() - window;
        EXPECT_NEAR (measure::dB (std::abs (measure::tone (y, (double) bin / window, start, window))), 0.0, 0.001);
        for (int j = 1; j <= 3; ++j)
            for (int image : { j * hostWindow - bin, j * hostWindow + bin })
                EXPECT_LT (measure::dB (std::abs (measure::tone (y, (double) image / window, start, window))), -110.0)
                    << "image at " << (double) image / window << " of the 4x rate";
    }
}

// Four-times-rate tones that would fold into the host band are removed; tones inside the
// host band pass at full level.
TEST (HalfbandOversampler, DownsamplingRejectsAliases)
{
    constexpr int window = 8192, hostWindow = window / 4, settle = 32768;
    const struct { int bin; bool passes; } cases[] = {
        { 400, true }, { 960, true },                                        // 0.195, 0.469 of host
        { 1100, false }, { 1700, false }, { 2500, false }, { 3500, false }, { 4090, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "4x frequency " << (double) c.bin / window);
        const auto y = down (measure::sine ((double) c.bin / window, settle + window));
        int folded = (4 * c.bin) % window;
        folded = std::min (folded, window - folded) ;
        const double hostBin = folded / 4.0;
        const double level = measure::dB (std::abs (measure::tone (y, hostBin / hostWindow, (int) y.size() - hostWindow, hostWindow)));
        if (c.passes)
            EXPECT_NEAR (level, 0.0, 0.001);
        else
            EXPECT_LT (level, -110.0);
    }
}

// Up then down: an all-pass round trip, flat below 0.47 of the host rate, delayed at low
// frequencies by what the all-pass sections add up to.
TEST (HalfbandOversampler, RoundTripIsFlatWithPredictedDelay)
{
    constexpr int length = 4096;
    std::vector<float> impulse (length, 0.0f);
    impulse[0] = 1.0f;
    const auto h = down (up (impulse));

    auto response = [&] (double f)
    {
        cd sum = 0.0;
        for (int i = 0; i < length; ++i)
            sum += (double) h[(size_t) i] * std::polar (1.0, -2.0 * measure::pi * f * i);
        return sum;
    };
    for (double f = 0.0; f <= 0.47; f += 0.01)
        EXPECT_NEAR (measure::dB (std::abs (response (f))), 0.0, 1e-4) << "at " << f;

    const double f1 = 0.001, f2 = 0.002;
    const double groupDelay = -std::arg (response (f2) / response (f1)) / (2.0 * measure::pi * (f2 - f1));
    EXPECT_NEAR (groupDelay, expectedRoundTripDelay(), 0.01);
}

// One object up-samples one signal and down-samples another in the same block exactly as
// two objects would; down-sampling in place changes nothing; reset replays bit for bit.
TEST (HalfbandOversampler, DirectionsIndependentInPlaceAndResettable)
{
    constexpr int n = 300;
    const auto a = measure::sine (0.07, n);
    const auto b4 = measure::sine (0.02, 4 * n, 0.8, 0.3);

    auto shared = makeOversampler();
    std::vector<float> upShared (4 * n), downInPlace (b4);
    for (int pos = 0; pos < n; pos += 100)
    {
        shared->upsample4x (a.data() + pos, upShared.data() + 4 * pos, 100);
        shared->downsample4x (downInPlace.data() + 4 * pos, downInPlace.data() + 4 * pos, 25);
        shared->downsample4x (downInPlace.data() + 4 * pos + 100, downInPlace.data() + 4 * pos + 100, 75);
    }
    EXPECT_EQ (upShared, up (a));
    const auto downAlone = down (b4);
    for (int i = 0; i < n; ++i)
    {
        const int block = i / 100, k = i % 100;
        const float got = k < 25 ? downInPlace[(size_t) (400 * block + k)] : downInPlace[(size_t) (400 * block + 100 + (k - 25))];
        ASSERT_EQ (got, downAlone[(size_t) i]) << i;
    }

    shared->reset();
    std::vector<float> again (4 * n);
    shared->upsample4x (a.data(), again.data(), n);
    EXPECT_EQ (again, upShared);
}

namespace
{
// Largest deviation of x over [start, start + count) from the single tone at
// cyclesPerSample that best fits it there (a whole number of periods).
double deviationFromTone (const std::vector<float>& x, double cyclesPerSample, int start, int count, double& level)
{
    const cd a = measure::tone (x, cyclesPerSample, start, count);
    level = std::abs (a);
    double worst = 0.0;
    for (int i = start; i < start + count; ++i)
    {
        const double fitted = (a * std::polar (1.0, 2.0 * measure::pi * cyclesPerSample * i)).real();
        worst = std::max (worst, std::abs ((double) x[(size_t) i] - fitted));
    }
    return worst;
}

// Block lengths that change every block, none longer than 600 samples.
int blockLength (int index) { return 1 + (index * 97 + 31) % 600; }
} // namespace

// The two signals of a pass, in either order and between passes of one object alone: each
// keeps its own tone, at full level and with nothing of a block seam in it.
TEST (HalfbandOversampler, PairedUpsamplingKeepsEachSignalsState)
{
    constexpr int window = 4096, settle = 8192, length = settle + window;
    const int bins[2] = { 205, 1843 }; // 0.05 and 0.45 of the host rate
    const std::vector<float> in[2] = { measure::sine ((double) bins[0] / window, length),
                                       measure::sine ((double) bins[1] / window, length, 0.5, 1.0) };
    HalfbandOversamplerPtr os[2] = { makeOversampler(), makeOversampler() };
    std::vector<float> out[2] = { std::vector<float> (4 * length), std::vector<float> (4 * length) };

    for (int pos = 0, b = 0; pos < length; ++b)
    {
        const int n = std::min (blockLength (b), length - pos);
        const int first = b % 2, second = 1 - first;
        if (b % 3 == 2)
            for (int k : { first, second })
                os[k]->upsample4x (in[k].data() + pos, out[k].data() + 4 * pos, n);
        else
            HalfbandOversampler::upsample4x (*os[first], *os[second], in[first].data() + pos, in[second].data() + pos,
                                             out[first].data() + 4 * pos, out[second].data() + 4 * pos, n);
        pos += n;
    }
    for (int k = 0; k < 2; ++k)
    {
        SCOPED_TRACE (testing::Message() << "signal " << k);
        double level = 0.0;
        EXPECT_LT (deviationFromTone (out[k], (double) bins[k] / (4 * window), 4 * settle, 4 * window, level), 1e-5);
        EXPECT_NEAR (measure::dB (level), measure::dB (k == 0 ? 1.0 : 0.5), 0.001);
    }
}

// Signals brought down in groups of one to four that change members and order from block
// to block: each object's output stays its own tone, at full level and without seams.
TEST (HalfbandOversampler, GroupedDownsamplingKeepsEachSignalsState)
{
    constexpr int window = 4096, settle = 8192, length = settle + window;
    const int bins[4] = { 101, 410, 1229, 1925 }; // 0.025 .. 0.47 of the host rate
    std::vector<float> in[4];
    HalfbandOversamplerPtr os[4];
    for (int k = 0; k < 4; ++k)
    {
        in[k] = measure::sine ((double) bins[k] / (4 * window), 4 * length, 1.0 - 0.2 * k, 0.7 * k);
        os[k] = makeOversampler();
    }
    const std::vector<std::vector<int>> groupings[] = {
        { { 0, 1, 2, 3 } },
        { { 3, 1 }, { 0, 2 } },
        { { 2 }, { 1, 0, 3 } },
        { { 1, 2, 3 }, { 0 } },
        { { 3, 2, 1, 0 } },
    };
    std::vector<float> out[4];
    for (auto& o : out)
        o.resize (length);

    for (int pos = 0, b = 0; pos < length; ++b)
    {
        const int n = std::min (blockLength (b), length - pos);
        for (const auto& group : groupings[b % 5])
        {
            HalfbandOversampler* objects[4];
            const float* ins[4];
            float* outs[4];
            for (size_t g = 0; g < group.size(); ++g)
            {
                const int k = group[g];
                objects[g] = os[k].get();
                ins[g] = in[k].data() + 4 * pos;
                outs[g] = out[k].data() + pos;
            }
            HalfbandOversampler::downsample4x (objects, ins, outs, (int) group.size(), n);
        }
        pos += n;
    }
    for (int k = 0; k < 4; ++k)
    {
        SCOPED_TRACE (testing::Message() << "signal " << k);
        double level = 0.0;
        EXPECT_LT (deviationFromTone (out[k], (double) bins[k] / window, settle, window, level), 1e-5);
        EXPECT_NEAR (measure::dB (level), measure::dB (1.0 - 0.2 * k), 0.001);
    }
}
