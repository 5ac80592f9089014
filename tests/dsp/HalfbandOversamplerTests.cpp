#include "dsp/HalfbandOversampler.h"
#include "tests/dsp/SignalMeasure.h"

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
