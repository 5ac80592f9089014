#include "TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sys/stat.h>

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

// A host scanning or loading the plug-in while the user's settings file and
// registry store are hostile: the bundle loads with the defaults, and the
// settings file it could not read is still there as it was afterwards.
TEST (HostLoad, HostileSettingsFileAndRegistryStoreNeitherCrashNorHang)
{
    const ScopedFreshHome home;
    const auto config = home.folder.getChildFile (".config/Quenrill");
    const auto settings = config.getChildFile ("Brivane/Brivane.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    const auto nested = "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"guiscale\" val=\"150.0\"/>"
                        + juce::String::repeatedString ("<n>", 30000) + juce::String::repeatedString ("</n>", 30000)
                        + "</PROPERTIES>";
    ASSERT_TRUE (settings.replaceWithText (nested));
    ASSERT_EQ (::mkfifo (config.getChildFile ("registry.xml").getFullPathName().toRawUTF8(), 0600), 0);

    {
        juce::String error;
        auto plugin = loadBrivane (48000.0, 512, &error);
        ASSERT_NE (plugin, nullptr) << error;
        const auto state = readHostedState (*plugin);
        EXPECT_TRUE (state.isValid());
    }
    EXPECT_EQ (settings.loadFileAsString(), nested);
}
