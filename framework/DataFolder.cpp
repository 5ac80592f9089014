/*
 * Finds the per-user data folder: the application-data default, or an existing absolute directory
 * named by a registry value. Folders are created on demand, and each function returns an empty
 * File when it fails.
 */
#include "framework/DataFolder.h"

#include "framework/Registry.h"

namespace qrel
{
const char* const dataPathRegistryValue = "HKEY_CURRENT_USER\\Software\\Quenrill\\Brivane\\DataPath";

juce::File getDefaultDataFolder()
{
    const auto appData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    // An empty application-data path means there is no such folder, so no child path is formed
    // from it.
    if (appData.getFullPathName().isEmpty())
        return {};
    return appData.getChildFile ("Quenrill").getChildFile ("Brivane");
}

juce::File getDataFolder()
{
    auto folder = getDefaultDataFolder();

    // Only an absolute path is taken: a relative one would resolve against
    // whatever the host's working directory happens to be.
    const auto moved = registry::getValue (dataPathRegistryValue).trim();
    if (juce::File::isAbsolutePath (moved) && juce::File (moved).isDirectory())
        folder = juce::File (moved);

    // The empty-File check must come first, because its children would lie at the filesystem root.
    if (folder == juce::File() || ! folder.createDirectory().wasOk())
        return {};
    return folder;
}

juce::File getDataSubfolder (const juce::String& name)
{
    const auto data = getDataFolder();
    // An empty name is refused, since getChildFile with it would name the data folder itself.
    if (data == juce::File() || name.isEmpty())
        return {};

    const auto sub = data.getChildFile (name);
    if (! sub.createDirectory().wasOk())
        return {};
    return sub;
}

juce::File getPresetsFolder()
{
    return getDataSubfolder ("Presets");
}
} // namespace qrel
