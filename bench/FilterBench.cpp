#include "dsp/BandFilter.h"
#include "dsp/HalfbandOversampler.h"
#include "dsp/HilbertTransformer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Audio-thread costs of the band path's filters, in time per sample (the counter
// "per_sample" reads in nanoseconds as "n").

namespace
{
constexpr int block = 512;

std::vector<float> testBlock (int n)
{
    std::vector<float> x ((size_t) n);
    for (int i = 0; i < n; ++i)
        x[(size_t) i] = 0.5f * std::sin (0.05f * (float) i) + 0.1f * std::sin (1.3f * (float) i);
    return x;
}

void perSample (benchmark::State& state, int samplesPerIteration)
{
    state.counters["per_sample"] = benchmark::Counter ((double) state.iterations() * samplesPerIteration,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

// Host-rate samples raised to four times the rate.
static void oversamplerUp (benchmark::State& state)
{
    HalfbandOversamplerPtr os (HalfbandOversampler::create());
    const auto in = testBlock (block);
    std::vector<float> out (4 * block);
    for (auto _ : state)
    {
        os->upsample4x (in.data(), out.data(), block);
        benchmark::DoNotOptimize (out.data());
    }
    perSample (state, block);
}
BENCHMARK (oversamplerUp);

// Host-rate samples brought down from four times the rate.
static void oversamplerDown (benchmark::State& state)
{
    HalfbandOversamplerPtr os (HalfbandOversampler::create());
    const auto in = testBlock (4 * block);
    std::vector<float> out (block);
    for (auto _ : state)
    {
        os->downsample4x (in.data(), out.data(), block);
        benchmark::DoNotOptimize (out.data());
    }
    perSample (state, block);
}
BENCHMARK (oversamplerDown);

// Both channels raised in one pass; per sample of one channel.
static void oversamplerUpStereo (benchmark::State& state)
{
    HalfbandOversamplerPtr left (HalfbandOversampler::create()), right (HalfbandOversampler::create());
    const auto in = testBlock (block);
    std::vector<float> out0 (4 * block), out1 (4 * block);
    for (auto _ : state)
    {
        HalfbandOversampler::upsample4x (*left, *right, in.data(), in.data(), out0.data(), out1.data(), block);
        benchmark::DoNotOptimize (out0.data());
        benchmark::DoNotOptimize (out1.data());
    }
    perSample (state, 2 * block);
}
BENCHMARK (oversamplerUpStereo);

// The four harmonic sums of a channel brought down in one pass; per sample of one sum.
static void oversamplerDownFour (benchmark::State& state)
{
    HalfbandOversamplerPtr os[4];
    HalfbandOversampler* objects[4];
    for (int k = 0; k < 4; ++k)
        objects[k] = (os[k] = HalfbandOversamplerPtr (HalfbandOversampler::create())).get();
    const auto in = testBlock (4 * block);
    std::vector<float> out (4 * block);
    const float* ins[4] = { in.data(), in.data(), in.data(), in.data() };
    float* outs[4] = { out.data(), out.data() + block, out.data() + 2 * block, out.data() + 3 * block };
    for (auto _ : state)
    {
        HalfbandOversampler::downsample4x (objects, ins, outs, 4, block);
        benchmark::DoNotOptimize (out.data());
    }
    perSample (state, 4 * block);
}
BENCHMARK (oversamplerDownFour);

// Analytic pair at four times the rate, with the engine's band at 44.1, 96 and 192 kHz
// (12, 14 and 16 coefficients); per four-times-rate sample.
static void hilbertAnalytic (benchmark::State& state)
{
    const double rate = 4.0 * (double) state.range (0);
    HilbertTransformerPtr h (HilbertTransformer::create());
    h->setBand ((float) (20.0 / rate), 0.125f);
    h->reset();
    auto in = testBlock (4 * block);
    std::vector<float> re (in.size()), im (in.size()), magnitude (in.size());
    for (auto _ : state)
    {
        h->processAnalytic ({ in.data(), (int32_t) in.size() }, magnitude.data(), { re.data(), im.data() });
        benchmark::DoNotOptimize (magnitude.data());
    }
    perSample (state, 4 * block);
}
BENCHMARK (hilbertAnalytic)->Arg (44100)->Arg (96000)->Arg (192000);

// Both channels of a stereo band in one pass; per four-times-rate sample of one channel.
static void hilbertAnalyticPair (benchmark::State& state)
{
    const double rate = 4.0 * (double) state.range (0);
    HilbertTransformerPtr left (HilbertTransformer::create()), right (HilbertTransformer::create());
    for (auto* h : { left.get(), right.get() })
    {
        h->setBand ((float) (20.0 / rate), 0.125f);
        h->reset();
    }
    auto in = testBlock (4 * block);
    std::vector<float> out (6 * in.size());
    const auto n = (int32_t) in.size();
    float* o = out.data();
    for (auto _ : state)
    {
        HilbertTransformer::processAnalyticPair (*left, *right, { in.data(), n }, o, { o + n, o + 2 * n },
                                                 { in.data(), n }, o + 3 * n, { o + 4 * n, o + 5 * n });
        benchmark::DoNotOptimize (o);
    }
    perSample (state, 2 * n);
}
BENCHMARK (hilbertAnalyticPair)->Arg (44100)->Arg (96000)->Arg (192000);

// A minimal-phase band-pass (eight stages), one or two channels, steady or ramping its
// coefficients the whole time; per sample of one channel pass.
static void biquadCascade (benchmark::State& state)
{
    const int channels = (int) state.range (0);
    const bool ramping = state.range (1) != 0;
    BandFilter f;
    f.frequency = 1000.0f;
    f.width = 1.0f;
    f.gain = 3.0f;
    f.design();
    f.cascade.reset (2);
    auto left = testBlock (block), right = testBlock (block);
    float* ch[] = { left.data(), right.data() };
    for (int s = 0; s < f.cascade.stageCount; ++s)
        f.cascade.stages[s].increment = { 0.0, 0.0, 0.0, 0.0, 0.0 }; // a ramp that stays in place
    for (auto _ : state)
    {
        if (ramping)
            f.cascade.rampRemaining = block;
        f.cascade.process (ch, block, channels);
        benchmark::DoNotOptimize (left.data());
        benchmark::DoNotOptimize (right.data());
    }
    perSample (state, block);
}
BENCHMARK (biquadCascade)->Args ({ 1, 0 })->Args ({ 2, 0 })->Args ({ 1, 1 })->Args ({ 2, 1 });

BENCHMARK_MAIN();
