/*
 * Lists preset folders and files in the order comparePresetFiles gives, walks a preset tree
 * depth-first, and finds the preset beside the current one. PresetFolderVisits records each folder
 * it reaches by device and inode. The sortedPresetFolders overload that takes visits filters
 * sub-folders through that record, and collectPresetFiles recurses only through it, so a walk
 * never enters the same real folder twice. neighbourPreset builds such a list and steps through
 * it, and postGuiEvent carries the chosen path to the processor.
 */
#include "editor/PresetTree.h"

#include "framework/Identifiers.h"
#include "framework/PresetFiles.h"

#include <sys/stat.h>

#include <vector>

namespace qrel
{
namespace
{
juce::Array<juce::File> sortedChildren (const juce::File& folder, int what, const juce::String& pattern)
{
    // A default File or a path that is not a folder gives an empty list.
    if (folder == juce::File() || ! folder.isDirectory())
        return {};
    auto children = folder.findChildFiles (what, false, pattern);
    // The sort is stable, so entries that compare equal keep the order findChildFiles returned
    // them in.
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

bool PresetFolderVisits::reach (const juce::File& folder)
{
    struct stat info {};
    // stat follows symbolic links, so a link and its target give the same device and inode pair. A
    // failed stat reports the folder as not reachable.
    if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
        return false;
    // insert reports true only for a pair not seen before.
    return reached.insert ({ (std::uint64_t) info.st_dev, (std::uint64_t) info.st_ino }).second;
}

juce::Array<juce::File> sortedPresetFolders (const juce::File& folder, PresetFolderVisits& visits)
{
    const auto all = sortedPresetFolders (folder);
    std::vector<bool> taken ((size_t) all.size(), false);
    // There are two passes: real folders first, then links, while taken keeps the sorted order.
    // Example: a link L to folder A that sorts before A; pass one takes A, pass two rejects L, and
    // the output is just A.
    for (const bool links : { false, true })
        for (int i = 0; i < all.size(); ++i)
            if (all[i].isSymbolicLink() == links)
                taken[(size_t) i] = visits.reach (all[i]);

    juce::Array<juce::File> folders;
    for (int i = 0; i < all.size(); ++i)
        if (taken[(size_t) i])
            folders.add (all[i]);
    return folders;
}

namespace
{
void collectPresetFiles (juce::Array<juce::File>& list, const juce::File& folder, const juce::String& pattern,
                         int depth, PresetFolderVisits& visits)
{
    // The limit is checked only on entry, so the last folder's files can push the list past
    // maxListedPresetFiles.
    if (list.size() >= maxListedPresetFiles || depth > maxPresetFolderDepth)
        return;
    // Sub-folders are reached only where they are walked: one listed below
    // the deepest level would be kept from a shorter path to it.
    if (depth < maxPresetFolderDepth)
        for (const auto& sub : sortedPresetFolders (folder, visits))
            collectPresetFiles (list, sub, pattern, depth + 1, visits);
    // A folder's own files are appended after everything found in its sub-folders.
    list.addArray (sortedPresetFiles (folder, pattern));
}
} // namespace

void collectPresetFiles (juce::Array<juce::File>& list, const juce::File& folder, const juce::String& pattern,
                         int depth)
{
    // The root is marked first, so a link inside the tree that points back to it is skipped.
    PresetFolderVisits visits;
    visits.reach (folder);
    collectPresetFiles (list, folder, pattern, depth, visits);
}

juce::File neighbourPreset (const juce::File& presetsFolder, const juce::String& programName, bool forward,
                            bool cycleAll)
{
    const auto current = existingPresetFileForName (programName, presetsFolder, maxPresetFolderDepth);
    if (current == juce::File())
        return {};

    // With cycleAll the walk covers the whole presets tree; otherwise it covers only the folder of
    // the current file.
    const auto folder = cycleAll ? presetsFolder : current.getParentDirectory();
    if (! folder.isDirectory())
        return {};

    // Depth 0 walks the tree; the deepest level lists a folder's own files only.
    juce::Array<juce::File> list;
    // Starting at maxPresetFolderDepth skips the recursion and lists only that folder's own files.
    collectPresetFiles (list, folder, juce::String ("*.") + presetFileExtension, cycleAll ? 0 : maxPresetFolderDepth);
    if (list.size() < 2)
        return {};

    // The file system keeps Kick and kick apart, so the current file is found
    // by its exact path; a name that matches no file exactly (typed in another
    // case) is found ignoring case.
    const auto path = current.getFullPathName();
    int i = list.indexOf (current);
    for (int k = 0; i < 0 && k < list.size(); ++k)
        if (list[k].getFullPathName().equalsIgnoreCase (path))
            i = k;
    if (i < 0)
        return {};
    // The index wraps around. With 5 files, stepping back from 0 gives (0 + 4) % 5 = 4, and
    // stepping forward from 4 gives 5 % 5 = 0.
    return list[(i + (forward ? 1 : list.size() - 1)) % list.size()];
}

void postGuiEvent (const juce::ValueTree& pluginData, const juce::Identifier& command, const juce::String& path)
{
    juce::ValueTree node (command);
    node.setProperty (id::filepath, path, nullptr);
    pluginData.getChildWithName (id::guievents).appendChild (node, nullptr);
}
} // namespace qrel
