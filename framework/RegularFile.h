#pragma once

#include <juce_core/juce_core.h>

namespace qrel
{
// Reads a whole file that is a regular file (links resolved) of at most maxBytes.
// A device, FIFO, socket or folder is never opened for reading, and no more than
// maxBytes + 1 bytes are ever read: false for all of these, and when it can't be read.
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& destination);

// Replaces the file's content at once: written to a new file in the same folder,
// flushed to disk and renamed over it, so that a reader sees the old content or
// the new, never a part. False (and the file untouched) when that fails.
bool replaceFileAtomically (const juce::File& file, const void* data, size_t numBytes);

// Keeps what lies at the file's place (a file of any kind but a folder, also a
// link, as it is) under the name "<file name>.refused" beside it, in place of
// an older one: a file the plug-in refused to read is kept before a save
// replaces it. True when it is kept or nothing lies there.
bool keepRefusedFile (const juce::File& file);

// An exclusive lock on a lock file (created when missing; a regular file only),
// held while the object lives. It excludes other processes and other holders in
// this one (flock, not a per-process record lock). Waits at most timeoutMs for a
// holder to let go.
class ScopedFileLock
{
public:
    ScopedFileLock (const juce::File& lockFile, int timeoutMs);
    ~ScopedFileLock();

    enum class State
    {
        locked,
        busy,    // another holder kept it beyond the timeout
        unusable // no lock can be had on what lies there (a folder, a device, a link to nothing, ...)
    };

    State getState() const noexcept { return state; }
    bool isLocked() const noexcept { return state == State::locked; }

private:
    int fd = -1;
    State state = State::unusable;

    JUCE_DECLARE_NON_COPYABLE (ScopedFileLock)
};
} // namespace qrel
