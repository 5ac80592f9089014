// Writes arbitrary bytes where the registry store lies and reads them as the
// plug-in reads its XML files: the bounded regular-file read, the shared guard
// and parser, then the registry and settings-file readers. What the settings
// writer makes of a file it read must read back the same.
#include "framework/BoundedXml.h"
#include "framework/Registry.h"
#include "framework/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

// A HOME of its own, made once and never destroyed, so the clean-up at exit can still use it.
const juce::File& home()
{
    static const juce::File* const folder = [] {
        auto* made = new juce::File (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getChildFile ("brivane-xml-fuzz-" + juce::String (getpid())));
        made->getChildFile (".config/Quenrill").createDirectory();
        setenv ("HOME", made->getFullPathName().toRawUTF8(), 1);
        std::atexit ([] { home().deleteRecursively(); });
        return made;
    }();
    return *folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto store = home().getChildFile (".config/Quenrill/registry.xml");
    require (store == qrel::registry::getStoreFile());
    require (store.replaceWithData (data, size));

    qrel::readXmlFile (store);
    qrel::registry::getValue ("HKEY_CURRENT_USER\\Software\\Quenrill\\Brivane\\DataPath");

    juce::StringPairArray values (false);
    if (qrel::SettingsFile::read (store, values) != qrel::SettingsFile::DiskState::read)
        return 0;

    values.set ("guiscale", "150.0");
    const auto written = qrel::SettingsFile::format (values);
    const auto copy = home().getChildFile ("Brivane.settings");
    require (copy.replaceWithData (written.getData(), written.getSize()));

    juce::StringPairArray again (false);
    require (qrel::SettingsFile::read (copy, again) == qrel::SettingsFile::DiskState::read);
    require (again.getAllKeys() == values.getAllKeys());

    // A value stored as text reads back exactly; one that is XML is stored as
    // an element and reads back as JUCE prints it.
    qrel::XmlRules asElement;
    asElement.maxDepth = qrel::maxXmlDepth - 2;
    for (int i = 0; i < values.size(); ++i)
        if (qrel::parseBoundedXml (values.getAllValues()[i], asElement) == nullptr)
            require (again.getAllValues()[i] == values.getAllValues()[i]);
    return 0;
}
