#include "EngineFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <random>

// Counts heap allocations made on a thread while it is marked as the audio
// thread.
namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationsWhileCounting { 0 };

struct AudioThreadScope
{
    AudioThreadScope() { countingAllocations = true; }
    ~AudioThreadScope() { countingAllocations = false; }
};
} // namespace

// Kept out of line: inlined into the callers, GCC pairs the new with the
// free inside the replaced delete and reports a mismatch that is not there.
[[gnu::noinline]] void* operator new (std::size_t size)
{
    if (countingAllocations)
        allocationsWhileCounting.fetch_add (1);
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete (void* p) noexcept { std::free (p); }
[[gnu::noinline]] void* operator new[] (std::size_t size) { return operator new (size); }
[[gnu::noinline]] void operator delete[] (void* p) noexcept { std::free (p); }
// The sized forms GCC calls; clang without -fsized-deallocation declares none.
#if defined(__clang__)
    #pragma clang diagnostic push
    #pragma clang diagnostic ignored "-Wmissing-prototypes"
#endif
[[gnu::noinline]] void operator delete (void* p, std::size_t) noexcept { std::free (p); }
[[gnu::noinline]] void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
#if defined(__clang__)
    #pragma clang diagnostic pop
#endif

using namespace brivane::test;
namespace bid = brivane::id;

namespace
{
struct Stats
{
    bool finite = true;
    double peak = 0.0;
    double largestStep = 0.0;
};

Stats statsOf (const Channels& out)
{
    Stats s;
    for (const auto& ch : out)
        for (size_t k = 0; k < ch.size(); ++k)
        {
            if (! std::isfinite (ch[k]))
                s.finite = false;
            s.peak = std::max (s.peak, double (std::abs (ch[k])));
            if (k > 0)
                s.largestStep = std::max (s.largestStep, double (std::abs (ch[k] - ch[k - 1])));
        }
    return s;
}
} // namespace

TEST (BrivaneEngine, SwitchingModesBandsAndBypassUnderSignalAllocatesNothingAndStaysSmooth)
{
    // Every property write happens between blocks, as host automation lands;
    // processing itself is counted for allocations. At 8 kHz a track band
    // needs a dry delay longer than 0.1 s; at 192 kHz the longest frames.
  for (const double rate : { 44100.0, 8000.0, 192000.0 })
  {
    Engine e (rate, 256);
    e.set (bid::bandmode[1], 1);
    e.set (bid::bandfreq[1], 1200.0);

    struct Edit { int block; std::function<void (Engine&)> apply; };
    const std::vector<Edit> edits = {
        { 20, [] (Engine& x) { x.set (bid::phasemode, 1); } },
        { 40, [] (Engine& x) { x.set (bid::bandmode[2], 1); x.set (bid::bandfreq[2], 3000.0); } },
        { 60, [] (Engine& x) { x.set (bid::bandmode[1], 2); } },           // track
        { 80, [] (Engine& x) { x.set (bid::bandmode[3], 2); } },           // a second track band
        { 100, [] (Engine& x) { x.set (bid::phasemode, 0); } },
        { 120, [] (Engine& x) { x.set (bid::bandfreq[0], 150.0); x.set (bid::bandbw[0], 1.0); } },
        { 140, [] (Engine& x) { x.set (bid::stereospread, 1.0); x.set (bid::dynamics, 1.0); x.set (qrel::id::drive, 12.0); } },
        { 160, [] (Engine& x) { x.set (qrel::id::bypass, true); } },
        { 200, [] (Engine& x) { x.set (qrel::id::bypass, false); } },
        { 240, [] (Engine& x) { x.set (bid::bandmode[1], 0); x.set (bid::bandmode[3], 0); } },
        { 260, [] (Engine& x) { x.set (bid::phasemode, 1); x.set (bid::bandmode[0], 0); } },
    };

    const int blocks = 300, n = 256;
    const auto x = sineHz (size_t (blocks * n), rate, 220.0, 0.3);
    Channels out (2, std::vector<float> (x.size()));
    out[0] = x;
    out[1] = x;
    juce::MidiBuffer midi;
    size_t nextEdit = 0;
    int allocations = 0;
    std::vector<int> latencyAt;
    for (int b = 0; b < blocks; ++b)
    {
        while (nextEdit < edits.size() && edits[nextEdit].block == b)
            edits[nextEdit++].apply (e);
        float* ptrs[2] = { out[0].data() + b * n, out[1].data() + b * n };
        juce::AudioBuffer<float> buffer (ptrs, 2, n);
        allocationsWhileCounting = 0;
        {
            AudioThreadScope audio;
            e.processor->processBlock (buffer, midi);
        }
        allocations += allocationsWhileCounting.load();
        latencyAt.push_back (e.processor->getEngineLatency());
    }

    EXPECT_EQ (allocations, 0) << rate;
    const auto s = statsOf (out);
    EXPECT_TRUE (s.finite) << rate;
    EXPECT_LT (s.peak, 2.0) << rate;
    if (rate != 44100.0)
        continue;

    // A latency change restarts the dry delay (silence for the new latency,
    // a step by design) and realigns the bands; everywhere else every change
    // ramps. A 220 Hz sine of 0.3 moves at most 0.0094 per sample, and the
    // added harmonics (up to 1.1 kHz at these levels) stay well inside 0.05.
    for (int b = 1; b < blocks; ++b)
    {
        bool nearLatencyChange = false;
        for (int back = 0; back <= 20 && b - back >= 1; ++back)
            nearLatencyChange = nearLatencyChange || latencyAt[size_t (b - back)] != latencyAt[size_t (b - back - 1)];
        if (nearLatencyChange)
            continue;
        for (int k = b * n; k < (b + 1) * n; ++k)
            for (int c = 0; c < 2; ++c)
                ASSERT_LT (std::abs (out[size_t (c)][size_t (k)] - out[size_t (c)][size_t (k - 1)]), 0.05)
                    << "block " << b << " sample " << k - b * n;
    }
  }
}

namespace
{
// Counts what the engine itself puts out, before the block wrapper replaces
// non-finite samples and clamps the rest.
struct CheckedProcessor : BrivaneAudioProcessor
{
    using BrivaneAudioProcessor::process;

    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        BrivaneAudioProcessor::process (buffer, midi);
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int k = 0; k < buffer.getNumSamples(); ++k)
            {
                const float v = buffer.getSample (c, k);
                if (! std::isfinite (v))
                    ++nonFinite;
                else
                    peak = std::max (peak, double (std::abs (v)));
            }
        samplesSeen += buffer.getNumSamples();
    }

    int64_t nonFinite = 0;
    int64_t samplesSeen = 0;
    double peak = 0.0;
};
} // namespace

TEST (BrivaneEngine, AnySampleRateAndBlockSizeRunsWithoutFault)
{
    // Rates below 1 Hz are taken as 1 Hz; a prepared size of 0 is a host's
    // mistake that must not stall the audio thread.
    std::mt19937 rng (11);
    for (double rate : { 0.25, 1.0, 29.0, 8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 })
    {
        for (int prepared : { 0, 1, 64, 4096 })
        {
            auto made = std::make_unique<CheckedProcessor>();
            auto* checked = made.get();
            Engine e (rate, prepared, 2, 2, std::move (made));
            e.set (bid::bandmode[1], 2);
            e.set (bid::bandmode[2], 1);
            e.set (bid::bandfreq[2], 5000.0);
            e.set (bid::phasemode, prepared == 64 ? 1 : 0);
            const size_t total = std::max<size_t> (8192, size_t (rate * 0.15));
            auto x = sineHz (total, std::max (rate, 1000.0), 440.0, 0.5);
            x[total / 2] = 1000.0f; // a huge sample
            std::uniform_int_distribution<int> sizes (0, 4096);
            const auto out = e.run ({ x, x }, [&] (int) { return sizes (rng); });
            EXPECT_TRUE (statsOf (out).finite) << rate << " " << prepared;
            EXPECT_GT (checked->samplesSeen, 0) << rate << " " << prepared;
            EXPECT_EQ (checked->nonFinite, 0) << rate << " " << prepared;
            // 1000 in gives at most a few times that out (drive and harmonics), far from overflow.
            EXPECT_LT (checked->peak, 1.0e5) << rate << " " << prepared;
        }
    }
}

TEST (BrivaneEngine, ChannelCountChangeAtTheSameRateRepreparesTheConvolvers)
{
    // Mono first, then stereo at the same rate and block size: the right
    // channel's "match" path must be prepared, not silent.
    Engine e (48000.0, 512, 1, 1);
    e.set (bid::phasemode, 1);
    e.set (bid::level_h[0], -80.0);
    const auto x = sineHz (24000, 48000.0, 100.0, 0.25);
    e.run ({ x });

    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (e.processor->setBusesLayout (stereo));
    e.processor->prepareToPlay (48000.0, 512);
    const auto out = e.run ({ x, x });
    const double left = amplitudeAt (out[0], 14400, 9600, 200.0, 48000.0);
    const double right = amplitudeAt (out[1], 14400, 9600, 200.0, 48000.0);
    EXPECT_GT (left, 0.01);
    EXPECT_NEAR (right, left, 1e-4 + 1e-3 * left);
}

TEST (BrivaneEngine, NonsenseSampleRatesRunAsTheNearestSaneRate)
{
    // NaN, infinite, huge, zero and negative rates: the engine runs at a
    // bounded rate (44.1 kHz for NaN) and sounds exactly as it does there.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case { double rate, runsAs; };
    for (const auto& c : { Case { nan, 44100.0 }, Case { inf, 768000.0 }, Case { 1e12, 768000.0 },
                           Case { 1e9, 768000.0 }, Case { 768001.0, 768000.0 }, Case { 0.0, 1.0 },
                           Case { -48000.0, 1.0 }, Case { -inf, 1.0 } })
    {
        const auto run = [] (double rate) {
            Engine e (rate, 512);
            e.set (bid::bandmode[0], 2);
            e.set (bid::bandmode[1], 1);
            e.set (bid::phasemode, 1);
            const auto x = sineHz (6000, 44100.0, 440.0, 0.5);
            auto out = e.run ({ x, x });
            return std::make_pair (out, e.processor->getEngineLatency());
        };
        const auto [out, latency] = run (c.rate);
        const auto [expected, expectedLatency] = run (c.runsAs);
        EXPECT_TRUE (statsOf (out).finite) << c.rate;
        EXPECT_EQ (out, expected) << c.rate;
        EXPECT_EQ (latency, expectedLatency) << c.rate;
    }
}
