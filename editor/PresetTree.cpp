#include "editor/PresetTree.h"

#include "framework/Identifiers.h"
#include "framework/PresetFiles.h"

namespace qrel
{
namespace
{
juce::Array<juce::File> sortedChildren (const juce::File& folder, int what, const juce::String& pattern)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return {};
    auto children = folder.findChildFiles (what, false, pattern);
    std::stable_sort (children.begin(), children.end(), [] (const juce::File& a, const juce::File& b) {
        return comparePresetFiles (a.getFullPathName(), b.getFullPathName()) < 0;
    });
    return children;
}
} // namespace

juce::Array<juce::File> sortedPresetFolders (const juce::File& folder)
{
    return sortedChildren (folder, juce::File::findDirectories, "*");
}

juce::Array<juce::File> sortedPresetFiles (const juce::File& folder, const juce::String& pattern)
{
    return sortedChildren (folder, juce::File::findFiles, pattern);
}

void collectPresetFiles (juce::Array<juce::File>& list, const juce::File& folder, const juce::String& pattern,
                         int depth)
{
    if (list.size() >= maxListedPresetFiles || depth > maxPresetFolderDepth)
        return;
    for (const auto& sub : sortedPresetFolders (folder))
        collectPresetFiles (list, sub, pattern, depth + 1);
    list.addArray (sortedPresetFiles (folder, pattern));
}

juce::File neighbourPreset (const juce::File& presetsFolder, const juce::String& programName, bool forward,
                            bool cycleAll)
{
    const auto current = presetFileForName (programName, presetsFolder);
    if (current == juce::File())
        return {};

    const auto folder = cycleAll ? presetsFolder : current.getParentDirectory();
    if (! folder.isDirectory())
        return {};

    // Depth 0 walks the tree; the deepest level lists a folder's own files only.
    juce::Array<juce::File> list;
    collectPresetFiles (list, folder, juce::String ("*.") + presetFileExtension, cycleAll ? 0 : maxPresetFolderDepth);
    if (list.size() < 2)
        return {};

    const auto path = current.getFullPathName();
    for (int i = 0; i < list.size(); ++i)
    {
        if (list[i].getFullPathName().equalsIgnoreCase (path))
        {
            const int j = (i + (forward ? 1 : list.size() - 1)) % list.size();
            return list[j];
        }
    }
    return {};
}

void postGuiEvent (const juce::ValueTree& pluginData, const juce::Identifier& command, const juce::String& path)
{
    juce::ValueTree node (command);
    node.setProperty (id::filepath, path, nullptr);
    pluginData.getChildWithName (id::guievents).appendChild (node, nullptr);
}
} // namespace qrel
