#include "framework/GlobalSettings.h"

#include "framework/DataFolder.h"
#include "framework/Identifiers.h"

#include <atomic>
#include <cmath>

namespace qrel
{
namespace
{
SettingsFile* sharedSettingsFile = nullptr;
std::atomic<int> settingsUserCount { 0 };
} // namespace

SettingsFile* createSettingsFile()
{
    // JUCE's own default location on Linux differs from the data folder's, so
    // the path is built here. Without a usable base folder the values stay in
    // memory (an empty path is never written).
    juce::File file;
    const auto base = getDefaultDataFolder();
    if (base != juce::File())
        file = base.getChildFile ("Brivane.settings");
    return new SettingsFile (file);
}

SettingsFile* GlobalSettings::getSharedFile() noexcept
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
