/*
 * Loads the built VST3 bundle through juce's VST3 hosting and reads, rewrites and measures the
 * resulting instance for host tests. The product's state is reached by unwrapping the instance's
 * state XML: the text of its IComponent element is the base64 of the tree's XML, and a restore
 * writes the edited tree back through the same layers. ScopedFreshHome points HOME at a temporary
 * folder for its lifetime and puts it back afterwards.
 */
#include "TestHost.h"

#include <cmath>
#include <cstdlib>

namespace brivane::test
{
juce::File builtBundle()
{
    // The environment variable wins over the path fixed at build time, so the tests can run
    // against another bundle.
    if (const char* path = std::getenv ("BRIVANE_VST3"))
        return juce::File (juce::String (path));
    return juce::File (juce::String (BRIVANE_VST3_BUNDLE));
}

std::unique_ptr<juce::AudioPluginInstance> loadBrivane (double sampleRate, int blockSize, juce::String* error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtBundle().getFullPathName());
    // Nothing found means the path holds no loadable VST3; only the first description found is
    // used.
    if (found.isEmpty())
    {
        if (error != nullptr)
            *error = "no plug-in found in " + builtBundle().getFullPathName();
        return nullptr;
    }

    juce::String message;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, message);
    // The host's message is passed on even on success, where it may be empty.
    if (error != nullptr)
        *error = message;
    return instance;
}

namespace
{
    // The VST3 client's wrapper around the product's chunk, and its component part.
    struct HostedChunk
    {
        std::unique_ptr<juce::XmlElement> wrapper;
        juce::XmlElement* component = nullptr;
        juce::ValueTree tree;
    };

    HostedChunk readHostedChunk (juce::AudioPluginInstance& plugin)
    {
        // Each unwrapping step can fail; then tree stays invalid, and component may be null.
        HostedChunk c;
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        c.wrapper = juce::AudioPluginInstance::getXmlFromBinary (saved.getData(), int (saved.getSize()));
        c.component = c.wrapper != nullptr ? c.wrapper->getChildByName ("IComponent") : nullptr;
        juce::MemoryBlock chunk;
        if (c.component != nullptr && chunk.fromBase64Encoding (c.component->getAllSubText()))
            c.tree = juce::ValueTree::fromXml (chunk.toString());
        return c;
    }
} // namespace

juce::ValueTree readHostedState (juce::AudioPluginInstance& plugin)
{
    return readHostedChunk (plugin).tree;
}

bool restoreHostedState (juce::AudioPluginInstance& plugin,
                         const std::vector<std::pair<juce::Identifier, juce::var>>& values)
{
    auto c = readHostedChunk (plugin);
    auto params = c.tree.getChildWithName ("params");
    // A valid params child implies the tree, and so component, were read, so component is not null
    // below.
    if (! params.isValid())
        return false;
    // params is a handle to the node inside c.tree, so these writes change the tree serialised
    // next.
    for (const auto& [property, value] : values)
        params.setProperty (property, value, nullptr);

    const auto text = c.tree.toXmlString();
    // The old text is removed first so the element holds only the new base64.
    c.component->deleteAllTextElements();
    c.component->addTextElement (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()).toBase64Encoding());
    juce::MemoryBlock modified;
    juce::AudioPluginInstance::copyXmlToBinary (*c.wrapper, modified);
    plugin.setStateInformation (modified.getData(), int (modified.getSize()));
    // Gives the message loop a turn before the caller goes on with the restored state.
    pumpMessages (50);
    return true;
}

int measuredDelay (juce::AudioPluginInstance& plugin, int block)
{
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    // With 512-sample blocks the impulse falls at offset 0 of the block starting at 8192; an
    // output peak at 8197 gives a delay of 5.
    const int impulseAt = 8192;
    int found = -1;
    for (int pos = 0; pos < 16384; pos += block)
    {
        // Cleared each block so the impulse is the only input; -1 is returned when no output
        // sample on channel 0 exceeds 0.5.
        buffer.clear();
        if (impulseAt >= pos && impulseAt < pos + block)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, impulseAt - pos, 1.0f);
        plugin.processBlock (buffer, midi);
        if (pos == 0)
            pumpMessages (100); // the latency report reaches the host at the plug-in's next tick, through its message loop
        for (int k = 0; k < block; ++k)
            if (found < 0 && std::abs (buffer.getSample (0, k)) > 0.5f)
                found = pos + k - impulseAt;
    }
    return found;
}

ScopedFreshHome::ScopedFreshHome()
    : folder (makeTempFolder ("brivane-home-")), previousHome (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
{
    // Changes HOME for the whole process until the destructor restores the saved value and deletes
    // the folder.
    setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

ScopedFreshHome::~ScopedFreshHome()
{
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    folder.deleteRecursively();
}
} // namespace brivane::test
