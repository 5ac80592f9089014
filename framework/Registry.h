#pragma once

#include <juce_core/juce_core.h>

// Per-user string values addressed like registry paths
// ("HKEY_CURRENT_USER\Software\Quenrill\Brivane\DataPath": key, then value
// name as the last component). On this platform they live in a small XML
// store of our own in the user's config folder; keys ignore case.
namespace qrel::registry
{
// The stored text, or an empty string when the value or the store is missing.
juce::String getValue (const juce::String& path);
// Stores the text (as valid UTF-8); false when the store cannot be written. A
// store that was refused on read is kept beside it as "registry.xml.refused".
bool setValue (const juce::String& path, const juce::String& text);
// Removes the value; false when it was not there or the store cannot be written.
bool deleteValue (const juce::String& path);
// Where the values are kept; an empty File when the user has no config folder.
juce::File getStoreFile();
} // namespace qrel::registry
