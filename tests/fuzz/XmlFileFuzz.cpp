// Writes arbitrary bytes where the registry store lies and reads them as the
// plug-in reads its XML files: the bounded regular-file read, the shared guard
// and parser, then the registry and settings-file readers. What the settings
// writer makes of a file it read must read back the same, and so must the
// bytes themselves taken as a value (a folder name need not be UTF-8).
#include "framework/BoundedXml.h"
#include "framework/Registry.h"
#include "framework/SettingsFile.h"
#include "tests/support/TempFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <cstdlib>

namespace
{
void require (bool condition)
{
    if (! condition)
        std::abort();
}

// A HOME of its own (mkdtemp), made once and never destroyed, so the clean-up at exit can still use it.
const juce::File& home()
{
    static const juce::File* const folder = [] {
        auto* made = new juce::File (brivane::test::makeTempFolder ("brivane-xml-fuzz-"));
        made->getChildFile (".config/Quenrill").createDirectory();
        setenv ("HOME", made->getFullPathName().toRawUTF8(), 1);
        std::atexit ([] { home().deleteRecursively(); });
        return made;
    }();
    return *folder;
}

// The values written as the settings file and read again; false when the
// file would be larger than the reader takes (the writer does not write it).
bool writeAndRead (const juce::StringPairArray& values, juce::StringPairArray& again)
{
    const auto written = qrel::SettingsFile::format (values);
    if (written.getSize() > qrel::maxXmlFileBytes)
        return false;
    const auto copy = home().getChildFile ("Brivane.settings");
    require (copy.replaceWithData (written.getData(), written.getSize()));
    require (qrel::SettingsFile::read (copy, again) == qrel::SettingsFile::DiskState::read);
    require (again.getAllKeys() == values.getAllKeys());
    return true;
}

// A value stored as text reads back exactly, byte for byte; one that is XML
// is stored as an element and reads back as JUCE prints it.
void requireSameText (const juce::String& written, const juce::String& read)
{
    qrel::XmlRules asElement;
    asElement.maxDepth = qrel::maxXmlDepth - 2;
    if (qrel::parseBoundedXml (written, asElement) == nullptr)
        require (std::strcmp (written.toRawUTF8(), read.toRawUTF8()) == 0);
}

void requireValidUtf8 (const juce::String& text)
{
    require (qrel::isValidUtf8 (reinterpret_cast<const uint8_t*> (text.toRawUTF8()), std::strlen (text.toRawUTF8())));
}

// The input's bytes (up to a zero) as a value, as they are held, stored in
// a settings file: held as valid UTF-8, written and read back the same, also
// when written without being stored first.
void storeBytesAsValue (const uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    const auto length = size_t (std::find (text, text + size, '\0') - text);
    const juce::String raw (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + length));

    qrel::SettingsFile memory { juce::File() };
    memory.setValue ("lastexportfolder", raw);
    const auto stored = memory.getValue ("lastexportfolder");
    requireValidUtf8 (stored);
    require (std::strcmp (stored.toRawUTF8(), qrel::toValidUtf8 (raw).toRawUTF8()) == 0);

    for (const auto& value : { stored, raw })
    {
        juce::StringPairArray values (false), again (false);
        values.set ("lastexportfolder", value);
        if (writeAndRead (values, again))
            requireSameText (stored, again["lastexportfolder"]);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    storeBytesAsValue (data, size);

    const auto store = home().getChildFile (".config/Quenrill/registry.xml");
    require (store == qrel::registry::getStoreFile());
    require (store.replaceWithData (data, size));

    qrel::readXmlFile (store);
    qrel::registry::getValue ("HKEY_CURRENT_USER\\Software\\Quenrill\\Brivane\\DataPath");

    juce::StringPairArray values (false);
    if (qrel::SettingsFile::read (store, values) != qrel::SettingsFile::DiskState::read)
        return 0;

    for (int i = 0; i < values.size(); ++i)
    {
        requireValidUtf8 (values.getAllKeys()[i]);
        requireValidUtf8 (values.getAllValues()[i]);
    }

    values.set ("guiscale", "150.0");
    juce::StringPairArray again (false);
    if (writeAndRead (values, again))
        for (int i = 0; i < values.size(); ++i)
            requireSameText (values.getAllValues()[i], again.getAllValues()[i]);
    return 0;
}
