#include "editor/ScalablePluginEditor.h"
#include "engine/BrivaneAudioProcessor.h"
#include "engine/BrivaneParameters.h"
#include "gui/BrivaneGUI.h"
#include "gui/CurveIntake.h"
#include "gui/SpectrumDisplay.h"
#include "tests/support/PreparedProcessor.h"

#include "bench/BenchSupport.h"

#include <cmath>
#include <memory>
#include <random>
#include <vector>

// What one frame of the spectrum display costs the message thread: the
// display with six live curves and four bands painted headless into an image
// at a window scale, as "frame_ms" (thread CPU time per frame) and
// "core_pct_at_30fps" (that time 30 times a second, in percent of one core).
// The curves come from the real processor: 2 s of noise with a 110 Hz tone,
// published by its tick; two published blocks take turns so that every frame
// takes in new curves as it does live.

namespace
{
using brivane::bench::threadCpuSeconds;

constexpr double rate = 48000.0;
constexpr int block = 512;

struct LiveDisplay
{
    std::unique_ptr<BrivaneAudioProcessor> processor = std::make_unique<BrivaneAudioProcessor>();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    qrel::SpectrumDisplay* display = nullptr;
    std::vector<juce::MemoryBlock> blocks;

    LiveDisplay()
    {
        brivane::test::prepareProcessor (*processor, rate, block);

        auto& params = processor->params;
        const double freqs[] = { 67.08, 700.0, 2500.0, 8000.0 };
        const double widths[] = { 4.32, 1.5, 1.0, 2.0 };
        for (int b = 0; b < 4; ++b)
            qrel::BandSettings { bandOn, freqs[b], widths[b], b % 2 == 0 ? 3.0 : -4.0 }.writeToTree (params, b, nullptr);

        editor.reset (processor->createEditor());
        auto* scalable = dynamic_cast<qrel::ScalablePluginEditor*> (editor.get());
        auto* gui = scalable != nullptr ? dynamic_cast<BrivaneGUI*> (scalable->getInnerEditor()) : nullptr;
        if (gui == nullptr)
            return;
        display = gui->spectrumDisplay.get();

        // Every tick's block is kept; the last two full sets take turns.
        auto curves = processor->pluginData.getChildWithName (qrel::id::vd).getChildWithName (brivane::id::acurvesetdata);
        std::mt19937 rng (3);
        std::normal_distribution<float> noise (0.0f, 0.05f);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        long n = 0;
        const int blocksPerTick = int (rate / 30.0 / block);
        for (int b = 0; b < int (2.0 * rate / block); ++b)
        {
            for (int i = 0; i < block; ++i, ++n)
            {
                const float s = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * double (n) / rate) + noise (rng);
                buffer.setSample (0, i, s);
                buffer.setSample (1, i, s);
            }
            processor->processBlock (buffer, midi);
            if (b % blocksPerTick == blocksPerTick - 1)
            {
                processor->timerTick();
                if (const auto* published = curves.getProperty (qrel::id::vd).getBinaryData())
                    if (published->getSize() == AnalyserCurveBlock::bytesFor (6))
                        blocks.push_back (*published);
            }
        }
        if (blocks.size() > 2)
            blocks.erase (blocks.begin(), blocks.end() - 2);
    }
};

void displayFrame (benchmark::State& state)
{
    LiveDisplay live;
    if (live.display == nullptr || live.blocks.size() < 2)
    {
        state.SkipWithError ("no display or no published curves");
        return;
    }
    auto& d = *live.display;
    const float scale = float (state.range (0)) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) d.getWidth() * scale),
                       juce::roundToInt ((float) d.getHeight() * scale), true);

    size_t turn = 0;
    double cpu = 0.0;
    int64_t frames = 0;
    for (auto _ : state)
    {
        const double start = threadCpuSeconds();
        const auto& next = live.blocks[turn++ % 2];
        qrel::takeCurveBlock (next.getData(), next.getSize(), d.incomingCurves, d.displayCurves, d.curveLock);
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        d.paintEntireComponent (g, false);
        cpu += threadCpuSeconds() - start;
        ++frames;
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
    const double frameMs = frames > 0 ? 1000.0 * cpu / double (frames) : 0.0;
    state.counters["frame_ms"] = frameMs;
    state.counters["core_pct_at_30fps"] = frameMs * 30.0 / 10.0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    for (int percent : { 125, 200 })
        benchmark::RegisterBenchmark (("display/frame/" + std::to_string (percent) + "pct").c_str(), displayFrame)
            ->Arg (percent)->MinTime (2.0)->Repetitions (3)->ReportAggregatesOnly (true)->Unit (benchmark::kMillisecond);
    return brivane::bench::runBenchmarks (argc, argv);
}
