#pragma once

#include <juce_events/juce_events.h>

namespace qrel
{
// The per-user settings file in memory: the properties of JUCE's properties-file
// XML (a "PROPERTIES" root of "VALUE" elements with "name" and "val"), read
// through the bounded XML reader, with a change broadcast and a delayed save.
//
// Several processes (hosts, scanners) share the file. A save writes only the
// keys this object changed since they were last written, merged into the file
// as it is on disk at that moment, under a lock file beside it, and replaces
// the file at once; keys another process wrote stay as it wrote them.
class SettingsFile final : public juce::PropertySet,
                           public juce::ChangeBroadcaster,
                           private juce::Timer
{
public:
    // Reads the file; an empty File keeps the values in memory only. A file
    // that is refused (not a regular file, too large, too deep, malformed)
    // gives no values.
    explicit SettingsFile (const juce::File& file);
    // Writes what is still pending: when another process holds the lock file
    // beyond lockTimeoutMs, under the settings folder's lock instead, and
    // without a lock rather than not at all.
    ~SettingsFile() override;

    // Writes the pending changes now (see above). While the file on disk is
    // refused, only a change by the user replaces it: the plug-in's own writes
    // (see AutomaticWrites) alone leave it as it is, and the refused file is
    // kept beside it (see keepRefusedFile) before it is replaced. Where the lock
    // file can hold no lock (a folder, a FIFO, ...), the settings folder is
    // locked instead; a lock that another process holds beyond lockTimeoutMs
    // puts the save off by millisecondsBeforeSaving (and the tries that follow
    // wait only retryLockTimeoutMs). A settings file that links into a folder
    // that takes no new file is replaced by the saved one. True when nothing
    // is left pending. Never called on the audio thread.
    bool saveChanges();

    const juce::File& getFile() const noexcept { return file; }

    static constexpr int millisecondsBeforeSaving = 3000;
    static constexpr int lockTimeoutMs = 2000;
    static constexpr int retryLockTimeoutMs = 50;

    // Marks the writes made on this thread while it lives as the plug-in's own
    // (defaults filled in, values set at every construction) rather than the user's.
    struct AutomaticWrites
    {
        AutomaticWrites() noexcept;
        ~AutomaticWrites();
        JUCE_DECLARE_NON_COPYABLE (AutomaticWrites)
    };

    enum class DiskState { missing, read, refused };

    // The keys and values of the file in file order (a value stored as an XML
    // child reads as that element's single-line text, as JUCE reads it), as
    // valid UTF-8 (toValidUtf8).
    static DiskState read (const juce::File& file, juce::StringPairArray& values);

    // The file's bytes for the values, as JUCE's properties file writes them;
    // keys and values as valid UTF-8, so that read gives back what is written.
    static juce::MemoryBlock format (const juce::StringPairArray& values);

protected:
    void propertyChanged() override;

private:
    void timerCallback() override;
    bool save (bool lastChance);

    const juce::File file;
    juce::StringPairArray lastSeen { false }; // the values as of the last change seen
    juce::StringArray changedKeys;            // changed here and not yet written
    bool userChangePending = false;
    bool lockWasBusy = false; // the last try found the lock file held

    JUCE_DECLARE_NON_COPYABLE (SettingsFile)
};
} // namespace qrel
