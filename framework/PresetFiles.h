#pragma once

#include <juce_core/juce_core.h>


// Preset files: naming, ordering and the place of a named preset.
namespace qrel
{
// Extension of preset files, without the dot.
extern const char* const presetFileExtension; // "brvnpreset"

// The program name of a preset file: its path below presetsFolder without the
// extension, folders separated by backslashes (Bass\Warm); for a file elsewhere,
// or when there is no presets folder, its name without the extension.
juce::String presetNameForFile (const juce::File& file, const juce::File& presetsFolder);

// The file of a program name below presetsFolder: backslashes (and slashes) name
// sub-folders. Empty, "." and ".." parts are dropped, so a name never leads out of
// the folder; an empty File when there is no folder or no name left.
juce::File presetFileForName (const juce::String& name, const juce::File& presetsFolder);

// The existing preset file a program name stands for. A backslash in a file's
// own name reads as a folder separator in presetFileForName; when that file is
// missing, the readings where backslashes belong to names are tried in turn
// (folders no deeper than maxFolders). presetFileForName's file when none exists.
juce::File existingPresetFileForName (const juce::String& name, const juce::File& presetsFolder, int maxFolders);

// A program name as the host gets it: backslashes become '|', and line breaks
// and other control characters spaces (a host's program list shows one line).
juce::String programNameForHost (const juce::String& name);

// Order of preset lists: Init first, then names compared naturally without regard
// to case, then extensions. Negative when a comes first.
int comparePresetFiles (juce::String a, juce::String b);
} // namespace qrel
