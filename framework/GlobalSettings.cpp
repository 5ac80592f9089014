#include "framework/GlobalSettings.h"

#include "framework/DataFolder.h"
#include "framework/Identifiers.h"

#include <atomic>
#include <cmath>

namespace qrel
{
namespace
{
juce::PropertiesFile* sharedSettingsFile = nullptr;
std::atomic<int> settingsUserCount { 0 };
} // namespace

juce::PropertiesFile* createSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Brivane";
    options.filenameSuffix = "settings";
    options.folderName = "Quenrill/Brivane";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;

    // JUCE's own default location on Linux differs from the data folder's, so
    // the path is built here. Without a usable base folder the file object
    // keeps values in memory only (an empty path is never written).
    juce::File file;
    const auto base = getDefaultDataFolder();
    if (base != juce::File())
        file = base.getChildFile ("Brivane.settings");
    return new juce::PropertiesFile (file, options);
}

juce::PropertiesFile* GlobalSettings::getSharedFile() noexcept
{
    return sharedSettingsFile;
}

GlobalSettings::GlobalSettings (juce::ValueTree root)
{
    // A processor may be built on a host thread while the message thread
    // broadcasts file changes to the other instances.
    const juce::MessageManagerLock lock;

    ++settingsUserCount;
    tree = root.getChildWithName (id::globalparams);
    if (sharedSettingsFile == nullptr)
        sharedSettingsFile = createSettingsFile();

    tree.addListener (this);
    sharedSettingsFile->addChangeListener (this);
    changeListenerCallback (sharedSettingsFile);
}

GlobalSettings::~GlobalSettings()
{
    const juce::MessageManagerLock lock;

    if (sharedSettingsFile != nullptr)
        sharedSettingsFile->removeChangeListener (this);
    tree.removeListener (this);

    if (--settingsUserCount == 0)
    {
        delete sharedSettingsFile; // saves what is still pending
        sharedSettingsFile = nullptr;
    }
}

void GlobalSettings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (sharedSettingsFile == nullptr || ! tree.isValid())
        return;

    const auto keys = sharedSettingsFile->getAllProperties().getAllKeys();
    for (const auto& key : keys)
        tree.setProperty (juce::Identifier (key), sharedSettingsFile->getValue (key), nullptr);
}

void GlobalSettings::valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& property)
{
    if (changed != tree || sharedSettingsFile == nullptr)
        return;

    // A number that is not finite has no text form (JUCE's conversion of it is
    // undefined) and is no setting: it stays out of the file.
    const auto& value = tree.getProperty (property);
    if ((value.isDouble() || value.isInt() || value.isInt64()) && ! std::isfinite ((double) value))
        return;

    const auto text = value.toString();
    const auto key = property.toString();
    if (text != sharedSettingsFile->getValue (key))
        sharedSettingsFile->setValue (key, text);
}
} // namespace qrel
