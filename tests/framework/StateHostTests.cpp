#include "../host/TestHost.h"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace brivane::test;

namespace
{
// Renders a few blocks of a two-tone signal and returns the left output.
std::vector<float> render (juce::AudioPluginInstance& plugin)
{
    plugin.prepareToPlay (48000.0, 512);
    std::vector<float> out;
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        for (int k = 0; k < 512; ++k)
        {
            const double t = (block * 512 + k) / 48000.0;
            const auto x = float (0.3 * std::sin (2 * juce::MathConstants<double>::pi * 110.0 * t)
                                  + 0.2 * std::sin (2 * juce::MathConstants<double>::pi * 1250.0 * t));
            buffer.setSample (0, k, x);
            buffer.setSample (1, k, x);
        }
        plugin.processBlock (buffer, midi);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    plugin.releaseResources();
    return out;
}
} // namespace

// The host's view: the state of one instance, restored in a fresh one, gives the
// same parameters and the same audio.
TEST (StateHost, RestoredInstanceSoundsTheSame)
{
    auto a = loadBrivane();
    auto b = loadBrivane();
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    auto& pa = a->getParameters();
    for (int slot : { 2, 12, 13, 17 })
        pa[slot]->setValueNotifyingHost (0.8f);
    pumpMessages (200);

    juce::MemoryBlock chunk;
    a->getStateInformation (chunk);
    b->setStateInformation (chunk.getData(), (int) chunk.getSize());
    pumpMessages (200);

    const auto& pb = b->getParameters();
    for (int slot = 0; slot < pa.size(); ++slot)
        EXPECT_FLOAT_EQ (pb[slot]->getValue(), pa[slot]->getValue()) << slot;

    const auto outA = render (*a);
    const auto outB = render (*b);
    ASSERT_EQ (outA.size(), outB.size());
    double peak = 0;
    for (size_t k = 0; k < outA.size(); ++k)
    {
        ASSERT_EQ (outA[k], outB[k]) << k;
        peak = std::max (peak, (double) std::abs (outA[k]));
    }
    EXPECT_GT (peak, 0.1);

    // Garbage handed over as state leaves the instance as it was, and working.
    const char garbage[] = "<?xml version=\"1.0\"?><plugindata magic=\"Brivane\"><params";
    b->setStateInformation (garbage, (int) sizeof (garbage) - 1);
    for (int slot = 0; slot < pa.size(); ++slot)
        EXPECT_FLOAT_EQ (pb[slot]->getValue(), pa[slot]->getValue()) << slot;
    EXPECT_EQ (render (*b), outB);
}

namespace
{
std::vector<float> hostValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue());
    return values;
}

// For every parameter the end of its range farther from its current value:
// every range represents 0 and 1 exactly, and each value moves by at least half.
std::vector<float> farValues (juce::AudioPluginInstance& plugin)
{
    std::vector<float> values;
    for (auto* p : plugin.getParameters())
        values.push_back (p->getValue() < 0.5f ? 1.0f : 0.0f);
    return values;
}

void setFromHost (juce::AudioPluginInstance& plugin, const std::vector<float>& values)
{
    const auto& params = plugin.getParameters();
    for (size_t i = 0; i < values.size(); ++i)
        params[(int) i]->setValue (values[i]);
}

// What a session reopened from this chunk holds: the chunk restored in a new instance.
std::vector<float> valuesRestoredFrom (const juce::MemoryBlock& chunk)
{
    auto fresh = loadBrivane();
    if (fresh == nullptr)
        return {};
    fresh->setStateInformation (chunk.getData(), (int) chunk.getSize());
    return hostValues (*fresh);
}

juce::MemoryBlock savedChunk (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock chunk;
    plugin.getStateInformation (chunk);
    return chunk;
}

void expectValues (const std::vector<float>& actual, const std::vector<float>& expected, const char* when)
{
    ASSERT_EQ (actual.size(), expected.size()) << when;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (actual[i], expected[i], 1.0e-6f) << "parameter " << i << ", " << when;
}

void processSilence (juce::AudioPluginInstance& plugin, int blocks)
{
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int b = 0; b < blocks; ++b)
    {
        buffer.clear();
        plugin.processBlock (buffer, midi);
    }
}
} // namespace

// A host that saves right after setting parameters (before the plug-in's timer
// has written them into its state tree) must find them in the chunk.
// A restore's result is its chunk's alone: after a chunk with unknown
// properties, a clean one saves back to the bytes it gives in a fresh instance.
TEST (StateHost, ARestoreLeavesNothingOfTheChunkBefore)
{
    const auto saved = [] (juce::AudioPluginInstance& plugin) {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        return block;
    };
    auto plugin = loadBrivane (48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    const auto clean = saved (*plugin);
    restoreHostedState (*plugin, { { "extra1", "x" }, { "extra2", 3.5 }, { "level_h2", -12.0 } });
    ASSERT_EQ (readHostedState (*plugin).getChildWithName ("params")["extra1"].toString(), "x");

    plugin->setStateInformation (clean.getData(), int (clean.getSize()));
    pumpMessages (50);
    auto fresh = loadBrivane (48000.0, 512);
    ASSERT_NE (fresh, nullptr);
    fresh->setStateInformation (clean.getData(), int (clean.getSize()));
    pumpMessages (50);
    EXPECT_EQ (saved (*plugin), saved (*fresh));
    EXPECT_EQ (saved (*plugin), clean);
}

TEST (StateHost, HostValuesAreSavedWithoutWaitingForTheTimer)
{
    auto plugin = loadBrivane();
    ASSERT_NE (plugin, nullptr);
    pumpMessages (100);

    const auto set = farValues (*plugin);
    setFromHost (*plugin, set);
    const auto chunk = savedChunk (*plugin);

    expectValues (valuesRestoredFrom (chunk), set, "restored in a new instance");
}

// The state restoration check of plug-in validators: get the state, set every
// parameter to another value, set the state back.
TEST (StateHost, RestoreWinsOverHostValuesSetBeforeIt)
{
    auto plugin = loadBrivane();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    pumpMessages (100);

    const auto saved = hostValues (*plugin);
    const auto chunk = savedChunk (*plugin);
    setFromHost (*plugin, farValues (*plugin));
    plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectValues (hostValues (*plugin), saved, "right after the restore");

    // Nothing the host set before may come back later, from the timer or from audio.
    pumpMessages (300);
    processSilence (*plugin, 8);
    pumpMessages (300);
    expectValues (hostValues (*plugin), saved, "after timer ticks and audio");
    expectValues (valuesRestoredFrom (savedChunk (*plugin)), saved, "saved again");
}

// As the VST3 validator checks it: bypass set by the host (as a VST3 host does,
// inside a process call) is saved, and a restore brings the host's bypass back.
TEST (StateHost, BypassSurvivesSaveAndRestoreBothWays)
{
    auto plugin = loadBrivane();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);

    for (const float savedBypass : { 1.0f, 0.0f })
    {
        // Set off the host's message thread, the value reaches the plug-in with the next block.
        std::thread automation ([&] { bypass->setValue (savedBypass); });
        automation.join();
        processSilence (*plugin, 1);
        const auto chunk = savedChunk (*plugin);

        bypass->setValue (1.0f - savedBypass);
        plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (bypass->getValue(), savedBypass);

        pumpMessages (200);
        processSilence (*plugin, 2);
        EXPECT_EQ (bypass->getValue(), savedBypass);
        EXPECT_EQ ((bool) readHostedState (*plugin).getChildWithName ("params").getProperty ("bypass"), savedBypass != 0.0f);
    }
}

namespace
{
// Counts the gestures a host hears, and ends that no start came before.
struct GestureCounter : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> l (lock);
        ++starts;
        ++open[index];
    }

    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
    {
        const std::lock_guard<std::mutex> l (lock);
        ++ends;
        if (open[index] == 0)
            ++endsWithoutStart;
        else
            --open[index];
    }

    std::mutex lock;
    std::map<int, int> open;
    int starts = 0, ends = 0, endsWithoutStart = 0;
};
} // namespace

TEST (StateHost, HostRestoreLeavesGesturesBalanced)
{
    auto source = loadBrivane();
    auto plugin = loadBrivane();
    ASSERT_NE (source, nullptr);
    ASSERT_NE (plugin, nullptr);
    setFromHost (*source, farValues (*source));
    pumpMessages (200);
    const auto chunk = savedChunk (*source);
    source.reset();

    GestureCounter counter;
    plugin->addListener (&counter);
    plugin->setStateInformation (chunk.getData(), (int) chunk.getSize());
    pumpMessages (400); // well past the gesture close of 0.1 s
    plugin->removeListener (&counter);

    const std::lock_guard<std::mutex> l (counter.lock);
    std::cerr << "starts " << counter.starts << " ends " << counter.ends << std::endl;
    EXPECT_EQ (counter.starts, counter.ends);
    EXPECT_EQ (counter.endsWithoutStart, 0);
}
