#include "TestHost.h"

#include <cstdlib>

namespace brivane::test
{
juce::File builtBundle()
{
    if (const char* path = std::getenv ("BRIVANE_VST3"))
        return juce::File (juce::String (path));
    return {};
}

std::unique_ptr<juce::AudioPluginInstance> loadBrivane (double sampleRate, int blockSize, juce::String* error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtBundle().getFullPathName());
    if (found.isEmpty())
    {
        if (error != nullptr)
            *error = "no plug-in found in " + builtBundle().getFullPathName();
        return nullptr;
    }

    juce::String message;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, message);
    if (error != nullptr)
        *error = message;
    return instance;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace brivane::test
