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

TEST (FrameworkHost, FirstInstanceLeavesTheSettingsFileWithItsDefaults)
{
    const auto file = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                          .getChildFile ("Quenrill/Brivane/Brivane.settings");
    ASSERT_FALSE (file.exists());
    {
        auto plugin = loadBrivane();
        ASSERT_NE (plugin, nullptr);
        pumpMessages (100);
    }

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
// JUCE's VST3 hosting wraps the plug-in's chunk: an XML document whose
// "IComponent" element holds the component state in base64. The plug-in's
// own XML chunk comes first in it.
std::unique_ptr<juce::XmlElement> hostState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock data;
    plugin.getStateInformation (data);
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

std::unique_ptr<juce::XmlElement> pluginChunk (const juce::XmlElement& state)
{
    juce::MemoryBlock component;
    if (auto* e = state.getChildByName ("IComponent"))
        component.fromBase64Encoding (e->getAllSubText());
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (component.getData()), (int) component.getSize());
    const auto end = text.indexOf ("</plugindata>");
    return end < 0 ? nullptr : juce::parseXML (text.substring (0, end + 13));
}

// The value of a "params" property in the state the host saves.
juce::String savedParam (juce::AudioPluginInstance& plugin, const juce::String& property)
{
    if (auto state = hostState (plugin))
        if (auto chunk = pluginChunk (*state))
            if (auto* params = chunk->getChildByName ("params"))
                return params->getStringAttribute (property, "<missing>");
    return "<no state>";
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

    bypass->setValueNotifyingHost (1.0f);

    // The plug-in's timer runs on its own message thread here; a few of its
    // 33 ms ticks are enough.
    juce::String stored;
    for (int i = 0; i < 40 && stored.getDoubleValue() != 1.0; ++i)
    {
        pumpMessages (25);
        stored = savedParam (*plugin, "bypass");
    }
    EXPECT_EQ (stored.getDoubleValue(), 1.0);
}

TEST (FrameworkHost, RestoredTreeValueReachesTheHost)
{
    auto plugin = loadBrivane();
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    ASSERT_EQ (bypass->getName (128), "Bypass");
    ASSERT_EQ (bypass->getValue(), 0.0f);

    auto state = hostState (*plugin);
    ASSERT_NE (state, nullptr);
    auto chunk = pluginChunk (*state);
    ASSERT_NE (chunk, nullptr);
    chunk->getChildByName ("params")->setAttribute ("bypass", 1);
    juce::MemoryOutputStream xmlText;
    chunk->writeTo (xmlText);
    state->getChildByName ("IComponent")->deleteAllTextElements();
    state->getChildByName ("IComponent")->addTextElement (xmlText.getMemoryBlock().toBase64Encoding());
    juce::MemoryBlock restored;
    juce::AudioProcessor::copyXmlToBinary (*state, restored);
    plugin->setStateInformation (restored.getData(), (int) restored.getSize());

    for (int i = 0; i < 40 && bypass->getValue() != 1.0f; ++i)
        pumpMessages (25);
    EXPECT_EQ (bypass->getValue(), 1.0f);
}
