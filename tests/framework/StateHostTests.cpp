#include "../host/TestHost.h"

#include <gtest/gtest.h>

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
