/*
 * Checks a partitioned convolver that works without latency and cross-fades when its impulse
 * response is replaced, against a direct convolution computed in double. Each test prepares the
 * convolver for a block size and an impulse, usually sets a fade time and sample rate with
 * setFadeTime and reset, and then feeds noise through processZeroLatency in calls of uneven sizes,
 * some larger than the block and some in place. The fade tests build their expected output from
 * the direct convolutions of the old and new impulses, mixed by a linear gain that starts at a
 * partition boundary. Other tests cover reset during a fade, silent and missing impulses, copying
 * impulse state between convolvers, and the form with one partition of latency.
 */
#include "dsp/FastConvFade.h"

#include "tests/support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

using qrel::FastConvFade;

namespace
{
using measure::noise;

// A decaying noise burst, like a rendered filter response.
std::vector<float> impulse (std::size_t n, unsigned seed)
{
    // The decay exp(-3 i / n) leaves the last tap at about e^-3, some 5 percent of the first, so
    // every partition carries signal.
    auto h = noise (n, seed);
    for (std::size_t i = 0; i < n; ++i)
        h[i] *= float (std::exp (-3.0 * double (i) / double (n)));
    return h;
}

// Direct convolution in double: the reference.
std::vector<double> convolve (const std::vector<float>& x, const std::vector<float>& h)
{
    std::vector<double> y (x.size(), 0.0);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        double sum = 0.0;
        // Early outputs stop at k = n because x has no samples before 0: y[0] uses h[0] alone, and
        // the output is cut to x's length.
        const std::size_t kMax = std::min (h.size() - 1, n);
        for (std::size_t k = 0; k <= kMax; ++k)
            sum += double (h[k]) * double (x[n - k]);
        y[n] = sum;
    }
    return y;
}

// Runs x through the convolver in calls whose sizes cycle through 'pieces'.
std::vector<float> run (FastConvFade& c, const std::vector<float>& x, const std::vector<int>& pieces, bool inPlace = false)
{
    std::vector<float> y (x.size());
    // In place, y starts as a copy of x and each call reads and writes the same stretch of y, so
    // the convolver must take in its input before its output overwrites it.
    if (inPlace)
        y = x;
    std::size_t pos = 0;
    for (std::size_t call = 0; pos < x.size(); ++call)
    {
        // Call sizes cycle through pieces and the last call is cut to what is left: 6000 samples
        // with pieces { 1, 7, 992 } give six rounds of three calls.
        const int n = int (std::min<std::size_t> (std::size_t (pieces[call % pieces.size()]), x.size() - pos));
        // The const_cast is there only because the span type takes a non-const pointer.
        float* in = inPlace ? y.data() + pos : const_cast<float*> (x.data()) + pos;
        c.processZeroLatency ({ in, n }, { y.data() + pos, n });
        pos += std::size_t (n);
    }
    return y;
}

// The part of (x * h)[n] that overlap-add with partitions of P samples carries
// over from the previous block: input partition q and impulse partition k
// with q + k one below n's block.
double carriedOver (const std::vector<float>& x, const std::vector<float>& h, int n, int p)
{
    double sum = 0.0;
    for (int k = 0; k < int (h.size()) && k <= n; ++k)
        if ((n - k) / p + k / p == n / p - 1)
            sum += double (h[std::size_t (k)]) * double (x[std::size_t (n - k)]);
    return sum;
}

double rms (const std::vector<double>& y)
{
    double s = 0.0;
    for (double v : y)
        s += v * v;
    return std::sqrt (s / double (y.size()));
}

// Wraps a vector as a span with an int length, for prepare and setImpulseResponse.
FloatSpan span (std::vector<float>& v) { return { v.data(), int (v.size()) }; }
} // namespace

TEST (FastConvFade, MatchesDirectConvolutionWithoutLatencyHoweverTheInputIsCut)
{
    // The expected counts fit a partition of the smallest power of two at or above the block size,
    // an FFT of twice that, and ceil(taps / partition) partitions: block 300 with 3000 taps gives
    // 512, 1024 and 6.
    struct Case { int blockSize; int taps; std::vector<int> pieces; int partitions; int fftSize; bool inPlace; };
    const Case cases[] = {
        { 512, 1921, { 1000 }, 4, 1024, false },
        { 512, 1921, { 1, 7, 992 }, 4, 1024, true },
        { 300, 3000, { 512, 13, 300 }, 6, 1024, false },
        { 100, 64, { 100, 3 }, 1, 256, false },
        { 1, 5, { 1 }, 5, 2, false },
        { 64, 1024, { 64, 64, 17 }, 16, 128, true },
    };

    // One convolver for every case: preparing again for another geometry
    // must leave nothing of the last one behind.
    FastConvFade conv;
    for (const auto& c : cases)
    {
        auto h = impulse (std::size_t (c.taps), unsigned (c.taps));
        ASSERT_TRUE (conv.prepare (c.blockSize, span (h)));
        conv.setFadeTime (20.0f);
        conv.reset (48000.0);
        EXPECT_EQ (conv.getNumPartitions(), c.partitions);
        EXPECT_EQ (conv.getFftSize(), c.fftSize);
        EXPECT_EQ (conv.getImpulseLength(), c.taps);

        const auto x = noise (6000, 42u);
        const auto expected = convolve (x, h);
        const auto y = run (conv, x, c.pieces, c.inPlace);
        // The tolerance scales with the output's RMS and the square root of the tap count: 1921
        // taps allow about 8.8e-5 times the RMS.
        const double tol = 2.0e-6 * rms (expected) * std::sqrt (double (c.taps));
        for (std::size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (y[n], expected[n], tol) << "block " << c.blockSize << " taps " << c.taps << " sample " << n;
    }
}

TEST (FastConvFade, UnitImpulsesPassOrDelayExactly)
{
    // With 512-sample partitions, delays 0 and 1 fall in the first partition, 511 and 512 on
    // either side of its end, and 1700 in the fourth; each must reproduce x shifted within 2e-6.
    for (int d : { 0, 1, 511, 512, 1700 })
    {
        std::vector<float> h (1800, 0.0f);
        h[std::size_t (d)] = 1.0f;
        FastConvFade conv;
        ASSERT_TRUE (conv.prepare (512, span (h)));
        const auto x = noise (4000, 9u);
        const auto y = run (conv, x, { 512, 100, 7 });
        for (std::size_t n = 0; n < x.size(); ++n)
            ASSERT_NEAR (y[n], n >= std::size_t (d) ? x[n - std::size_t (d)] : 0.0f, 2.0e-6f) << "delay " << d << " sample " << n;
    }
}

// Impulse A, then B from sample t0: A's output up to the next partition
// boundary, a linear move to B's output over rate / 50 samples, then B's.
TEST (FastConvFade, CrossFadeMovesLinearlyFromTheOldToTheNewResponse)
{
    // The boundary 1024 is the first multiple of the 256-sample partition after t0 = 1000, so the
    // fade cannot start before it.
    constexpr int blockSize = 256, taps = 1500, t0 = 1000, boundary = 1024;
    constexpr int fadeLength = 960; // 20 ms at 48 kHz
    auto a = impulse (taps, 1u), b = impulse (taps, 2u);
    for (auto& v : b)
        v *= -0.5f; // far from A, so a wrong mix shows

    FastConvFade conv;
    ASSERT_TRUE (conv.prepare (blockSize, span (a)));
    conv.setFadeTime (20.0f);
    conv.reset (48000.0);
    ASSERT_EQ (conv.fadeLength, fadeLength);

    const auto x = noise (5000, 5u);
    const auto ya = convolve (x, a), yb = convolve (x, b);
    std::vector<float> y (x.size());

    // Odd pieces, so that the impulse change falls inside a partition.
    std::size_t pos = 0;
    while (pos < x.size())
    {
        if (pos == t0)
            conv.setImpulseResponse (span (b));
        // Before t0 the pieces are cut so that one ends exactly at t0 (twelve of 77, then one of
        // 76); after it every piece is 77 samples, none aligned with the partitions.
        std::size_t n = std::min<std::size_t> (pos < t0 ? t0 - pos : 77, x.size() - pos);
        n = std::min<std::size_t> (n, 77);
        conv.processZeroLatency ({ const_cast<float*> (x.data()) + pos, int (n) }, { y.data() + pos, int (n) });
        pos += n;
    }

    const double tol = 1.0e-4 * rms (ya);
    for (std::size_t n = 0; n < x.size(); ++n)
    {
        // The gain ramps from the boundary: n = 1504 gives g = 480 / 960 = 0.5, and from 1984 on
        // the output is B's alone.
        const double g = n < boundary ? 0.0 : n >= boundary + fadeLength ? 1.0 : double (n - boundary) / fadeLength;
        const double expected = ya[n] + (yb[n] - ya[n]) * g;
        ASSERT_NEAR (y[n], expected, tol) << "sample " << n;
    }
    // The fade ends at 1984 and the next boundary is 2048, well before the last sample at 4999.
    EXPECT_FALSE (conv.fading) << "the kernels swap at the first boundary after the fade";
}

// A second impulse during an audible fade: the mixture heard at that moment
// becomes the start of a new fade to the newest impulse, with no jump. Up to
// the next partition boundary the incoming kernel continues the mixture's
// carried-over block; from there on it is the newest response alone.
TEST (FastConvFade, SecondImpulseDuringAFadeContinuesFromTheMixture)
{
    // B arrives at 900, so its fade starts at the boundary 1024; C arrives 300 samples into that
    // fade, and the boundary after C is 1536.
    constexpr int p = 512, taps = 800, boundary = 1024, t1 = 1024 + 300, nextBoundary = 1536, fadeLength = 960;
    auto a = impulse (taps, 11u), b = impulse (taps, 12u), c = impulse (taps, 13u);
    FastConvFade conv;
    ASSERT_TRUE (conv.prepare (p, span (a)));
    conv.reset (48000.0);

    const auto x = noise (5000, 6u);
    const auto ya = convolve (x, a), yb = convolve (x, b), yc = convolve (x, c);
    std::vector<float> y (x.size());
    // Three calls, 0 to 900, 900 to 1324 and 1324 to 5000, with a new impulse set before the
    // second and before the third.
    const int cuts[] = { 900, t1, int (x.size()) };
    int pos = 0;
    for (int cut : cuts)
    {
        if (pos == 900)
            conv.setImpulseResponse (span (b));
        if (pos == t1)
            conv.setImpulseResponse (span (c));
        conv.processZeroLatency ({ const_cast<float*> (x.data()) + pos, cut - pos }, { y.data() + pos, cut - pos });
        pos = cut;
    }

    // The fade position when C arrives: 300 / 960 = 0.3125.
    const double x0 = double (t1 - boundary) / fadeLength;
    const double tol = 1.0e-4 * rms (ya);
    for (int n = 0; n < int (x.size()); ++n)
    {
        const auto i = std::size_t (n);
        // The mixture holds the weights of that moment; it is the sound the new fade starts from.
        const double mixture = ya[i] + (yb[i] - ya[i]) * x0;
        double expected;
        if (n < boundary)
            expected = ya[i];
        else if (n < t1)
            expected = ya[i] + (yb[i] - ya[i]) * double (n - boundary) / fadeLength;
        else
        {
            double incoming = yc[i];
            if (n < nextBoundary)
            {
                const double mixtureCarried = (1.0 - x0) * carriedOver (x, a, n, p) + x0 * carriedOver (x, b, n, p);
                // Until 1536 the incoming response takes the mixture's carried-over part, weighted
                // 1 - x0 for A and x0 for B, in place of C's own.
                incoming += mixtureCarried - carriedOver (x, c, n, p);
            }
            // The fade to the incoming response completes at 1324 + 960 = 2284.
            const double g = std::min (1.0, double (n - t1) / fadeLength);
            expected = mixture + (incoming - mixture) * g;
        }
        ASSERT_NEAR (y[i], expected, tol) << "sample " << n;
    }
}

TEST (FastConvFade, ResetDuringAFadeSwitchesAtOnceAndKeepsTheImpulse)
{
    auto a = impulse (700, 21u), b = impulse (700, 22u);
    FastConvFade conv;
    ASSERT_TRUE (conv.prepare (256, span (a)));
    conv.reset (44100.0);
    run (conv, noise (1000, 1u), { 256 });
    conv.setImpulseResponse (span (b));
    // Three calls of 100 after the change at sample 1000 put the convolver inside the fade, which
    // the next assertion confirms.
    run (conv, noise (300, 2u), { 100 });
    ASSERT_TRUE (conv.fading);

    conv.reset (44100.0);
    EXPECT_FALSE (conv.fading);
    // 882 samples is 20 ms at 44.1 kHz, taken from the rate passed to reset.
    EXPECT_EQ (conv.fadeLength, 882);
    const auto x = noise (2000, 3u);
    // The reference starts from silence with B, so the output may hold nothing from A or from
    // samples before the reset.
    const auto expected = convolve (x, b); // no history from before the reset
    const auto y = run (conv, x, { 256, 31 });
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (y[n], expected[n], 1.0e-4) << n;
}

TEST (FastConvFade, NearSilentImpulseGivesExactZeros)
{
    auto a = impulse (600, 31u);
    std::vector<float> quiet (600);
    for (std::size_t i = 0; i < quiet.size(); ++i)
        quiet[i] = (i % 2 ? 1.0f : -1.0f) * 0.9e-5f;

    FastConvFade conv;
    ASSERT_TRUE (conv.prepare (128, span (a)));
    conv.reset (48000.0);
    // The change lands at sample 500; with 128-sample partitions the fade runs from 512 to 1472,
    // the kernels swap at 1536, and one more block carries the old overlap out, all before sample
    // 2000.
    run (conv, noise (500, 1u), { 128 });
    conv.setImpulseResponse (span (quiet));

    // Boundary, fade of 960, boundary, then the overlap of the old kernel is gone.
    run (conv, noise (1500, 2u), { 128 });
    const auto y = run (conv, noise (1000, 3u), { 128, 5 });
    for (float v : y)
        ASSERT_EQ (v, 0.0f);
}

TEST (FastConvFade, UnpreparedConvolverIsSilentAndIgnoresImpulses)
{
    auto h = impulse (100, 1u);
    FastConvFade conv;
    // A block size of 0 is refused; afterwards setImpulseResponse must start no fade and the
    // output must be zeros.
    EXPECT_FALSE (conv.prepare (0, span (h)));
    conv.setImpulseResponse (span (h));
    EXPECT_FALSE (conv.fading);
    auto y = run (conv, noise (300, 1u), { 64 });
    for (float v : y)
        ASSERT_EQ (v, 0.0f);

    std::vector<float> none;
    // An empty impulse is accepted and gives silence.
    EXPECT_TRUE (conv.prepare (64, span (none)));
    y = run (conv, noise (300, 1u), { 64 });
    for (float v : y)
        ASSERT_EQ (v, 0.0f);
}

TEST (FastConvFade, CopiedImpulseGivesTheSameOutput)
{
    auto a = impulse (1200, 41u), b = impulse (1200, 42u);
    FastConvFade left, right;
    for (auto* c : { &left, &right })
    {
        ASSERT_TRUE (c->prepare (256, span (a)));
        c->reset (48000.0);
    }

    const auto x = noise (6000, 7u);
    auto feed = [&] (std::size_t from, std::size_t to, std::vector<float>& yl, std::vector<float>& yr)
    {
        for (std::size_t pos = from; pos < to; pos += 97)
        {
            // Calls of 97 samples never line up with the 256-sample partitions.
            const int n = int (std::min<std::size_t> (97, to - pos));
            left.processZeroLatency ({ const_cast<float*> (x.data()) + pos, n }, { yl.data() + pos, n });
            right.processZeroLatency ({ const_cast<float*> (x.data()) + pos, n }, { yr.data() + pos, n });
        }
    };

    std::vector<float> yl (x.size()), yr (x.size());
    feed (0, 1000, yl, yr);
    left.setImpulseResponse (span (b));
    // The copy follows left's change with no samples in between, so both convolvers run the same
    // fade from there on.
    right.copyImpulseFrom (left);
    feed (1000, 3000, yl, yr);
    // And once more while the first fade is audible.
    left.setImpulseResponse (span (a));
    right.copyImpulseFrom (left);
    feed (3000, x.size(), yl, yr);

    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (yl[n], yr[n], 1.0e-6f) << n;
}

TEST (FastConvFade, CopyBetweenDifferentGeometriesIsIgnored)
{
    auto small = impulse (100, 51u), large = impulse (4000, 52u);
    struct Case { int sourceBlock; int sourceTaps; int targetBlock; int targetTaps; };
    // Target with a smaller block, with a larger block and impulse, with the same block but a
    // different impulse length, and with an unprepared source.
    const Case cases[] = { { 512, 4000, 64, 100 }, { 64, 100, 512, 4000 }, { 64, 4000, 64, 100 }, { 0, 100, 64, 100 } };

    for (const auto& c : cases)
    {
        FastConvFade source, target, reference;
        auto hs = c.sourceTaps == 100 ? small : large;
        auto ht = c.targetTaps == 100 ? small : large;
        source.prepare (c.sourceBlock, span (hs));
        ASSERT_TRUE (target.prepare (c.targetBlock, span (ht)));
        ASSERT_TRUE (reference.prepare (c.targetBlock, span (ht)));
        if (c.sourceBlock > 0)
            source.setImpulseResponse (span (hs));

        // An ignored copy leaves the target equal to a convolver that was never copied into,
        // sample for sample.
        target.copyImpulseFrom (source);
        const auto x = noise (3000, 8u);
        const auto y = run (target, x, { 64 });
        const auto yRef = run (reference, x, { 64 });
        for (std::size_t n = 0; n < x.size(); ++n)
            ASSERT_EQ (y[n], yRef[n]) << n;
    }
}

TEST (FastConvFade, BlockLatencyFormLagsByOnePartition)
{
    auto h = impulse (900, 61u);
    FastConvFade conv;
    // Set before prepare.
    conv.zeroLatency = false;
    ASSERT_TRUE (conv.prepare (256, span (h)));
    const auto x = noise (3000, 9u);
    std::vector<float> y (x.size());
    for (std::size_t pos = 0; pos < x.size(); pos += 100)
    {
        const int n = int (std::min<std::size_t> (100, x.size() - pos));
        conv.processWithBlockLatency ({ const_cast<float*> (x.data()) + pos, n }, { y.data() + pos, n });
    }
    const auto expected = convolve (x, h);
    for (std::size_t n = 0; n < x.size(); ++n)
        ASSERT_NEAR (y[n], n >= 256 ? expected[n - 256] : 0.0, 1.0e-4) << n;
}
