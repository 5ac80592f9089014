#include "TestHost.h"

#include <gtest/gtest.h>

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
