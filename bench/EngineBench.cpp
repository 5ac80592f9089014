#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"
#include "tests/host/TestHost.h"
#include "tests/support/PreparedProcessor.h"

#include "bench/BenchSupport.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <vector>

// What real time costs the engine: 10 s of stereo pink noise at 48 kHz in
// 512-sample blocks, reported as "cpu_pct", the thread's CPU time over the
// audio time in percent of one core; each case runs 5 times and the median
// is the figure to read. The "hosted" cases load the built VST3
// through JUCE's VST3 hosting, so the format client and the block wrapper
// are included.

namespace
{
using brivane::bench::threadCpuSeconds;

constexpr double rate = 48000.0;
constexpr int seconds = 10;
constexpr int totalSamples = int (rate) * seconds;
constexpr int hostBlock = 512;

// Stereo pink noise (white noise through a -3 dB/octave filter bank), about
// -20 dBFS RMS, made once.
const std::vector<std::vector<float>>& pinkNoise()
{
    static const auto noise = [] {
        std::vector<std::vector<float>> x (2, std::vector<float> (size_t (totalSamples)));
        std::mt19937 rng (7);
        std::normal_distribution<float> white (0.0f, 1.0f);
        for (auto& ch : x)
        {
            float b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
            for (auto& s : ch)
            {
                const float w = white (rng);
                b0 = 0.99886f * b0 + w * 0.0555179f;
                b1 = 0.99332f * b1 + w * 0.0750759f;
                b2 = 0.96900f * b2 + w * 0.1538520f;
                b3 = 0.86650f * b3 + w * 0.3104856f;
                b4 = 0.55000f * b4 + w * 0.5329522f;
                b5 = -0.7616f * b5 - w * 0.0168980f;
                s = 0.03f * (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362f);
                b6 = w * 0.115926f;
            }
        }
        return x;
    }();
    return noise;
}

// The engine's settings for each case, as property values of "params".
using Settings = std::vector<std::pair<juce::Identifier, juce::var>>;

Settings fourBands (int phase)
{
    Settings s { { brivane::id::phasemode, phase } };
    for (int k = 0; k < 4; ++k)
        s.push_back ({ brivane::id::bandmode[k], 1 });
    return s;
}

Settings settingsFor (int which)
{
    switch (which)
    {
        case 1: return fourBands (phaseMinimal);
        case 2: return fourBands (phaseMatch);
        case 3:
        {
            auto s = fourBands (phaseMinimal);
            s.push_back ({ brivane::id::bandmode[0], 2 });
            return s;
        }
        case 4: return { { qrel::id::bypass, true } };
        default: return {};
    }
}

// Renders the noise in whole blocks through process (buffer), as a host with
// a fixed block size does: a shorter block would move the convolvers'
// partitions off the block grid and double their work in every later block.
// The first second runs untimed, so ramps, fades and impulse responses have
// settled; the state then is steady.
// A between-blocks call (the message thread's tick, with an editor open) runs
// after every block and is left out of the timing.
template <typename Process>
void renderTimed (benchmark::State& state, int block, Process&& process, const std::function<void()>& betweenBlocks = {})
{
    const auto& noise = pinkNoise();
    std::vector<std::vector<float>> work (2, std::vector<float> (size_t (totalSamples)));
    juce::MidiBuffer midi;
    double untimed = 0.0;

    auto runRange = [&] (int from, int to) {
        int pos = from;
        for (; pos + block <= to; pos += block)
        {
            float* ptrs[2] = { work[0].data() + pos, work[1].data() + pos };
            juce::AudioBuffer<float> buffer (ptrs, 2, block);
            process (buffer, midi);
            if (betweenBlocks)
            {
                const double start = threadCpuSeconds();
                betweenBlocks();
                untimed += threadCpuSeconds() - start;
            }
        }
        return pos - from;
    };

    work = noise;
    runRange (0, int (rate));

    double cpu = 0.0, audio = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        work = noise;
        state.ResumeTiming();
        untimed = 0.0;
        const double start = threadCpuSeconds();
        const int rendered = runRange (0, totalSamples);
        cpu += threadCpuSeconds() - start - untimed;
        audio += double (rendered) / rate;
        benchmark::DoNotOptimize (work[0].data());
    }
    // Percent of one core: CPU seconds over audio seconds, times 100.
    state.counters["cpu_pct"] = audio > 0.0 ? 100.0 * cpu / audio : 0.0;
}

std::unique_ptr<BrivaneAudioProcessor> makeProcessor (int block)
{
    auto p = std::make_unique<BrivaneAudioProcessor>();
    brivane::test::prepareProcessor (*p, rate, block);
    return p;
}

// Cases 1-5, the processor driven directly.
void engineDirect (benchmark::State& state)
{
    auto p = makeProcessor (hostBlock);
    for (const auto& [property, value] : settingsFor (int (state.range (0))))
        p->params.setProperty (property, value, nullptr);
    renderTimed (state, hostBlock, [&] (auto& buffer, auto& midi) { p->processBlock (buffer, midi); });
}

// Cases 1-5 driven directly with an editor open: the six display analysers
// take their frames. The processor's tick (30 a second, on the message
// thread) builds the published curves between blocks; it is timed apart, as
// "tick_cpu_pct", the message thread's share of one core.
void engineDirectEditorOpen (benchmark::State& state)
{
    auto p = makeProcessor (hostBlock);
    p->params.setProperty (qrel::id::editorsopen, 1, nullptr);
    for (const auto& [property, value] : settingsFor (int (state.range (0))))
        p->params.setProperty (property, value, nullptr);

    const int blocksPerTick = std::max (1, int (rate / 30.0) / hostBlock);
    int blocks = 0;
    double tickCpu = 0.0;
    renderTimed (state, hostBlock, [&] (auto& buffer, auto& midi) { p->processBlock (buffer, midi); },
                 [&] {
                     if (++blocks % blocksPerTick != 0)
                         return;
                     const double start = threadCpuSeconds();
                     p->timerTick();
                     tickCpu += threadCpuSeconds() - start;
                 });
    const double audio = double (blocks) * hostBlock / rate;
    state.counters["tick_cpu_pct"] = audio > 0.0 ? 100.0 * tickCpu / audio : 0.0;
}

//==============================================================================
// Cases 1-5 through the VST3 host.
void engineHosted (benchmark::State& state)
{
    juce::String error;
    auto plugin = brivane::test::loadBrivane (rate, hostBlock, &error);
    if (plugin == nullptr)
    {
        state.SkipWithError (error.toRawUTF8());
        return;
    }
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    plugin->setBusesLayout (layout);

    const int which = int (state.range (0));
    auto settings = settingsFor (which);
    Settings chunkSettings;
    for (const auto& s : settings)
        if (s.first != qrel::id::bypass)
            chunkSettings.push_back (s);
    if (! chunkSettings.empty() && ! brivane::test::restoreHostedState (*plugin, chunkSettings))
    {
        state.SkipWithError ("could not restore the state chunk");
        return;
    }
    plugin->prepareToPlay (rate, hostBlock);
    if (which == 4)
    {
        auto* bypass = plugin->getBypassParameter();
        if (bypass == nullptr)
        {
            state.SkipWithError ("no bypass parameter");
            return;
        }
        bypass->setValueNotifyingHost (1.0f);
    }
    renderTimed (state, hostBlock, [&] (auto& buffer, auto& midi) { plugin->processBlock (buffer, midi); });
    plugin->releaseResources();
}

// Case 6: 64-sample host blocks with an editor open, so the six analysers
// publish; the message thread's tick (about 30 per second) runs between
// blocks, untimed. Reports the worst block's CPU time in percent of the
// block's duration ("worst_block_pct"). The second argument is the block
// size the host prepares with: a host may announce 512 and send 64.
void engineWorstBlock (benchmark::State& state)
{
    constexpr int block = 64;
    auto p = makeProcessor (int (state.range (1)));
    p->params.setProperty (qrel::id::editorsopen, 1, nullptr);
    for (const auto& [property, value] : settingsFor (int (state.range (0))))
        p->params.setProperty (property, value, nullptr);

    const auto& noise = pinkNoise();
    std::vector<std::vector<float>> work (2, std::vector<float> (size_t (totalSamples)));
    juce::MidiBuffer midi;
    const int blocksPerTick = int (rate / 30.0) / block;
    double worst = 0.0;
    std::vector<double> times;
    times.reserve (size_t (totalSamples / block));

    auto runRange = [&] (int from, int to, bool timed) {
        for (int pos = from, b = 0; pos + block <= to; pos += block, ++b)
        {
            float* ptrs[2] = { work[0].data() + pos, work[1].data() + pos };
            juce::AudioBuffer<float> buffer (ptrs, 2, block);
            const double start = threadCpuSeconds();
            p->processBlock (buffer, midi);
            const double used = threadCpuSeconds() - start;
            if (timed)
            {
                worst = std::max (worst, used);
                times.push_back (used);
            }
            if (b % blocksPerTick == blocksPerTick - 1)
                p->timerTick();
        }
    };

    work = noise;
    runRange (0, int (rate), false);
    for (auto _ : state)
    {
        work = noise;
        times.clear();
        runRange (0, totalSamples, true);
        benchmark::DoNotOptimize (work[0].data());
    }
    state.counters["worst_block_pct"] = 100.0 * worst / (block / rate);
    // On a shared machine the single worst block is often a stall from
    // outside; the block below which 99.9 % lie shows the engine's own peaks.
    if (! times.empty())
    {
        auto at = times.begin() + std::ptrdiff_t (double (times.size() - 1) * 0.999);
        std::nth_element (times.begin(), at, times.end());
        state.counters["p999_block_pct"] = 100.0 * *at / (block / rate);
    }
}

const char* const caseNames[] = { "default", "four_minimal", "four_match", "track_plus_three_minimal", "bypassed" };

void registerAll()
{
    for (int which = 0; which < 5; ++which)
    {
        benchmark::RegisterBenchmark ((std::string ("engine/direct/") + caseNames[which]).c_str(), engineDirect)
            ->Arg (which)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark ((std::string ("engine/hosted/") + caseNames[which]).c_str(), engineHosted)
            ->Arg (which)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
    }
    for (int which = 0; which < 4; ++which)
        benchmark::RegisterBenchmark ((std::string ("engine/direct_editor_open/") + caseNames[which]).c_str(), engineDirectEditorOpen)
            ->Arg (which)->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
    for (int which : { 0, 2 })
        benchmark::RegisterBenchmark ((std::string ("engine/worst_block_64/") + caseNames[which]).c_str(), engineWorstBlock)
            ->Args ({ which, 64 })->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("engine/worst_block_64_prepared_512/four_match", engineWorstBlock)
        ->Args ({ 2, 512 })->Iterations (1)->Repetitions (5)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
}
} // namespace

int main (int argc, char** argv)
{
    // The processor and the VST3 host need a message manager; this thread is
    // the message thread.
    const juce::ScopedJuceInitialiser_GUI juce;
    registerAll();
    return brivane::bench::runBenchmarks (argc, argv);
}
