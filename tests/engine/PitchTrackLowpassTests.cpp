/*
 * Tests `PitchTrackLowpass` on its own: the analysis frame length chosen for each rate, a
 * fundamental passed with exactly one frame of delay while its octave and above are cut, output
 * that is identical whatever block sizes the input arrives in, and a tracked pitch that holds
 * through silence but resets on a new rate. `track` feeds a mono signal through `process` in
 * cycled block sizes, and `prepared` calls `prepare` and then sets the three tuning fields the
 * tests rely on.
 */
#include "engine/PitchTrackLowpass.h"
#include "dsp/ChannelBlockView.h"
#include "tests/support/SignalMeasure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using measure::pi;
using measure::phasorAt;

// A sum of sines, each { frequency in Hz, amplitude }.
std::vector<float> tone (size_t length, double rate, std::initializer_list<std::pair<double, double>> partials)
{
    return measure::partials (length, rate, partials);
}

// Runs a mono signal through the tracker in blocks of the given sizes (cycled).
std::vector<float> track (PitchTrackLowpass& t, const std::vector<float>& in, std::vector<int> blocks)
{
    std::vector<float> out (in.size());
    size_t pos = 0;
    for (size_t b = 0; pos < in.size(); ++b)
    {
        // Block sizes cycle through `blocks`, and the last block is cut to what remains; with `{
        // 3, 500, 64 }` and 10 samples left after a 500 block, the next block is min(64, 10) = 10.
        const int n = int (std::min<size_t> (size_t (blocks[b % blocks.size()]), in.size() - pos));
        // `ChannelBlockView` takes non-const channel pointers, so the input pointer is cast.
        float* i[1] = { const_cast<float*> (in.data()) + pos };
        float* o[1] = { out.data() + pos };
        t.process (ChannelBlockView (i, 1, n), ChannelBlockView (o, 1, n));
        pos += size_t (n);
    }
    return out;
}

void prepared (PitchTrackLowpass& t, float rate, int block, int channels)
{
    t.prepare (rate, block, channels);
    t.octaveOffset = 0.5f;
    t.cutoffFactor = std::exp2 (0.5f);
    t.confidenceThreshold = 0.85f;
}
} // namespace

TEST (PitchTrackLowpass, FrameLengthFollowsTheRate)
{
    struct Case { float rate; int frame; };
    // The frame stays at 2048 up to at least 50 kHz and doubles at 96 kHz and again at 192 kHz;
    // `monoMix` is sized to the frame.
    for (auto c : { Case { 8000.0f, 2048 }, Case { 48000.0f, 2048 }, Case { 50000.0f, 2048 }, Case { 96000.0f, 4096 },
                    Case { 192000.0f, 8192 } })
    {
        PitchTrackLowpass t;
        t.prepare (c.rate, 512, 2);
        EXPECT_EQ (t.frameLength, c.frame) << c.rate;
        EXPECT_EQ (t.monoMix.size, c.frame);
    }
}

TEST (PitchTrackLowpass, KeepsTheFundamentalDelayedByOneFrameAndCutsTheOctave)
{
    const double rate = 48000.0;
    PitchTrackLowpass t;
    prepared (t, float (rate), 512, 1);
    const size_t total = 48000;
    const auto in = tone (total, rate, { { 440.0, 0.5 }, { 880.0, 0.25 }, { 1320.0, 0.25 } });
    const auto out = track (t, in, { 512 });

    // `trackedPitch` is in cycles per sample, so multiplying by the rate gives Hz.
    EXPECT_NEAR (t.trackedPitch * rate, 440.0, 2.0);

    // Compare output against the input delayed by exactly N, over whole periods
    // of 440 Hz (12000 samples = 110 periods).
    const size_t N = size_t (t.frameLength), start = 24000, length = 12000;
    const auto outFundamental = phasorAt (out, start, length, 440.0, rate);
    // Rotating the input phasor by the phase 440 Hz covers in N samples means a pure N-sample
    // delay gives a ratio with zero argument.
    const auto inFundamental = phasorAt (in, start - N, length, 440.0, rate)
                               * std::polar (1.0, -2.0 * pi * 440.0 * double (N) / rate);
    // The gain has the form 1/sqrt(1 + (f/fc)^16) with f/fc = 1/sqrt(2) from `cutoffFactor`:
    // 1/sqrt(1 + 1/256), about 0.998.
    const double expectedGain = 1.0 / std::sqrt (1.0 + std::pow (1.0 / std::sqrt (2.0), 16.0));
    EXPECT_NEAR (std::abs (outFundamental) / std::abs (inFundamental), expectedGain, 0.01);
    EXPECT_NEAR (std::arg (outFundamental / inFundamental), 0.0, 0.01);

    // The octave and above are at least 24 dB down.
    for (double f : { 880.0, 1320.0 })
        EXPECT_LT (std::abs (phasorAt (out, start, length, f, rate)), 0.25 * std::pow (10.0, -24.0 / 20.0)) << f;
}

TEST (PitchTrackLowpass, OutputDoesNotDependOnBlockSizes)
{
    const auto in = tone (20000, 44100.0, { { 220.0, 0.4 }, { 3000.0, 0.1 } });
    std::vector<float> reference;
    // One-sample and irregular blocks must reproduce the 512-sample run bit for bit.
    for (const auto& blocks : std::vector<std::vector<int>> { { 512 }, { 1 }, { 7 }, { 3, 500, 64 } })
    {
        PitchTrackLowpass t;
    prepared (t, 44100.0f, 512, 1);
        const auto out = track (t, in, blocks);
        if (reference.empty())
            reference = out;
        else
            EXPECT_EQ (out, reference);
    }
}

TEST (PitchTrackLowpass, HoldsThePitchThroughSilenceAndResetsOnANewRate)
{
    const double rate = 48000.0;
    PitchTrackLowpass t;
    prepared (t, float (rate), 256, 1);
    EXPECT_EQ (t.trackedPitch, 0.0f);
    track (t, std::vector<float> (6000, 0.0f), { 256 });
    // After silence alone, the pitch sits at its floor of 50 Hz, stored as cycles per sample.
    EXPECT_FLOAT_EQ (t.trackedPitch, 50.0f / float (rate)); // the floor before any pitch

    track (t, tone (12000, rate, { { 300.0, 0.5 } }), { 256 });
    // The frames now hold only silence, yet the 300 Hz pitch is kept and stays unchanged through a
    // further 12000 silent samples.
    track (t, std::vector<float> (6000, 0.0f), { 256 }); // frames now hold silence only
    const float held = t.trackedPitch;
    EXPECT_NEAR (held * rate, 300.0, 2.0);
    track (t, std::vector<float> (12000, 0.0f), { 256 });
    EXPECT_EQ (t.trackedPitch, held);

    // Same rate and block size keep the pitch; a new rate resets it.
    t.prepare (float (rate), 256, 1);
    EXPECT_EQ (t.trackedPitch, held);
    t.prepare (44100.0f, 256, 1);
    EXPECT_EQ (t.trackedPitch, 0.0f);
}
