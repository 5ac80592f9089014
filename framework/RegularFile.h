#pragma once

#include <juce_core/juce_core.h>

namespace qrel
{
// Reads a whole file that is a regular file (links resolved) of at most maxBytes.
// A device, FIFO, socket or folder is never opened for reading, and no more than
// maxBytes + 1 bytes are ever read: false for all of these, and when it can't be read.
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& destination);
} // namespace qrel
