/*
 * Checks the engine's gain and stereo spread ramps and its fast maths against exact formulas.
 * GainRamp and StereoSpread are prepared with a sample rate that sets a ramp length of 50 ms,
 * given a target, then run over channel views in arbitrary block sizes, and the tests trace the
 * gain at every sample. The FastMath tests compare fastDecibelsToGain and powApprox, in scalar and
 * eight-lane form, with std::pow by relative error.
 */
#include "engine/FastMath.h"
#include "engine/GainRamp.h"
#include "dsp/ChannelBlockView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

// The eight-lane fast maths is always inlined: GCC's note on passing AVX vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace
{
// Runs a ramp over a signal of ones in blocks of the given sizes (cycled) and
// returns the gain seen at every sample.
std::vector<float> rampOverOnes (GainRamp& ramp, int total, const std::vector<int>& blockSizes)
{
    // Starting from ones makes each output sample equal to the gain applied to it.
    std::vector<float> out (size_t (total), 1.0f);
    int pos = 0;
    for (size_t b = 0; pos < total; ++b)
    {
        // Cycles through the sizes and shortens the last block so that exactly total samples are
        // processed.
        const int n = std::min (blockSizes[b % blockSizes.size()], total - pos);
        // A one-channel view that begins at pos lets the ramp write its gain straight into the
        // output in place.
        float* ch[1] = { out.data() + pos };
        ramp.process (ChannelBlockView (ch, 1, n));
        pos += n;
    }
    return out;
}
} // namespace

TEST (GainRamp, FallsLinearlyToExactlyZeroAcrossAnyBlocking)
{
    // One block longer than the ramp, single samples, an uneven cycle and a power of two; each
    // must give the same ramp.
    const std::vector<std::vector<int>> blockings = { { 2205 + 100 }, { 1 }, { 7, 512, 3 }, { 64 } };
    for (const auto& blocks : blockings)
    {
        GainRamp ramp;
        ramp.prepare (44100.0);
        // 50 ms at 44.1 kHz is 2205 samples.
        ASSERT_EQ (ramp.length, 2205.0f);
        ramp.setTarget (0.0f);

        const auto g = rampOverOnes (ramp, 2205 + 100, blocks);
        // Sample k carries 1 − k/2205, so about 0.5 near k 1102; from 2205 on the gain must be
        // exactly 0, not a rounding remainder.
        for (int k = 0; k < 2205; ++k)
            ASSERT_NEAR (g[size_t (k)], 1.0 - k / 2205.0, 2e-6) << "sample " << k;
        for (int k = 2205; k < 2305; ++k)
            ASSERT_EQ (g[size_t (k)], 0.0f) << "sample " << k;
        EXPECT_EQ (ramp.current, 0.0f);
        EXPECT_FALSE (ramp.isRunning());
    }
}

TEST (GainRamp, SteadyUnityLeavesSamplesBitIdentical)
{
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> d (-1.0f, 1.0f);
    std::vector<float> l (300), r (300);
    for (auto& x : l) x = d (rng);
    for (auto& x : r) x = d (rng);
    auto l0 = l, r0 = r;

    GainRamp ramp;
    ramp.prepare (48000.0);
    float* ch[2] = { l.data(), r.data() };
    // At its starting gain of 1 with no target set, processing must not change a single bit of
    // either channel.
    ramp.process (ChannelBlockView (ch, 2, 300));
    EXPECT_EQ (std::memcmp (l.data(), l0.data(), 300 * sizeof (float)), 0);
    EXPECT_EQ (std::memcmp (r.data(), r0.data(), 300 * sizeof (float)), 0);
}

TEST (GainRamp, SameTargetKeepsRampNewTargetRestartsFromHalfway)
{
    GainRamp ramp;
    ramp.prepare (44100.0);
    ramp.setTarget (0.0f);
    rampOverOnes (ramp, 1100, { 100 });
    ramp.setTarget (0.0f); // no restart: lands at 2205
    // This run ends at overall sample 1100 + 1104 = 2204, whose gain is 1 − 2204/2205 = 1/2205.
    auto g = rampOverOnes (ramp, 1105, { 13 });
    EXPECT_NEAR (g.back(), 1.0 / 2205.0, 2e-6);
    EXPECT_EQ (ramp.current, 0.0f);
    EXPECT_FALSE (ramp.isRunning());

    GainRamp second;
    second.prepare (44100.0);
    second.setTarget (0.0f);
    rampOverOnes (second, 1100, { 100 });
    // After 1100 of 2205 samples the gain is 1 − 1100/2205 ≈ 0.501.
    const double halfway = 1.0 - 1100.0 / 2205.0;
    EXPECT_NEAR (second.current, halfway, 2e-6);
    second.setTarget (1.0f); // full-length ramp from the halfway value
    g = rampOverOnes (second, 2205 + 10, { 512 });
    for (int k : { 0, 1000, 2204 })
        EXPECT_NEAR (g[size_t (k)], halfway + (1.0 - halfway) * k / 2205.0, 2e-6);
    EXPECT_EQ (g[2205], 1.0f);
}

TEST (GainRamp, LengthsForTheRate)
{
    struct Case { double rate; float gainLength; float spreadLength; };
    // 44110 Hz gives 2205.5 samples, which the gain ramp turns into 2206 and the spread ramp into
    // 2205; 8 Hz gives 0.4, which both raise to one sample.
    for (auto c : { Case { 44100.0, 2205.0f, 2205.0f }, Case { 48000.0, 2400.0f, 2400.0f },
                    Case { 44110.0, 2206.0f, 2205.0f }, Case { 8.0, 1.0f, 1.0f } })
    {
        GainRamp g;
        g.prepare (c.rate);
        StereoSpread s;
        s.prepare (c.rate);
        EXPECT_EQ (g.length, c.gainLength) << c.rate;
        EXPECT_EQ (s.value.length, c.spreadLength) << c.rate;
    }
}

TEST (StereoSpread, ExtremesPutTheGroupInOneChannel)
{
    const float s = std::sqrt (0.5f);
    struct Case { float v; float l, r; float expL, expR; };
    // At +1 the left channel empties and the right receives the sum of both times √0.5; −1 mirrors
    // this, and 0 passes the input through.
    const Case cases[] = {
        { 1.0f, 0.3f, -0.7f, 0.0f, s * (0.3f - 0.7f) },
        { -1.0f, 0.3f, -0.7f, s * (0.3f - 0.7f), 0.0f },
        { 0.0f, 0.3f, -0.7f, 0.3f, -0.7f },
        { 2.0f, 0.5f, 0.25f, 0.0f, s * 0.75f }, // beyond 1 counts as 1
    };
    for (auto c : cases)
    {
        StereoSpread spread;
        // The target is set before prepare and the first sample already shows the full spread, so
        // prepare starts the value at its target.
        spread.value.target = c.v;
        spread.prepare (48000.0);
        float l[5], r[5];
        std::fill (l, l + 5, c.l);
        std::fill (r, r + 5, c.r);
        float* ch[2] = { l, r };
        spread.process (ChannelBlockView (ch, 2, 5));
        for (int k = 0; k < 5; ++k)
        {
            EXPECT_NEAR (l[k], c.expL, 1e-6) << c.v;
            EXPECT_NEAR (r[k], c.expR, 1e-6) << c.v;
        }
    }
}

TEST (StereoSpread, MirrorImageAndPanLawInBetween)
{
    // A left-only signal at spread d keeps sqrt(1 - d) in place and moves
    // sqrt(d / 2) across; -v is the mirror image of +v.
    for (float v : { 0.25f, 0.5f, 0.9f })
    {
        StereoSpread pos, neg;
        pos.value.target = v;
        neg.value.target = -v;
        pos.prepare (48000.0);
        neg.prepare (48000.0);

        float l1 = 1.0f, r1 = 0.0f, l2 = 0.0f, r2 = 1.0f;
        float* a[2] = { &l1, &r1 };
        float* b[2] = { &l2, &r2 };
        pos.process (ChannelBlockView (a, 2, 1));
        neg.process (ChannelBlockView (b, 2, 1));
        // At v 0.5, a left-only unit sample keeps √0.5 ≈ 0.707 on the left and sends √0.25 = 0.5
        // to the right.
        EXPECT_NEAR (l1, std::sqrt (1.0 - v), 1e-6);
        EXPECT_NEAR (r1, std::sqrt (v / 2.0), 1e-6);
        EXPECT_FLOAT_EQ (l1, r2);
        EXPECT_FLOAT_EQ (r1, l2);
    }
}

TEST (StereoSpread, RampsCoefficientsOver50ms)
{
    StereoSpread spread;
    spread.prepare (48000.0);
    spread.setTarget (1.0f);
    const int total = 2400 + 50;
    std::vector<float> l (size_t (total), 1.0f), r (size_t (total), 0.0f);
    // Blocks of 333 do not divide 2400, so the ramp must carry over block ends.
    for (int pos = 0; pos < total;)
    {
        const int n = std::min (333, total - pos);
        float* ch[2] = { l.data() + pos, r.data() + pos };
        spread.process (ChannelBlockView (ch, 2, n));
        pos += n;
    }
    for (int k : { 0, 600, 1200, 2399 })
    {
        // The spread d rises linearly over the 2400 samples, for example to 0.25 at sample 600,
        // which gives a left gain of √0.75 ≈ 0.866.
        const double d = k / 2400.0;
        EXPECT_NEAR (l[size_t (k)], std::sqrt (1.0 - d), 2e-3) << k;
        EXPECT_NEAR (r[size_t (k)], std::sqrt (d / 2.0), 1e-5) << k;
    }
    // From sample 2400 on the ramp holds at its target, leaving the left channel exactly silent.
    EXPECT_EQ (l[2400], 0.0f);
    EXPECT_FLOAT_EQ (r[2400], std::sqrt (0.5f));
    EXPECT_FALSE (spread.isRunning());
}

TEST (FastMath, DecibelsToGainWithinOnePartPerMillion)
{
    // Zero of either sign must give exactly unity, so a 0 dB setting changes nothing.
    EXPECT_EQ (brivane::fastmath::fastDecibelsToGain (0.0f), 1.0f);
    EXPECT_EQ (brivane::fastmath::fastDecibelsToGain (-0.0f), 1.0f);
    // Steps of 0.37 dB across −80 to +30 dB, where the result must stay within 1.5 parts per
    // million of 10^(dB/20).
    for (float dB = -80.0f; dB <= 30.0f; dB += 0.37f)
    {
        const double exact = std::pow (10.0, double (dB) / 20.0);
        EXPECT_NEAR (brivane::fastmath::fastDecibelsToGain (dB) / exact, 1.0, 1.5e-6) << dB;
    }
    for (float dB : { -6.0f, -12.0f, 6.0f, -80.0f })
        EXPECT_NEAR (brivane::fastmath::fastDecibelsToGain (dB) / std::pow (10.0, dB / 20.0), 1.0, 1.5e-6);
}

TEST (FastMath, PowerApproximationFollowsPow)
{
    for (float v : { 1e-4f, 0.01f, 0.3f, 0.5f, 1.0f, 1.7f, 8.0f })
        for (float a : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
            EXPECT_NEAR (brivane::fastmath::powApprox (v, a) / std::pow (double (v), double (a)), 1.0, 1e-4)
                << v << "^" << a;
    // The power of 0 is 0 or tiny, never a fault.
    EXPECT_LT (brivane::fastmath::powApprox (0.0f, 0.5f), 1e-18f);
    EXPECT_GE (brivane::fastmath::powApprox (0.0f, 0.5f), 0.0f);

    // Eight at a time, each lane on its own.
    const Float8 v = { 1e-4f, 0.01f, 0.3f, 0.5f, 1.0f, 1.7f, 8.0f, 0.0f };
    const Float8 a = { 0.1f, 0.9f, 0.5f, 1.0f, 0.3f, 0.0f, 0.7f, 0.5f };
    const Float8 p = brivane::fastmath::powApprox (v, a);
    for (int i = 0; i < 7; ++i)
        EXPECT_NEAR (p[i] / std::pow (double (v[i]), double (a[i])), 1.0, 1e-4) << v[i] << "^" << a[i];
    EXPECT_LT (p[7], 1e-18f);
    EXPECT_GE (p[7], 0.0f);
}
