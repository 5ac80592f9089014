#include "TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace brivane::test;

TEST (HostLoad, BundleLoadsWithNameAndStereoBuses)
{
    juce::String error;
    auto plugin = loadBrivane (48000.0, 512, &error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getName(), "Brivane");
    EXPECT_EQ (plugin->getPluginDescription().manufacturerName, "Quenrill");
    EXPECT_EQ (plugin->getMainBusNumInputChannels(), 2);
    EXPECT_EQ (plugin->getMainBusNumOutputChannels(), 2);
    EXPECT_FALSE (plugin->acceptsMidi());
}

TEST (HostLoad, NonsenseSampleRatesNeitherCrashNorHang)
{
    // Through the host's prepare: NaN, infinite, huge, zero and negative
    // rates, then a real one, at which the instance works as if fresh.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    juce::String error;
    auto plugin = loadBrivane (nan, 512, &error);
    ASSERT_NE (plugin, nullptr) << error;
    restoreHostedState (*plugin, { { "band1mode", 2 }, { "phasemode", 1 } });

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (double rate : { nan, inf, -inf, 1e12, 1e9, 0.0, -48000.0 })
    {
        plugin->releaseResources();
        plugin->prepareToPlay (rate, 512);
        for (int b = 0; b < 20; ++b)
        {
            for (int k = 0; k < 512; ++k)
                for (int c = 0; c < 2; ++c)
                    buffer.setSample (c, k, 0.5f * std::sin (0.05f * float (b * 512 + k)));
            plugin->processBlock (buffer, midi);
        }
        for (int c = 0; c < 2; ++c)
            for (int k = 0; k < 512; ++k)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, k))) << rate;
    }

    restoreHostedState (*plugin, { { "band1mode", 1 }, { "phasemode", 0 },
                                   { "level_h2", -80.0 }, { "level_h3", -80.0 }, { "level_h4", -80.0 }, { "level_h5", -80.0 } });
    plugin->releaseResources();
    plugin->prepareToPlay (48000.0, 512);
    EXPECT_EQ (measuredDelay (*plugin, 512), 5);
    EXPECT_EQ (plugin->getLatencySamples(), 5);
}
