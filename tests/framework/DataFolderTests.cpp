/*
 * Checks how the data folder is chosen. By default it is a folder under the home's .config; the
 * data-path registry value moves it, but only to an absolute path of an existing directory. The
 * presets folder and other subfolders are built beneath whichever folder wins and are created
 * there, and a folder that cannot be created yields an empty juce::File. The registry store file
 * that registry::getStoreFile names is also checked: when it is cut short, linked in, or hostile
 * it reads as empty, so the default folder is used and the product neither crashes nor hangs.
 */
#include "framework/DataFolder.h"
#include "framework/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qrel;

namespace
{
// Every expected path below is built from the user's home folder.
juce::File home()
{
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory);
}
} // namespace

TEST (DataFolder, DefaultsToTheMakersFolderInAppData)
{
    // The default folder; the next checks show that getDataFolder also creates it.
    const auto expected = home().getChildFile (".config/Quenrill/Brivane");
    EXPECT_EQ (getDataFolder(), expected);
    EXPECT_TRUE (expected.isDirectory());
    EXPECT_EQ (getPresetsFolder(), expected.getChildFile ("Presets"));
    EXPECT_TRUE (getPresetsFolder().isDirectory());
    EXPECT_EQ (getDataSubfolder ("ColorSchemes"), expected.getChildFile ("ColorSchemes"));
}

TEST (DataFolder, DataPathMovesItOnlyToAnExistingAbsoluteDirectory)
{
    const auto moved = home().getChildFile ("elsewhere");
    ASSERT_TRUE (moved.createDirectory());
    const auto aFile = home().getChildFile ("plain.txt");
    ASSERT_TRUE (aFile.replaceWithText ("x"));
    const auto fallback = home().getChildFile (".config/Quenrill/Brivane");

    struct Case { juce::String value; juce::File expected; };
    // A trailing slash still names the moved directory, while a missing path, a plain file, a
    // relative name and empty text each fall back to the default folder.
    for (const auto& c : { Case { moved.getFullPathName(), moved },
                           Case { moved.getFullPathName() + "/", moved },
                           Case { home().getChildFile ("missing").getFullPathName(), fallback },
                           Case { aFile.getFullPathName(), fallback },
                           Case { "elsewhere", fallback }, // relative: would depend on the host's folder
                           Case { "", fallback } })
    {
        ASSERT_TRUE (registry::setValue (dataPathRegistryValue, c.value));
        // The result changes from case to case, so getDataFolder is not cached and follows the
        // value stored at each call.
        EXPECT_EQ (getDataFolder(), c.expected) << c.value;
    }

    // With the folder moved, the presets folder follows it and is created inside it.
    ASSERT_TRUE (registry::setValue (dataPathRegistryValue, moved.getFullPathName()));
    EXPECT_EQ (getPresetsFolder(), moved.getChildFile ("Presets"));
    EXPECT_TRUE (moved.getChildFile ("Presets").isDirectory());

    // The key ignores case, as the system's registry does.
    EXPECT_EQ (registry::getValue ("hkey_current_user\\software\\quenrill\\brivane\\datapath"), moved.getFullPathName());
    // Removing the value returns the folder to the default.
    EXPECT_TRUE (registry::deleteValue (dataPathRegistryValue));
    EXPECT_EQ (getDataFolder(), fallback);
}

// A plain file in place of the maker's folder makes the data folder impossible to create.
TEST (DataFolder, UncreatableFolderGivesAnEmptyFileAndNoChildren)
{
    // A plain file where the maker's folder should be.
    const auto config = home().getChildFile (".config");
    ASSERT_TRUE (config.createDirectory());
    const auto blocker = config.getChildFile ("Quenrill");
    // Clears any folder left there so that replaceWithText can put a file in its place.
    blocker.deleteRecursively();
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    EXPECT_EQ (getDataFolder(), juce::File());
    EXPECT_EQ (getPresetsFolder(), juce::File());
    EXPECT_EQ (getDataSubfolder ("ColorSchemes"), juce::File());
    // Guards against a Presets folder being made from the empty result at the filesystem root.
    EXPECT_FALSE (juce::File ("/Presets").exists());
    // Removed so that later tests can create the maker's folder again.
    blocker.deleteFile();
}

TEST (DataFolder, CorruptRegistryStoreReadsAsEmpty)
{
    const auto store = registry::getStoreFile();
    ASSERT_TRUE (store.getParentDirectory().createDirectory());
    // The text stops inside an attribute, so it is not well-formed XML.
    ASSERT_TRUE (store.replaceWithText ("<REGISTRY><VALUE path=")); // cut short
    EXPECT_EQ (registry::getValue (dataPathRegistryValue), "");
    EXPECT_EQ (getDataFolder(), home().getChildFile (".config/Quenrill/Brivane"));
    // Writing over a refused store succeeds and starts a fresh store holding only the new value.
    EXPECT_TRUE (registry::setValue ("HKEY_CURRENT_USER\\Software\\Quenrill\\Brivane\\Other", "v"));
    EXPECT_EQ (registry::getValue ("HKEY_CURRENT_USER\\Software\\Quenrill\\Brivane\\Other"), "v");
    // The refused store is kept beside the new one, not lost.
    EXPECT_EQ (store.getSiblingFile ("registry.xml.refused").loadFileAsString(), "<REGISTRY><VALUE path=");
    // Removed so the check at the end can show that a save over a readable store leaves no refused
    // copy.
    store.getSiblingFile ("registry.xml.refused").deleteFile();

    // Text that is not UTF-8 is stored so that the store reads back.
    const char raw[] = "/home/caf\xe9/\xed\xa0\x80";
    // The String is built from the raw byte range, so the bytes are held as they are; the expected
    // read-back differs only where they are not valid UTF-8, and the other key still reads, so the
    // whole store was written as parseable text.
    EXPECT_TRUE (registry::setValue (dataPathRegistryValue, juce::String (juce::CharPointer_UTF8 (raw), juce::CharPointer_UTF8 (raw + sizeof (raw) - 1))));
    EXPECT_EQ (registry::getValue (dataPathRegistryValue), juce::String (juce::CharPointer_UTF8 ("/home/caf\xef\xbf\xbd/\xef\xbf\xbd")));
    EXPECT_EQ (registry::getValue ("HKEY_CURRENT_USER\\Software\\Quenrill\\Brivane\\Other"), "v");
    EXPECT_FALSE (store.getSiblingFile ("registry.xml.refused").exists());
}

// A store kept elsewhere and linked in stays linked, and its refused
// content is kept first.
TEST (DataFolder, ALinkedRegistryStoreStaysLinked)
{
    const auto store = registry::getStoreFile();
    ASSERT_TRUE (store.getParentDirectory().createDirectory());
    const auto real = home().getChildFile ("dotfiles/registry.xml");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    ASSERT_TRUE (real.replaceWithText ("<REGISTRY><VALUE path=")); // cut short
    store.deleteFile();
    // The store's path becomes a link to the cut-short file elsewhere; the old store is deleted
    // first because false asks not to overwrite.
    ASSERT_TRUE (real.createSymbolicLink (store, false));

    // The save writes through the link into the real file, and the refused text is kept beside the
    // link rather than beside the real file.
    EXPECT_TRUE (registry::setValue (dataPathRegistryValue, "/data"));
    EXPECT_TRUE (store.isSymbolicLink());
    EXPECT_TRUE (real.loadFileAsString().contains ("/data"));
    EXPECT_EQ (store.getSiblingFile ("registry.xml.refused").loadFileAsString(), "<REGISTRY><VALUE path=");
    EXPECT_EQ (registry::getValue (dataPathRegistryValue), "/data");
    store.deleteFile();
    store.getSiblingFile ("registry.xml.refused").deleteFile();
}

// The store is read while a processor is built: what lies in its place must
// neither crash nor hold that, and reads as an empty store.
TEST (DataFolder, HostileRegistryStoresReadAsEmptyWithoutCrashOrHang)
{
    const auto store = registry::getStoreFile();
    const auto moved = home().getChildFile ("elsewhere");
    ASSERT_TRUE (moved.createDirectory());
    // This value would move the folder if it were read, so a default result shows the whole store
    // was rejected even though a sound VALUE comes first.
    const auto value = "<VALUE path=\"" + juce::String (dataPathRegistryValue) + "\" text=\"" + moved.getFullPathName() + "\"/>";

    // Each case puts something hostile at the store's path: 30000 nested levels, an unclosed tree,
    // a 1 MiB comment, binary bytes, a FIFO that blocks a reader with no writer, and a link to an
    // endless device. The name labels failures, and make reports whether setup worked.
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
    } cases[] = {
        { "nested", [&] (const juce::File& f) { return f.replaceWithText ("<REGISTRY>" + value + juce::String::repeatedString ("<n>", 30000) + juce::String::repeatedString ("</n>", 30000) + "</REGISTRY>"); } },
        { "unclosed", [&] (const juce::File& f) { return f.replaceWithText ("<REGISTRY>" + value + juce::String::repeatedString ("<n>", 30000)); } },
        { "huge", [&] (const juce::File& f) { return f.replaceWithText ("<REGISTRY>" + value + "<!--" + juce::String::repeatedString ("x", 1 << 20) + "--></REGISTRY>"); } },
        { "binary", [] (const juce::File& f) { return f.replaceWithData ("\xff\xfe<\x00R\x00", 6); } },
        { "fifo", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "zero", [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); } },
    };
    for (const auto& c : cases)
    {
        // deleteRecursively also clears a FIFO or link left by the previous case.
        store.deleteRecursively();
        ASSERT_TRUE (store.getParentDirectory().createDirectory());
        ASSERT_TRUE (c.make (store)) << c.name;
        EXPECT_EQ (registry::getValue (dataPathRegistryValue), "") << c.name;
        EXPECT_EQ (getDataFolder(), home().getChildFile (".config/Quenrill/Brivane")) << c.name;
    }

    // The same value in a sound store moves the folder.
    store.deleteRecursively();
    // The same value in a sound store does move the folder, so the rejections above came from the
    // store's form and not from the value.
    ASSERT_TRUE (store.replaceWithText ("<REGISTRY>" + value + "</REGISTRY>"));
    EXPECT_EQ (getDataFolder(), moved);
    store.deleteFile();
}
