#pragma once

#include <juce_core/juce_core.h>

namespace qrel
{
// The default data folder, "Quenrill/Brivane" in the user's application-data
// folder, neither redirected nor created; an empty File when the user has no
// such folder. The settings file lives here whatever "DataPath" says.
juce::File getDefaultDataFolder();

// The data folder: the directory named by the per-user value "DataPath" when
// that is an existing absolute directory, else the default one; created when
// missing. An empty File when it cannot be had: callers must then not form
// paths from it (a child of an empty File lies at the filesystem root).
juce::File getDataFolder();

// The data folder's child folder of that name, created when missing; an empty
// File when it cannot be had.
juce::File getDataSubfolder (const juce::String& name);

// getDataSubfolder ("Presets").
juce::File getPresetsFolder();

// Registry path of the value that may move the data folder.
extern const char* const dataPathRegistryValue;
} // namespace qrel
