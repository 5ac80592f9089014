#include "framework/SettingsFile.h"

#include "framework/BoundedXml.h"
#include "framework/RegularFile.h"

#include <limits>
#include <optional>

namespace qrel
{
namespace
{
const char* const fileTag = "PROPERTIES";
const char* const valueTag = "VALUE";
const char* const nameAttribute = "name";
const char* const valueAttribute = "val";

thread_local int automaticWritesDepth = 0;

int indexOfKey (const juce::StringPairArray& values, const juce::String& key)
{
    return values.getAllKeys().indexOf (key, false); // keys compare with case
}

bool hasElementAfterText (const juce::XmlElement& e)
{
    bool afterText = false;
    for (auto* child = e.getFirstChildElement(); child != nullptr; child = child->getNextElement())
    {
        if (child->isTextElement())
            afterText = true;
        else if (afterText || hasElementAfterText (*child))
            return true;
    }
    return false;
}

// A value stored as XML reads as its one-line text, as JUCE reads it. JUCE's
// one-line writer indents an element that follows text, and then writes its
// missing line break through a null pointer: such a value is written with
// empty line breaks instead, which costs only some spaces between elements.
juce::String valueText (const juce::XmlElement& value)
{
    auto format = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    if (hasElementAfterText (value))
    {
        format.newLineChars = "";
        format.lineWrapLength = std::numeric_limits<int>::max();
    }
    return value.toString (format);
}
} // namespace

SettingsFile::AutomaticWrites::AutomaticWrites() noexcept { ++automaticWritesDepth; }
SettingsFile::AutomaticWrites::~AutomaticWrites() { --automaticWritesDepth; }

SettingsFile::SettingsFile (const juce::File& f) : juce::PropertySet (false), file (f)
{
    if (file != juce::File())
        read (file, getAllProperties());
    lastSeen = getAllProperties();
}

SettingsFile::~SettingsFile()
{
    stopTimer();
    save (true);
}

SettingsFile::DiskState SettingsFile::read (const juce::File& file, juce::StringPairArray& values)
{
    values.clear();
    if (! file.exists())
        return DiskState::missing;

    const auto xml = readXmlFile (file);
    if (xml == nullptr || ! xml->hasTagName (fileTag))
        return DiskState::refused;

    for (auto* e : xml->getChildWithTagNameIterator (valueTag))
    {
        const auto name = e->getStringAttribute (nameAttribute);
        if (name.isNotEmpty())
            values.set (toValidUtf8 (name), toValidUtf8 (e->getFirstChildElement() != nullptr
                                                             ? valueText (*e->getFirstChildElement())
                                                             : e->getStringAttribute (valueAttribute)));
    }
    return DiskState::read;
}

juce::MemoryBlock SettingsFile::format (const juce::StringPairArray& values)
{
    // A value that is XML is stored as such, as JUCE stores it. The value may
    // come from a file, so it is parsed through the bounded reader, and only
    // as deep as leaves the whole file readable again.
    XmlRules valueRules;
    valueRules.maxDepth = maxXmlDepth - 2;

    juce::XmlElement doc (fileTag);
    for (int i = 0; i < values.size(); ++i)
    {
        const auto value = toValidUtf8 (values.getAllValues()[i]);
        auto* e = doc.createNewChildElement (valueTag);
        e->setAttribute (nameAttribute, toValidUtf8 (values.getAllKeys()[i]));
        if (auto child = parseBoundedXml (value, valueRules))
            e->addChildElement (child.release());
        else
            e->setAttribute (valueAttribute, value);
    }

    juce::MemoryOutputStream out;
    doc.writeTo (out, {});
    return out.getMemoryBlock();
}

void SettingsFile::propertyChanged()
{
    // Called with the set's lock held, once per change; the keys that differ
    // from the last change seen are the ones changed here. Their text is kept
    // as valid UTF-8 (a folder name of other bytes, say), as the file holds it.
    auto& now = getAllProperties();
    const auto mark = [this] (const juce::String& key) { changedKeys.addIfNotAlreadyThere (key); };
    for (int i = 0; i < now.size(); ++i)
    {
        const int j = indexOfKey (lastSeen, now.getAllKeys()[i]);
        if (j < 0 || lastSeen.getAllValues()[j] != now.getAllValues()[i])
        {
            now.set (now.getAllKeys()[i], toValidUtf8 (now.getAllValues()[i]));
            mark (now.getAllKeys()[i]);
        }
    }
    for (const auto& key : lastSeen.getAllKeys())
        if (indexOfKey (now, key) < 0)
            mark (key);
    lastSeen = now;

    if (automaticWritesDepth == 0)
        userChangePending = true;

    sendChangeMessage();
    if (file != juce::File())
        startTimer (millisecondsBeforeSaving);
}

void SettingsFile::timerCallback()
{
    saveChanges();
}

bool SettingsFile::saveChanges()
{
    return save (false);
}

bool SettingsFile::save (bool lastChance)
{
    stopTimer();

    juce::StringPairArray changed (false);
    juce::StringArray removed;
    bool byUser = false;
    {
        const juce::ScopedLock sl (getLock());
        if (changedKeys.isEmpty())
            return true;
        const auto& now = getAllProperties();
        for (const auto& key : changedKeys)
        {
            const int i = indexOfKey (now, key);
            if (i >= 0)
                changed.set (key, now.getAllValues()[i]);
            else
                removed.add (key);
        }
        byUser = userChangePending;
    }

    if (file == juce::File() || ! file.getParentDirectory().createDirectory())
        return false;

    {
        // The lock file is never replaced or removed, so every process locks the same one.
        // Where it can hold no lock, or at the last chance its holder has not let go in
        // time, the settings folder itself is locked: sessions in the same straits still
        // exclude each other. Without either the file is still written: a change lost is
        // worse than a race. Once a holder has kept a lock past a whole wait, the tries
        // that follow wait only briefly: a hung holder must not stall this thread at every try.
        const int timeoutMs = lockWasBusy && ! lastChance ? retryLockTimeoutMs : lockTimeoutMs;
        const ScopedFileLock fileLock (file.getSiblingFile (file.getFileName() + ".lock"), timeoutMs);
        std::optional<ScopedFileLock> folderLock;
        if (fileLock.getState() == ScopedFileLock::State::unusable || (lastChance && ! fileLock.isLocked()))
            folderLock.emplace (file.getParentDirectory(), timeoutMs, ScopedFileLock::Kind::folder);
        lockWasBusy = fileLock.getState() == ScopedFileLock::State::busy
                      || (folderLock.has_value() && folderLock->getState() == ScopedFileLock::State::busy);
        if (lockWasBusy && ! lastChance)
        {
            startTimer (millisecondsBeforeSaving); // the values stay pending for the next try
            return false;
        }

        juce::StringPairArray merged (false);
        if (read (file, merged) == DiskState::refused && ! (byUser && keepRefusedFile (file)))
            return false; // whoever made that file may want it back
        for (int i = 0; i < changed.size(); ++i)
            merged.set (changed.getAllKeys()[i], changed.getAllValues()[i]);
        for (const auto& key : removed)
            merged.remove (juce::StringRef (key));

        // JUCE writes every character beyond ASCII as a reference of up to ten
        // bytes: a file larger than the reader takes would lose every value.
        const auto bytes = format (merged);
        if (bytes.getSize() > maxXmlFileBytes
            || writeFileWhole (file, bytes.getData(), bytes.getSize(), LinkedTargetFolder::orReplaceLink).failed())
            return false;
    }

    // What changed again while the file was written stays pending.
    const juce::ScopedLock sl (getLock());
    const auto& now = getAllProperties();
    for (int i = 0; i < changed.size(); ++i)
    {
        const int j = indexOfKey (now, changed.getAllKeys()[i]);
        if (j >= 0 && now.getAllValues()[j] == changed.getAllValues()[i])
            changedKeys.removeString (changed.getAllKeys()[i]);
    }
    for (const auto& key : removed)
        if (indexOfKey (now, key) < 0)
            changedKeys.removeString (key);
    if (changedKeys.isEmpty())
        userChangePending = false;
    return changedKeys.isEmpty();
}
} // namespace qrel
