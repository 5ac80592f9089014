#include "../host/TestHost.h"

#include <gtest/gtest.h>

using namespace brivane::test;

TEST (FrameworkHost, ReportsThirtyTwoSlotsInOrder)
{
    juce::String error;
    auto plugin = loadBrivane (48000.0, 512, &error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->getName(), "Brivane");
    EXPECT_EQ (plugin->getTotalNumInputChannels(), 2);
    EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

    // Slot 0 is the host's bypass: no extra parameter is added for it.
    const auto& parameters = plugin->getParameters();
    ASSERT_EQ (parameters.size(), 32);
    EXPECT_EQ (plugin->getBypassParameter(), parameters[0]);
    for (int i = 0; i < parameters.size(); ++i)
    {
        EXPECT_TRUE (parameters[i]->isAutomatable()) << i;
        if (parameters[i]->getName (128).startsWith ("reserve"))
            EXPECT_EQ (parameters[i]->getName (128), "reserve" + juce::String (i));
    }
}
