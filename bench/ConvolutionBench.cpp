#include "dsp/FastConvFade.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Zero-latency convolution cost per sample for the engine's block of 512 and
// impulses of 1k to 16k taps; the second argument keeps a cross-fade running,
// which computes both kernels.
static void convolution (benchmark::State& state)
{
    const int taps = int (state.range (0));
    const bool fading = state.range (1) != 0;
    const int block = int (state.range (2));

    std::vector<float> h (static_cast<std::size_t> (taps)), h2 (static_cast<std::size_t> (taps));
    for (int i = 0; i < taps; ++i)
    {
        h[std::size_t (i)] = std::exp (-4.0f * float (i) / float (taps)) * std::sin (0.1f * float (i));
        h2[std::size_t (i)] = -h[std::size_t (i)];
    }

    qrel::FastConvFade conv;
    conv.prepare (block, { h.data(), taps });
    conv.setFadeTime (1.0e6f); // a fade that never ends
    conv.reset (48000.0);

    std::vector<float> x (static_cast<std::size_t> (block));
    for (int i = 0; i < block; ++i)
        x[std::size_t (i)] = std::sin (0.01f * float (i));

    if (fading)
    {
        conv.setImpulseResponse ({ h2.data(), taps });
        conv.processZeroLatency ({ x.data(), block }, { x.data(), block });
    }

    for (auto _ : state)
    {
        conv.processZeroLatency ({ x.data(), block }, { x.data(), block });
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] = benchmark::Counter (double (state.iterations()) * block,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (convolution)
    ->ArgNames ({ "taps", "fading", "block" })
    ->ArgsProduct ({ { 1024, 2048, 4096, 8192, 16384 }, { 0, 1 }, { 512 } })
    ->Args ({ 4096, 0, 64 })
    ->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
