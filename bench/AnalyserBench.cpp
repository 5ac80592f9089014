#include "dsp/SpectrumAnalyzer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// Audio-thread cost of the display analyser (4096-point frames, 30 frames
// per second), in nanoseconds per sample; the smoothing, when on, is the
// reader's work and so not counted here.
static void analyserPush (benchmark::State& state)
{
    const double rate = double (state.range (0));
    const bool smoothing = state.range (1) != 0;
    SpectrumAnalyzer a;
    a.setFftSize (4096);
    a.setSampleRate (rate, 30.0);
    a.decayDbPerSecond = 60.0f;
    a.smoothingWidth = smoothing ? 0.166666f : 0.0f;

    constexpr int block = 512;
    std::vector<float> x (block);
    for (int i = 0; i < block; ++i)
        x[std::size_t (i)] = 0.5f * std::sin (0.05f * float (i));
    float* ch[1] = { x.data() };
    double t = 0.0;

    for (auto _ : state)
    {
        a.pushSamples (ChannelBlockView (ch, 1, block), t);
        t += block / rate;
        benchmark::DoNotOptimize (a.display.data);
    }
    state.counters["ns_per_sample"] = benchmark::Counter (double (state.iterations()) * block,
                                                          benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK (analyserPush)->Args ({ 48000, 0 })->Args ({ 48000, 1 })->Args ({ 192000, 1 })->Unit (benchmark::kMicrosecond);

// Message-thread cost of one 640-point display curve from a 4096-point
// spectrum, with the engine's smoothing when the argument is 1.
static void analyserCurve (benchmark::State& state)
{
    SpectrumAnalyzer a;
    a.setFftSize (4096);
    a.setSampleRate (48000.0, 30.0);
    a.smoothingWidth = state.range (0) != 0 ? 0.166666f : 0.0f;
    for (int k = 0; k < a.display.size; ++k)
        a.display[k] = 1.0e-3f * (1.0f + float (k % 7));
    std::vector<float> curve (640);

    for (auto _ : state)
    {
        a.readDisplayCurve ({ curve.data(), 640 });
        benchmark::DoNotOptimize (curve.data());
    }
}
BENCHMARK (analyserCurve)->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();
