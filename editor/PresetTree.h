#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <cstdint>
#include <set>
#include <utility>

// Walking the preset folder tree in the order the preset menu shows it.
namespace qrel
{
// Deepest folder level below the presets folder that is still listed.
constexpr int maxPresetFolderDepth = 6;
// Preset files collected into one list or menu, at most (checked on entering a folder).
constexpr int maxListedPresetFiles = 65536;

// The real folders a walk of the preset tree has reached, by device and inode:
// links (back into the tree, or two to one folder) never lead into a folder twice.
class PresetFolderVisits
{
public:
    // True the first time folder, or any link to it, is reached; false after
    // that, and for a folder whose identity cannot be read.
    bool reach (const juce::File& folder);

private:
    std::set<std::pair<std::uint64_t, std::uint64_t>> reached;
};

// The folders directly inside folder, or the files matching pattern there
// (hidden ones included), sorted by comparePresetFiles.
juce::Array<juce::File> sortedPresetFolders (const juce::File& folder);
juce::Array<juce::File> sortedPresetFiles (const juce::File& folder, const juce::String& pattern);

// The sub-folders of folder that the walk has not reached yet, sorted, and
// reached from now on. Real folders are taken before links to them, so a
// link beside its target does not take the target's place.
juce::Array<juce::File> sortedPresetFolders (const juce::File& folder, PresetFolderVisits& visits);

// Appends the preset files of a folder tree in menu order: in every folder the
// contents of its sub-folders first, then its own files; each real folder
// once. Does nothing once list holds maxListedPresetFiles or when depth is
// beyond maxPresetFolderDepth.
void collectPresetFiles (juce::Array<juce::File>& list, const juce::File& folder, const juce::String& pattern,
                         int depth);

// The preset before or after the one called programName (a name as "progname"
// holds it, sub-folders separated by backslashes), wrapping around. With
// cycleAll the whole tree below presetsFolder is walked, otherwise only the
// files beside the current one. An empty File when there is nothing to step
// to: no such preset in the list, fewer than two presets, no folder.
juce::File neighbourPreset (const juce::File& presetsFolder, const juce::String& programName, bool forward,
                            bool cycleAll);

// Appends a command node (loadprogram, exportprogram) with its "filepath" to
// the "guievents" child of the state; the processor runs it inside the append.
void postGuiEvent (const juce::ValueTree& pluginData, const juce::Identifier& command, const juce::String& path);
} // namespace qrel
