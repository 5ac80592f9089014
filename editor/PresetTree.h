#pragma once

#include <juce_data_structures/juce_data_structures.h>

// Walking the preset folder tree in the order the preset menu shows it.
namespace qrel
{
// Deepest folder level below the presets folder that is still listed.
constexpr int maxPresetFolderDepth = 6;
// Preset files collected into one list or menu, at most (checked on entering a folder).
constexpr int maxListedPresetFiles = 65536;

// The folders directly inside folder, or the files matching pattern there
// (hidden ones included), sorted by comparePresetFiles.
juce::Array<juce::File> sortedPresetFolders (const juce::File& folder);
juce::Array<juce::File> sortedPresetFiles (const juce::File& folder, const juce::String& pattern);

// Appends the preset files of a folder tree in menu order: in every folder the
// contents of its sub-folders first, then its own files. Does nothing once
// list holds maxListedPresetFiles or when depth is beyond maxPresetFolderDepth.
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
