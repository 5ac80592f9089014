#include "framework/Registry.h"

#include "framework/BoundedXml.h"
#include "framework/RegularFile.h"

namespace qrel::registry
{
namespace
{
const char* const rootTag = "REGISTRY";
const char* const valueTag = "VALUE";
const char* const keyAttribute = "path";
const char* const textAttribute = "text";

// Loaded fresh on every call: values are read rarely and another process
// (the other deliverable, a set-up tool) may have changed them. It is read
// while a processor is built, so through the bounded reader: a FIFO, a device
// or a deeply nested file in its place reads as an empty store.
struct Store
{
    std::unique_ptr<juce::XmlElement> xml;
    bool refused = false; // something lies there that reads as no store
};

Store loadStore()
{
    if (auto xml = readXmlFile (getStoreFile()); xml != nullptr && xml->hasTagName (rootTag))
        return { std::move (xml), false };
    return { std::make_unique<juce::XmlElement> (rootTag), true };
}

bool saveStore (const Store& store)
{
    const auto file = getStoreFile();
    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;
    // What was refused (hand-edited, another tool's) is kept beside the new store.
    if (store.refused && ! keepRefusedFile (file))
        return false;
    // Written as the settings file and presets are: whole, through a link.
    const auto text = store.xml->toString();
    return writeFileWhole (file, text.toRawUTF8(), text.getNumBytesAsUTF8()).wasOk();
}

juce::XmlElement* findValue (juce::XmlElement& store, const juce::String& path)
{
    for (auto* e : store.getChildWithTagNameIterator (valueTag))
        if (e->getStringAttribute (keyAttribute).equalsIgnoreCase (path))
            return e;
    return nullptr;
}
} // namespace

juce::File getStoreFile()
{
    const auto config = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    if (config == juce::File() || config.getFullPathName().isEmpty())
        return {};
    return config.getChildFile ("Quenrill").getChildFile ("registry.xml");
}

juce::String getValue (const juce::String& path)
{
    auto store = loadStore();
    if (auto* e = findValue (*store.xml, path))
        return e->getStringAttribute (textAttribute);
    return {};
}

bool setValue (const juce::String& path, const juce::String& text)
{
    auto store = loadStore();
    auto* e = findValue (*store.xml, path);
    if (e == nullptr)
    {
        e = store.xml->createNewChildElement (valueTag);
        e->setAttribute (keyAttribute, toValidUtf8 (path));
    }
    // Only what the reader takes back is written.
    e->setAttribute (textAttribute, toValidUtf8 (text));
    return saveStore (store);
}

bool deleteValue (const juce::String& path)
{
    auto store = loadStore();
    auto* e = findValue (*store.xml, path);
    if (e == nullptr)
        return false;
    store.xml->removeChildElement (e, true);
    return saveStore (store);
}
} // namespace qrel::registry
