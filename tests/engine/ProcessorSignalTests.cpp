#include "EngineFixture.h"

#include <gtest/gtest.h>

using namespace brivane::test;
namespace bid = brivane::id;

namespace
{
constexpr double rate = 48000.0;
constexpr double f0 = 100.0;   // inside band 1 (15 Hz .. 300 Hz)
constexpr double amp = 0.25;
constexpr size_t settle = 24000, window = 9600; // window: 20 periods of 100 Hz

void setLevels (Engine& e, const double (&levels)[5])
{
    for (int n = 0; n < 5; ++n)
        e.set (bid::level_h[n], levels[n]);
}
} // namespace

TEST (BrivaneEngine, SineInBandOneGivesHarmonicsAtTheirLevelsInBothPhaseModes)
{
    // Dynamics 0: harmonic n of a band sine of amplitude A has amplitude
    // A * 10^(Level Hn / 20) (Strength 100 %), the dry sine A * 10^(Level H1 / 20).
    const double levels[5] = { -6.0, -6.0, -12.0, 0.0, -20.0 };
    for (int phase : { 0, 1 })
    {
        Engine e (rate, 512);
        e.set (bid::phasemode, phase);
        setLevels (e, levels);
        const auto x = sineHz (settle + window, rate, f0, amp);
        const auto out = e.run ({ x, x });
        for (int ch = 0; ch < 2; ++ch)
            for (int n = 1; n <= 5; ++n)
            {
                const double expected = amp * std::pow (10.0, levels[n - 1] / 20.0);
                const double measured = amplitudeAt (out[size_t (ch)], settle, window, n * f0, rate);
                EXPECT_NEAR (dB (measured / expected), 0.0, 0.2) << "phase " << phase << " H" << n << " ch " << ch;
            }
    }
}

TEST (BrivaneEngine, SolosAndSilentLevelsSilenceWhatTheyShould)
{
    struct Case { const char* what; int soloMask; double levels[5]; bool sounds[5]; };
    const Case cases[] = {
        { "solo H3", 1 << 2, { 0, -6, -6, -6, -6 }, { false, false, true, false, false } },
        { "solo H1 and H3", (1 << 0) | (1 << 2), { 0, -6, -6, -6, -6 }, { true, false, true, false, false } },
        { "H2 at -80 dB", 0, { 0, -80, -6, -6, -6 }, { true, false, true, true, true } },
        { "Level H1 at -80 dB", 0, { -80, -6, -6, -6, -6 }, { false, true, true, true, true } },
    };
    for (const auto& c : cases)
    {
        Engine e (rate, 256);
        setLevels (e, c.levels);
        for (int n = 0; n < 5; ++n)
            e.set (bid::solo_h[n], (c.soloMask >> n) & 1 ? true : false);
        const auto x = sineHz (settle + window, rate, f0, amp);
        const auto out = e.run ({ x, x });
        for (int n = 1; n <= 5; ++n)
        {
            const double measured = amplitudeAt (out[0], settle, window, n * f0, rate);
            if (c.sounds[n - 1])
                EXPECT_GT (measured, 0.5 * amp * std::pow (10.0, c.levels[n - 1] / 20.0)) << c.what << " H" << n;
            else
                EXPECT_LT (measured, amp * 1e-4) << c.what << " H" << n;
        }
    }
}

TEST (BrivaneEngine, EveryBandOffGivesTheDelayedInputAtLevelH1)
{
    for (int phase : { 0, 1 })
    {
        Engine e (rate, 512);
        e.set (bid::phasemode, phase);
        e.set (bid::bandmode[0], 0);
        e.set (bid::level_h[0], -6.0);
        const auto x = sineHz (24000, rate, 1234.5, 0.5, 0.1);
        const auto out = e.run ({ x, x });
        const int latency = e.processor->getEngineLatency();
        EXPECT_EQ (latency, phase == 0 ? 5 : 1920);
        const double gain = std::pow (10.0, -6.0 / 20.0);
        // Past the 50 ms level ramp (and band 1's fade-out), exactly the delayed input.
        for (size_t k = 12000; k < out[0].size(); ++k)
            ASSERT_NEAR (out[0][k], gain * x[k - size_t (latency)], 1e-6) << k;
    }
}

TEST (BrivaneEngine, DcOnTheInputLeavesNoDcInTheHarmonics)
{
    Engine e (rate, 512);
    e.set (bid::level_h[0], -80.0); // harmonics only
    const auto x = sineHz (48000, rate, f0, 0.2, 0.3);
    const auto out = e.run ({ x, x });
    const size_t start = 24000, length = 24000; // 50 whole periods
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_GT (amplitudeAt (out[size_t (ch)], start, length, 2 * f0, rate), 0.01); // harmonics are there
        EXPECT_NEAR (mean (out[size_t (ch)], start, length), 0.0, 2e-4) << ch;
    }
}

TEST (BrivaneEngine, SpreadMovesTheTwoHarmonicGroupsToOppositeSides)
{
    // With equal L and R, Spread +1 takes H2 and H5 out of the left channel and
    // puts sqrt(0.5) (L + R) = sqrt(2) x each in the right; H3 and H4 go left.
    const double levels[5] = { -80.0, -6.0, -6.0, -6.0, -6.0 };
    const double each = amp * std::pow (10.0, -6.0 / 20.0);
    for (double spread : { 1.0, -1.0 })
    {
        Engine e (rate, 512);
        setLevels (e, levels);
        e.set (bid::stereospread, spread);
        const auto x = sineHz (settle + window, rate, f0, amp);
        const auto out = e.run ({ x, x });
        const auto& groupAside = spread > 0 ? out[1] : out[0]; // where H2 + H5 go
        const auto& groupBside = spread > 0 ? out[0] : out[1]; // where H3 + H4 go
        for (int n : { 2, 5 })
        {
            EXPECT_NEAR (amplitudeAt (groupAside, settle, window, n * f0, rate) / (std::sqrt (2.0) * each), 1.0, 0.03) << n;
            EXPECT_LT (amplitudeAt (groupBside, settle, window, n * f0, rate), each * 1e-3) << n;
        }
        for (int n : { 3, 4 })
        {
            EXPECT_NEAR (amplitudeAt (groupBside, settle, window, n * f0, rate) / (std::sqrt (2.0) * each), 1.0, 0.03) << n;
            EXPECT_LT (amplitudeAt (groupAside, settle, window, n * f0, rate), each * 1e-3) << n;
        }
    }
}

TEST (BrivaneEngine, MonoInStereoOutCarriesDryAndHarmonicsOnBothSides)
{
    Engine e (rate, 512, 1, 2);
    ASSERT_EQ (e.numChannels(), 2);
    const auto x = sineHz (settle + window, rate, f0, amp);
    const auto out = e.run ({ x, std::vector<float> (x.size(), 0.7f) }); // right input is not an input
    for (int n = 1; n <= 5; ++n)
    {
        const double l = amplitudeAt (out[0], settle, window, n * f0, rate);
        const double r = amplitudeAt (out[1], settle, window, n * f0, rate);
        EXPECT_NEAR (l, amp / (n * n), 0.03 * amp / (n * n)) << n; // factory levels are 1/n^2
        EXPECT_NEAR (r, l, 1e-6) << n;
    }
}

TEST (BrivaneEngine, TrackBandsShareTheOnePitchTracker)
{
    // Two bands in track mode isolate the same fundamental from the same
    // tracker run: together they give exactly twice the harmonics of one.
    const double levels[5] = { -80.0, -6.0, -6.0, -6.0, -6.0 };
    double single = 0.0;
    for (int bands : { 1, 2 })
    {
        Engine e (rate, 512);
        setLevels (e, levels);
        e.set (bid::bandmode[0], 0);
        e.set (bid::bandmode[1], 2);
        if (bands == 2)
            e.set (bid::bandmode[3], 2);
        const auto x = sineHz (48000, rate, 220.0, amp);
        const auto out = e.run ({ x, x });
        const double h2 = amplitudeAt (out[0], 38400, 9600, 440.0, rate);
        if (bands == 1)
        {
            single = h2;
            EXPECT_NEAR (h2 / (amp * std::pow (10.0, -6.0 / 20.0)), 1.0, 0.05);
        }
        else
        {
            EXPECT_NEAR (h2 / single, 2.0, 0.01);
        }
    }
}
