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

// Order of preset lists: Init first, then names compared naturally without regard
// to case, then extensions. Negative when a comes first.
int comparePresetFiles (juce::String a, juce::String b);
} // namespace qrel
