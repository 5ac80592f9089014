#include "dsp/SpectrumAnalyzer.h"
#include "tests/support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr int curvePoints = 640;

// Frequency of display point k: 15 Hz to 22 kHz, logarithmic.
double pointFrequency (int k) { return 15.0 * std::pow (22000.0 / 15.0, double (k) / double (curvePoints - 1)); }

struct Feeder
{
    SpectrumAnalyzer& analyser;
    double time = 0.0;

    // Pushes samples in host-sized blocks, keeping the audio clock.
    void push (const std::vector<float>& x, int blockSize = 512)
    {
        for (std::size_t pos = 0; pos < x.size(); pos += std::size_t (blockSize))
        {
            const int n = int (std::min<std::size_t> (std::size_t (blockSize), x.size() - pos));
            float* ch[1] = { const_cast<float*> (x.data()) + pos };
            analyser.pushSamples (ChannelBlockView (ch, 1, n), time);
            time += double (n) / analyser.sampleRate;
        }
    }
};

std::vector<float> sine (double frequency, double amplitude, double sampleRate, int n)
{
    return measure::sineHz (std::size_t (n), sampleRate, frequency, amplitude);
}

std::vector<float> curveOf (SpectrumAnalyzer& a)
{
    std::vector<float> c (curvePoints);
    a.readDisplayCurve ({ c.data(), curvePoints });
    return c;
}
} // namespace

TEST (SpectrumAnalyzer, ToneAtABinCentreReadsItsAmplitude)
{
    SpectrumAnalyzer a;
    a.setFftSize (4096);
    a.setSampleRate (48000.0, 30.0);
    a.decayDbPerSecond = 6000.0f; // each frame replaces the last: no hold of the start-up frames

    const double binWidth = 48000.0 / 4096.0;
    std::vector<float> peaks;
    for (double amplitude : { 1.0, 0.1, 0.001 })
    {
        a.clear();
        Feeder feed { a };
        feed.push (sine (400.0 * binWidth, amplitude, 48000.0, 3 * 4096));

        EXPECT_NEAR (a.display[400], amplitude, amplitude * 2.0e-3) << amplitude;
        // Nuttall side lobes lie below -93 dB: leakage five bins away and more is negligible.
        for (int k = 0; k < a.fft->numBins; ++k)
            if (std::abs (k - 400) > 5)
            {
                ASSERT_LT (a.display[k], amplitude * 3.0e-5) << "bin " << k;
            }

        // The curve peaks at the tone, within one point, some dB below its
        // level (a point there averages about five bins of the main lobe), and
        // is silent an octave away.
        const auto curve = curveOf (a);
        const auto peak = int (std::max_element (curve.begin(), curve.end()) - curve.begin());
        const double expectedPoint = std::log (400.0 * binWidth / 15.0) / std::log (22000.0 / 15.0) * (curvePoints - 1);
        EXPECT_NEAR (peak, expectedPoint, 1.0);
        const float level = float (20.0 * std::log10 (amplitude));
        EXPECT_LT (curve[std::size_t (peak)], level + 0.1f);
        EXPECT_GT (curve[std::size_t (peak)], level - 10.0f);
        peaks.push_back (curve[std::size_t (peak)]);
        for (int k = 0; k < curvePoints; ++k)
        {
            if (std::abs (std::log2 (pointFrequency (k) / (400.0 * binWidth))) > 1.0)
            {
                ASSERT_LT (curve[std::size_t (k)], level - 85.0f) << "point " << k;
            }
        }
    }
    // Levels in dB follow the amplitude exactly: 20 dB, then 40 dB lower.
    EXPECT_NEAR (peaks[0] - peaks[1], 20.0f, 0.02f);
    EXPECT_NEAR (peaks[1] - peaks[2], 40.0f, 0.02f);
}

TEST (SpectrumAnalyzer, TheReaderSmoothsTheCurveWhileTheHeldSpectrumStaysSharp)
{
    // A tone at bin 100: the held spectrum keeps its narrow main lobe (five
    // bins away lies below -90 dB), the curve read with a sixth-octave
    // smoothing spreads it (a twelfth of an octave away, about six bins, it
    // reads within 30 dB of its peak), and without smoothing it does not.
    const double binWidth = 48000.0 / 4096.0;
    const auto tone = sine (100.0 * binWidth, 0.5, 48000.0, 3 * 4096);
    std::vector<float> away;
    for (float width : { 0.166666f, 0.0f })
    {
        SpectrumAnalyzer a;
        a.setFftSize (4096);
        a.setSampleRate (48000.0, 30.0);
        a.smoothingWidth = width;
        a.decayDbPerSecond = 6000.0f; // no hold of the start-up frames
        Feeder feed { a };
        feed.push (tone);

        EXPECT_NEAR (a.display[100], 0.5f, 1.0e-3f) << width;
        EXPECT_LT (a.display[105], 0.5f * 3.0e-5f) << width;

        const auto curve = curveOf (a);
        const auto peak = std::max_element (curve.begin(), curve.end());
        const double target = 100.0 * binWidth * std::pow (2.0, 1.0 / 12.0);
        int k = 0;
        while (pointFrequency (k) < target)
            ++k;
        away.push_back (curve[std::size_t (k)] - *peak);
    }
    EXPECT_GT (away[0], -30.0f);
    EXPECT_LT (away[1], -60.0f);
}

TEST (SpectrumAnalyzer, PeakHoldFallsAtTheSetRate)
{
    struct Case { double sampleRate; double frameRate; float decay; };
    for (const Case c : { Case { 48000.0, 30.0, 60.0f }, Case { 44100.0, 20.0, 20.0f }, Case { 96000.0, 30.0, 60.0f } })
    {
        SpectrumAnalyzer a;
        a.setFftSize (4096);
        a.setSampleRate (c.sampleRate, c.frameRate);
        a.decayDbPerSecond = c.decay;
        Feeder feed { a };
        const double f = 300.0 * c.sampleRate / 4096.0;
        feed.push (sine (f, 0.5, c.sampleRate, 4 * 4096));

        // Once the tone has left the frame, each frame lowers the hold by
        // 10^(-decay x hop / rate / 20).
        const int hop = int (c.sampleRate / c.frameRate);
        const std::vector<float> silence (std::size_t (hop), 0.0f);
        for (int i = 0; i < 4; ++i)
            feed.push (silence, hop);

        const double expected = std::pow (10.0, -double (c.decay) * double (hop) / c.sampleRate / 20.0);
        for (int frame = 0; frame < 5; ++frame)
        {
            const float before = a.display[300];
            feed.push (silence, hop);
            EXPECT_NEAR (a.display[300] / before, expected, 2.0e-4) << c.sampleRate << " frame " << frame;
        }
    }
}

TEST (SpectrumAnalyzer, FramesFollowTheHopWithTheirOwnTimes)
{
    SpectrumAnalyzer a;
    a.setFftSize (1024);
    a.setSampleRate (48000.0, 30.0);
    ASSERT_EQ (a.hop, 1600);

    std::vector<float> x = sine (1000.0, 0.5, 48000.0, 3 * 1600);
    float* ch[1] = { x.data() };

    a.pushSamples (ChannelBlockView (ch, 1, 1599), 10.0);
    EXPECT_FALSE (a.takeNewData()) << "an unfinished hop makes no frame";

    a.pushSamples (ChannelBlockView (ch, 1, 1), 10.0 + 1599.0 / 48000.0);
    EXPECT_TRUE (a.takeNewData());
    EXPECT_FALSE (a.takeNewData()) << "taking the flag clears it";
    EXPECT_DOUBLE_EQ (a.frameTime, 10.0 + 1600.0 / 48000.0);

    // One block over three hops: three frames, the last one's time kept.
    a.pushSamples (ChannelBlockView (ch, 1, 3 * 1600), 20.0);
    EXPECT_TRUE (a.takeNewData());
    EXPECT_DOUBLE_EQ (a.frameTime, 20.0 + 3.0 * 1600.0 / 48000.0);

    // After clear everything reads the floor; silence publishes nothing new.
    a.clear();
    for (int k = 0; k < a.display.size; ++k)
        ASSERT_EQ (a.display[k], 1.0e-16f);
    for (float v : curveOf (a))
        ASSERT_NEAR (v, -200.0f, 1.0e-3f); // the spline's weights sum to 1 within rounding
    std::vector<float> silence (8000, 0.0f);
    float* s[1] = { silence.data() };
    a.pushSamples (ChannelBlockView (s, 1, 8000), 30.0);
    EXPECT_FALSE (a.takeNewData());
}

TEST (SpectrumAnalyzer, DeferredWorkKeepsTheFrameTakenAtTheHop)
{
    // Each scheduled analyser hands over the same spectrum, with the same
    // time, as one that does everything at the hop, only later; whatever
    // the block sizes.
    struct Schedule { int transform, handOver; };
    for (const Schedule schedule : { Schedule { 0, 1200 }, Schedule { 400, 400 }, Schedule { 400, 1599 }, Schedule { 1599, 1599 } })
    {
        SpectrumAnalyzer now, later;
        for (auto* a : { &now, &later })
        {
            a->setFftSize (2048);
            a->setSampleRate (48000.0, 30.0);
        }
        later.setFrameSchedule (schedule.transform, schedule.handOver);

        std::mt19937 rng (3);
        std::normal_distribution<float> noise (0.0f, 0.3f);
        std::uniform_int_distribution<int> blockSize (1, 700);
        std::vector<float> x (6 * 1600 + 1);
        for (auto& v : x)
            v = noise (rng);

        std::vector<std::vector<float>> spectraNow { {} }; // by frame number
        int pos = 0, framesSeen = 0;
        double time = 5.0;
        while (pos < int (x.size()))
        {
            const int n = std::min (blockSize (rng), int (x.size()) - pos);
            float* ch[1] = { x.data() + pos };
            for (auto* a : { &now, &later })
                a->pushSamples (ChannelBlockView (ch, 1, n), time);
            pos += n;
            time += n / 48000.0;

            // Frames end on the hop, every 1600 samples, and are handed over 'handOver' later.
            const int taken = pos / 1600;
            const int handedOver = pos >= schedule.handOver ? (pos - schedule.handOver) / 1600 : 0;
            ASSERT_EQ (int (now.framesHandedOver), taken);
            if (int (spectraNow.size()) <= taken)
                spectraNow.emplace_back (now.display.data, now.display.data + now.display.size);
            ASSERT_EQ (int (later.framesHandedOver), handedOver) << schedule.transform << "/" << schedule.handOver << " at " << pos;
            if (handedOver > framesSeen)
            {
                framesSeen = handedOver;
                EXPECT_TRUE (later.takeNewData());
                EXPECT_NEAR (later.frameTime, 5.0 + handedOver * 1600 / 48000.0, 1.0e-9);
                const auto& expected = spectraNow[std::size_t (handedOver)];
                for (int k = 0; k < later.display.size; ++k)
                    ASSERT_EQ (later.display[k], expected[std::size_t (k)]) << k;
            }
            else
            {
                EXPECT_FALSE (later.takeNewData());
            }
        }
        EXPECT_EQ (framesSeen, 5);
    }
}

TEST (LogFrequencyCurve, FlatSpectrumReadsFlatUpToTheLastBin)
{
    // 16000 Hz is the last bin at 32 kHz: beyond it the curve reads the floor.
    for (double rate : { 32000.0, 44100.0, 48000.0, 192000.0 })
    {
        std::vector<float> mags (4097, 0.01f);
        std::vector<float> curve (curvePoints);
        computeLogFrequencyCurve ({ mags.data(), 4097 }, rate, { curve.data(), curvePoints });
        const double nyquist = rate / 2.0;
        for (int k = 0; k < curvePoints; ++k)
        {
            const double f = pointFrequency (k);
            if (f < nyquist * 0.995)
            {
                ASSERT_NEAR (curve[std::size_t (k)], -40.0f, 1.0e-3f) << rate << " point " << k;
            }
            else if (f > nyquist * 1.005)
            {
                ASSERT_EQ (curve[std::size_t (k)], -200.0f) << rate << " point " << k;
            }
        }
    }

    // Tiny and NaN magnitudes read the floor.
    std::vector<float> tiny (4097, 1.0e-10f);
    tiny[100] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> curve (curvePoints);
    computeLogFrequencyCurve ({ tiny.data(), 4097 }, 48000.0, { curve.data(), curvePoints });
    for (float v : curve)
        ASSERT_NEAR (v, -200.0f, 1.0e-3f);
}

TEST (LogFrequencyCurve, InterpolatesBelowThreeBinsPerPointAndAveragesAbove)
{
    // Alternating bins of 0 dB and -40 dB: a spline of the dB values stays
    // between -27 and -13 dB, while a mean of the linear values reads between
    // -9.4 dB (bins 0.01, 1, 0.01) and -3.5 dB (bins 1, 0.01, 1).
    struct Case { double rate; int split; };
    for (const Case c : { Case { 48000.0, 405 }, Case { 44100.0, 398 } })
    {
        std::vector<float> mags (4097);
        for (std::size_t i = 0; i < mags.size(); ++i)
            mags[i] = (i % 2 == 0) ? 1.0f : 0.01f;
        std::vector<float> curve (curvePoints);
        computeLogFrequencyCurve ({ mags.data(), 4097 }, c.rate, { curve.data(), curvePoints });

        for (int k = 0; k < c.split; ++k)
            ASSERT_TRUE (curve[std::size_t (k)] > -27.0f && curve[std::size_t (k)] < -13.0f) << c.rate << " point " << k;
        for (int k = c.split; k < curvePoints && pointFrequency (k) < c.rate * 0.49; ++k)
            ASSERT_TRUE (curve[std::size_t (k)] > -9.5f && curve[std::size_t (k)] < -3.4f) << c.rate << " point " << k;
    }
}

TEST (SpectrumSmoother, AveragesOverAFractionOfAnOctave)
{
    constexpr int bins = 4097;
    SpectrumSmoother s;
    s.configure (bins, 0.166666f);

    // A flat spectrum stays flat: the weights are normalised.
    std::vector<float> flat (bins, 0.25f);
    s.apply (flat.data(), bins);
    for (int k = 0; k < bins; ++k)
        ASSERT_NEAR (flat[std::size_t (k)], 0.25f, 1.0e-5f) << k;

    // The lowest bins are narrower than one bin: they keep their values.
    std::vector<float> low (bins, 0.0f);
    for (int k = 0; k <= 10; ++k)
        low[std::size_t (k)] = float (k + 1);
    s.apply (low.data(), bins);
    for (int k = 0; k <= 10; ++k)
        EXPECT_FLOAT_EQ (low[std::size_t (k)], float (k + 1)) << k;

    // A single line spreads over about 0.13 octave per pass, four passes:
    // nothing lands outside 2000 x e^(+-4 x 0.0459).
    std::vector<float> line (bins, 0.0f);
    line[2000] = 1.0f;
    s.apply (line.data(), bins);
    EXPECT_LT (line[2000], 0.5f);
    EXPECT_GT (line[2000], 0.0f);
    for (int k = 0; k < bins; ++k)
    {
        if (k < 1660 || k > 2410)
        {
            ASSERT_LT (std::abs (line[std::size_t (k)]), 1.0e-6f) << k;
        }
    }
}

TEST (SpectrumSmoother, EachPassIsTheOverlapWeightedMeanOfTheBinsSpreadOverIt)
{
    // Worked out directly: bin i covers [i * e^-s + 0.5, i * e^s + 0.5) with
    // s = 0.27566442 x width, output bin j covers [j, j + 1), and each output
    // is the mean of the inputs weighted by overlap over spread length. Bins
    // whose cover is at most one bin long stay where they are.
    constexpr int bins = 1025;
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> level (-2.0, 0.0);
    std::vector<float> x (bins);
    for (auto& v : x)
        v = float (std::pow (10.0, level (rng)));

    for (float width : { 0.166666f, 1.0f, 2.5f })
    {
        const float s = 0.27566442f * width;
        const float lowFactor = std::exp (-s), highFactor = std::exp (s);
        std::vector<double> expected (x.begin(), x.end());
        for (int pass = 0; pass < 4; ++pass)
        {
            std::vector<double> sum (bins, 0.0), weight (bins, 0.0);
            for (int i = 0; i < bins; ++i)
            {
                const double lo = double (float (i) * lowFactor + 0.5f), hi = double (float (i) * highFactor + 0.5f);
                if (hi - lo <= 1.0)
                {
                    sum[std::size_t (i)] += expected[std::size_t (i)];
                    weight[std::size_t (i)] += 1.0;
                    continue;
                }
                for (int j = int (std::floor (lo)); j <= int (std::floor (hi)) && j < bins; ++j)
                {
                    const double w = (std::min (hi, j + 1.0) - std::max (lo, double (j))) / (hi - lo);
                    sum[std::size_t (j)] += w * expected[std::size_t (i)];
                    weight[std::size_t (j)] += w;
                }
            }
            for (int j = 0; j < bins; ++j)
                expected[std::size_t (j)] = sum[std::size_t (j)] / weight[std::size_t (j)];
        }

        SpectrumSmoother smoother;
        smoother.configure (bins, width);
        auto y = x;
        smoother.apply (y.data(), bins);
        for (int j = 0; j < bins; ++j)
            ASSERT_NEAR (y[std::size_t (j)], expected[std::size_t (j)], 2.0e-5 * expected[std::size_t (j)]) << width << " bin " << j;
    }
}
