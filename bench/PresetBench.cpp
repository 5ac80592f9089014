#include "editor/LabelLeftEllipses.h"
#include "editor/LookNFeel.h"
#include "editor/PresetGUIManager.h"
#include "editor/PresetTree.h"
#include "framework/Identifiers.h"

#include "bench/BenchSupport.h"
#include "tests/support/TempFolder.h"

#include <string>

// The preset bar's costs on the message thread:
// - presetName/paint: one paint of the preset name label (the bar's size,
//   font and border at 100 %) holding a name of the given length in
//   characters, as a restored state may carry one of any length;
// - presetMenu/build and presetStep/all: building the preset menu, and one
//   step to the next preset through the whole tree, over 10,000 presets in
//   ten folders, without and with symbolic links that loop back into the
//   tree (six at the top and one in each folder).

namespace
{
using brivane::bench::threadCpuSeconds;

void presetNamePaint (benchmark::State& state)
{
    const auto length = (int) state.range (0);
    const juce::String unit ("Drums\\Acoustic kits\\A long name ");
    const auto name = juce::String::repeatedString (unit, length / unit.length() + 1).substring (0, length);

    qrel::LabelLeftEllipses label;
    label.setFont (regularFont15());
    label.setBorderSize ({ 1, 2, 1, 2 });
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, juce::Colours::black);
    label.setBounds (0, 0, 230, 18);
    label.setText (name, juce::dontSendNotification);

    juce::Image image (juce::Image::ARGB, 230, 18, true, juce::SoftwareImageType());
    double cpu = 0.0;
    for (auto _ : state)
    {
        const double start = threadCpuSeconds();
        juce::Graphics g (image);
        label.paintEntireComponent (g, false);
        cpu += threadCpuSeconds() - start;
        benchmark::DoNotOptimize (image.getPixelAt (200, 9));
    }
    state.counters["paint_ms"] = 1000.0 * cpu / (double) state.iterations();
}

struct PresetFolder
{
    juce::File root = brivane::test::makeTempFolder ("brivane-bench-presets-");

    explicit PresetFolder (bool loops)
    {
        for (int f = 0; f < 10; ++f)
        {
            const auto folder = root.getChildFile ("Folder " + juce::String (f));
            folder.createDirectory();
            for (int i = 0; i < 1000; ++i)
                folder.getChildFile ("Preset " + juce::String (i) + ".brvnpreset").create();
            if (loops)
                root.createSymbolicLink (folder.getChildFile ("Back"), true);
        }
        if (loops)
            for (int i = 1; i <= 6; ++i)
                root.createSymbolicLink (root.getChildFile ("Loop " + juce::String (i)), true);
    }
    ~PresetFolder() { root.deleteRecursively(); }
};

void presetMenuBuild (benchmark::State& state)
{
    const PresetFolder presets (state.range (0) != 0);
    qrel::PresetGUIManager manager (juce::ValueTree (qrel::id::plugindata), {}, "brvnpreset", qrel::PresetGUIManager::full,
                                    presets.root, qrel::id::loadprogram, qrel::id::exportprogram);
    for (auto _ : state)
    {
        auto menu = manager.buildPresetMenu ({});
        benchmark::DoNotOptimize (menu.getNumItems());
    }
    state.counters["presets"] = (double) manager.menuItemFiles.size();
}

void presetStepAll (benchmark::State& state)
{
    const PresetFolder presets (state.range (0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize (qrel::neighbourPreset (presets.root, "Folder 4\\Preset 500", true, true));
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    benchmark::RegisterBenchmark ("presetName/paint", presetNamePaint)
        ->Arg (40)->Arg (65536)->Arg (262144)->Arg (1 << 20)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("presetMenu/build", presetMenuBuild)
        ->ArgName ("loops")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("presetStep/all", presetStepAll)
        ->ArgName ("loops")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
    return brivane::bench::runBenchmarks (argc, argv);
}
