#include "TestHost.h"

#include <gtest/gtest.h>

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
