#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace qrel
{
// Reads a whole file that is a regular file (links resolved) of at most maxBytes.
// A device, FIFO, socket or folder is never opened for reading, and no more than
// maxBytes + 1 bytes are ever read: false for all of these, and when it can't be read.
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& destination);

// Writes data to file whole or not at all: it goes into a new, short-named
// file beside it first (created exclusively, so concurrent writers never share
// one; the target's own name may leave no room for a longer name), which then
// takes the file's place, so a failed write leaves an existing file as it was
// and no temporary file behind. A symbolic link to a regular file is written
// through: its target gets the content and the link stays (a link to anything
// else is replaced by a plain file). A replaced file keeps its owner, group
// and permissions. Temporary files of writers killed mid-save, an hour old,
// are removed from the folder written. A failure carries the system's reason.
//
// Where a link's target lies in a folder that takes no new file, the save
// fails, or with orReplaceLink a plain file takes the link's place and the
// target stays as it was.
enum class LinkedTargetFolder { mustTakeTheFile, orReplaceLink };
juce::Result writeFileWhole (const juce::File& file, const void* data, size_t size,
                             LinkedTargetFolder linkedTargetFolder = LinkedTargetFolder::mustTakeTheFile);

// The number in writeFileWhole's next temporary file name (.brivane-<hex>.tmp):
// random, so that writers seldom meet; a name already taken is passed over.
// Tests replace it to put something under the next name first.
extern std::function<juce::uint32()> temporaryFileNumber;

// Keeps what lies at the file's place (a file of any kind but a folder; a link
// to a regular file as that file, which a save writes through, any other link
// as it is) under the name "<file name>.refused" beside it, in place of
// an older one: a file the plug-in refused to read is kept before a save
// replaces it. True when it is kept or nothing lies there.
bool keepRefusedFile (const juce::File& file);

// An exclusive lock on a lock file (created when missing; a regular file only),
// or on a folder, held while the object lives. It excludes other processes and
// other holders in this one (flock, not a per-process record lock). Waits at
// most timeoutMs for a holder to let go.
class ScopedFileLock
{
public:
    enum class Kind { lockFile, folder };

    ScopedFileLock (const juce::File& lockFile, int timeoutMs, Kind kind = Kind::lockFile);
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
