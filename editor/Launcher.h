#pragma once

#include <juce_core/juce_core.h>

namespace qrel
{
// Opens an existing folder in the desktop's file manager through xdg-open,
// with the path as a plain argument (no shell). False when there is no such
// folder or the launcher could not be started.
bool openInFileManager (const juce::File& folder);
} // namespace qrel
