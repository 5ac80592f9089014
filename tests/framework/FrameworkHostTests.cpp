/*
 * Loads the built plug-in through the test host and checks what a host sees. It checks the name,
 * the stereo input and output, and 32 automatable parameters with slot 0 as the host's bypass. It
 * also checks that the first instance leaves a settings file holding its defaults. The last two
 * tests follow a value from the host parameter to the saved "params" state and back, which passes
 * through the plug-in's timer, so they pump messages until it appears.
 */
#include "../host/TestHost.h"

#include <gtest/gtest.h>

using namespace brivane::test;

TEST (FrameworkHost, ReportsThirtyTwoSlotsInOrder)
{
    juce::String error;
    // error receives the reason when loading fails, and the assertion prints it.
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
        // A reserve parameter must carry its own slot index, so slot 7 is named "reserve7".
        if (parameters[i]->getName (128).startsWith ("reserve"))
        {
            EXPECT_EQ (parameters[i]->getName (128), "reserve" + juce::String (i));
        }
    }
}

TEST (FrameworkHost, FirstInstanceLeavesTheSettingsFileWithItsDefaults)
{
    // A fresh home makes the settings file absent, so this instance is the first.
    const brivane::test::ScopedFreshHome home; // this test makes the first instance
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Quenrill/Brivane/Brivane.settings");
    ASSERT_FALSE (file.exists());
    {
        auto plugin = loadBrivane();
        ASSERT_NE (plugin, nullptr);
        // Messages are pumped while the instance lives, so work it posts at start runs before it
        // is destroyed.
        pumpMessages (100);
    }

    // Each child element holds one setting as its name and val attributes.
    auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    juce::StringPairArray stored;
    for (auto* e : xml->getChildIterator())
        stored.set (e->getStringAttribute ("name"), e->getStringAttribute ("val"));

    // The product sets "cycleallpresets" and "guirate" at every start.
    EXPECT_EQ (stored["tooltips"], "1");
    EXPECT_EQ (stored["cycleallpresets"], "1");
    EXPECT_EQ (stored["guiscale"], "125.0");
    EXPECT_EQ (stored["tuning"], "440.0");
    EXPECT_EQ (stored["guicolorscheme"], "bright");
    EXPECT_EQ (stored["guirate"], "30.0");
}

namespace
{
// The value of a "params" property in the state the host saves.
juce::String savedParam (juce::AudioPluginInstance& plugin, const juce::String& property)
{
    // Marker strings for a missing state or property make a failure show which one was absent.
    const auto params = readHostedState (plugin).getChildWithName ("params");
    if (! params.isValid())
        return "<no state>";
    return params.getProperty (juce::Identifier (property), "<missing>").toString();
}
} // namespace

TEST (FrameworkHost, HostValueReachesTheStateTreeOnTheTimer)
{
    auto plugin = loadBrivane();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_EQ (bypass->getName (128), "Bypass");
    ASSERT_EQ (savedParam (*plugin, "bypass").getDoubleValue(), 0.0);

    // The normalised value 1.0 turns bypass on.
    bypass->setValueNotifyingHost (1.0f);

    // The plug-in's timer runs on its own message thread here; a few of its
    // 33 ms ticks are enough.
    EXPECT_TRUE (pumpUntil ([&] { return savedParam (*plugin, "bypass").getDoubleValue() == 1.0; }));
}

TEST (FrameworkHost, RestoredTreeValueReachesTheHost)
{
    auto plugin = loadBrivane();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_EQ (bypass->getName (128), "Bypass");
    ASSERT_EQ (bypass->getValue(), 0.0f);

    // Restores a state whose params hold bypass 1; the host parameter takes it only when the timer
    // copies it out.
    ASSERT_TRUE (restoreHostedState (*plugin, { { "bypass", 1 } }));

    EXPECT_TRUE (pumpUntil ([&] { return bypass->getValue() == 1.0f; }));
}
