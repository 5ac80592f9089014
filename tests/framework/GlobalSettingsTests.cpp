#include "TestProcessor.h"
#include "../host/TestHost.h"

#include "framework/BoundedXml.h"
#include "framework/DataFolder.h"
#include "framework/RegularFile.h"
#include "framework/SettingsFile.h"
#include "tests/support/LockedFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace brivane::test;
namespace id = qrel::id;

namespace
{
juce::File settingsFile()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Quenrill/Brivane/Brivane.settings");
}

juce::String storedValue (const juce::String& key)
{
    if (auto xml = juce::parseXML (settingsFile()))
        for (auto* e : xml->getChildIterator())
            if (e->getStringAttribute ("name") == key)
                return e->getStringAttribute ("val");
    return "<missing>";
}
} // namespace

TEST (GlobalSettings, FirstInstanceWritesDefaultsThatOutliveIt)
{
    const brivane::test::ScopedFreshHome home; // this test makes the first instance
    ASSERT_FALSE (settingsFile().exists());
    {
        TestProcessor p;
        EXPECT_EQ (p.globalParams.getProperty (id::guicolorscheme).toString(), "bright");
    }
    // The last instance saves what is still pending.
    ASSERT_TRUE (settingsFile().existsAsFile());
    EXPECT_EQ (storedValue ("tooltips"), "1");
    EXPECT_EQ (storedValue ("cycleallpresets"), "0");
    EXPECT_EQ (storedValue ("guiscale"), "125.0");
    EXPECT_EQ (storedValue ("tuning"), "440.0");
    EXPECT_EQ (storedValue ("guicolorscheme"), "bright");
    EXPECT_EQ (storedValue ("guirate"), "30.0");

    // A new first instance reads them back, as text.
    TestProcessor again;
    EXPECT_EQ (again.globalParams.getProperty (id::guiscale).toString(), "125.0");
}

TEST (GlobalSettings, ChangesReachTheOtherInstanceAndTheFile)
{
    TestProcessor a, b;
    ASSERT_NE (qrel::GlobalSettings::getSharedFile(), nullptr);

    a.globalParams.setProperty (id::guiscale, 150.0, nullptr);
    EXPECT_EQ (qrel::GlobalSettings::getSharedFile()->getValue ("guiscale"), "150.0");
    pumpMessages (50); // the file announces its change asynchronously
    EXPECT_EQ (b.globalParams.getProperty (id::guiscale).toString(), "150.0");

    // Another instance's tuning applies here as well, limited.
    b.globalParams.setProperty (id::tuning, 520.0, nullptr);
    pumpMessages (50);
    EXPECT_EQ (a.globalParams.getProperty (id::tuning).toString(), "520.0");
    EXPECT_DOUBLE_EQ (qrel::referencePitch, 500.0);

    // A rate of 0 from another instance gives the slowest timer, not a stall.
    b.globalParams.setProperty (id::guirate, 0.0, nullptr);
    pumpMessages (50);
    EXPECT_EQ (a.getTimerInterval(), 1000);
    b.globalParams.setProperty (id::tuning, 440.0, nullptr);
}

TEST (GlobalSettings, EqualTextIsNotWrittenAgain)
{
    const brivane::test::ScopedFreshHome home; // this test makes the first instance
    TestProcessor a;
    auto* file = qrel::GlobalSettings::getSharedFile();
    ASSERT_NE (file, nullptr);

    struct Counter : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    } counter;
    pumpMessages (20);
    file->addChangeListener (&counter);

    a.globalParams.setProperty (id::guiscale, "125.0", nullptr); // same text as the stored double
    pumpMessages (50);
    EXPECT_EQ (counter.count, 0);

    a.globalParams.setProperty (id::guiscale, 100.0, nullptr);
    pumpMessages (50);
    EXPECT_EQ (counter.count, 1);
    file->removeChangeListener (&counter);
}

namespace
{
juce::StringPairArray storedValues (const juce::File& file = settingsFile())
{
    juce::StringPairArray values (false);
    EXPECT_EQ (qrel::SettingsFile::read (file, values), qrel::SettingsFile::DiskState::read);
    return values;
}

bool writeSettings (const juce::File& file, const std::initializer_list<std::pair<const char*, const char*>>& values)
{
    juce::StringPairArray pairs (false);
    for (const auto& [key, value] : values)
        pairs.set (key, value);
    const auto bytes = qrel::SettingsFile::format (pairs);
    return file.getParentDirectory().createDirectory() && file.replaceWithData (bytes.getData(), bytes.getSize());
}

// Waits (up to 30 s) until each named settings_writer process has read the
// file and said so beside it.
void waitUntilReady (std::initializer_list<const char*> names)
{
    const auto ready = [] (const char* name) { return settingsFile().getSiblingFile (juce::String ("ready-") + name).exists(); };
    for (int waited = 0; ! std::all_of (names.begin(), names.end(), ready) && waited < 30000; waited += 10)
        juce::Thread::sleep (10);
}
} // namespace

// The factory builds a processor whatever lies at the settings file's place:
// a refused file gives the defaults and stays as it is until the user changes
// a setting (filling in defaults is not such a change); then it is kept beside
// the new file.
TEST (GlobalSettings, HostileFilesGiveTheDefaultsAndStayUntilTheUserChangesASetting)
{
    const auto valid = juce::String ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"guiscale\" val=\"150.0\"/>");
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
    } cases[] = {
        { "nested", [&] (const juce::File& f) { return f.replaceWithText (valid + juce::String::repeatedString ("<n>", 30000) + juce::String::repeatedString ("</n>", 30000) + "</PROPERTIES>"); } },
        { "unclosed", [&] (const juce::File& f) { return f.replaceWithText (valid + juce::String::repeatedString ("<n>", 30000)); } },
        { "huge", [&] (const juce::File& f) { return f.replaceWithText (valid + "<!--" + juce::String::repeatedString ("x", 1 << 20) + "--></PROPERTIES>"); } },
        { "binary", [] (const juce::File& f) { return f.replaceWithData ("PROP\x01\x00\x00\x00\xff\xfe", 10); } },
        { "fifo", [] (const juce::File& f) { return ::mkfifo (f.getFullPathName().toRawUTF8(), 0600) == 0; } },
        { "zero", [] (const juce::File& f) { return juce::File ("/dev/zero").createSymbolicLink (f, true); } },
        { "folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
    };
    for (const auto& c : cases)
    {
        const brivane::test::ScopedFreshHome home;
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (c.make (settingsFile())) << c.name;
        const auto kind = [] { struct stat info {}; ::lstat (settingsFile().getFullPathName().toRawUTF8(), &info); return info.st_mode & S_IFMT; };
        const auto before = kind();
        juce::MemoryBlock bytesBefore;
        if (before == S_IFREG) // the test's own reader would wait on the FIFO
            settingsFile().loadFileAsData (bytesBefore);

        {
            TestProcessor p;
            EXPECT_EQ (p.globalParams.getProperty (id::guiscale).toString(), "125.0") << c.name;
            EXPECT_EQ (p.globalParams.getProperty (id::guicolorscheme).toString(), "bright") << c.name;
        }
        EXPECT_EQ (kind(), before) << c.name;
        if (before == S_IFREG)
        {
            juce::MemoryBlock bytesAfter;
            settingsFile().loadFileAsData (bytesAfter);
            EXPECT_TRUE (bytesAfter == bytesBefore) << c.name;
        }

        if (before == S_IFDIR)
            continue; // nothing can replace a folder
        {
            TestProcessor p;
            p.globalParams.setProperty (id::guiscale, 100.0, nullptr);
        }
        const auto stored = storedValues();
        EXPECT_EQ (stored["guiscale"], "100.0") << c.name;
        EXPECT_EQ (stored["guicolorscheme"], "bright") << c.name;

        // What was there is kept beside it, as it was.
        const auto kept = settingsFile().getSiblingFile ("Brivane.settings.refused").getFullPathName();
        struct stat info {};
        ASSERT_EQ (::lstat (kept.toRawUTF8(), &info), 0) << c.name;
        EXPECT_EQ (info.st_mode & S_IFMT, before) << c.name;
        if (before == S_IFREG)
        {
            juce::MemoryBlock keptBytes;
            juce::File (kept).loadFileAsData (keptBytes);
            EXPECT_TRUE (keptBytes == bytesBefore) << c.name;
        }
    }
}

TEST (GlobalSettings, TheNewestRefusedFileIsKept)
{
    const brivane::test::ScopedFreshHome home;
    const auto kept = settingsFile().getSiblingFile ("Brivane.settings.refused");
    for (const auto* text : { "<PROPERTIES><VALUE name=\"a\" val=\"1\"/>", "<PROPERTIES><VALUE name=\"b\" val=\"2\"/>" })
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (settingsFile().replaceWithText (text)); // unclosed: refused
        qrel::SettingsFile mine (settingsFile());
        mine.setValue ("guiscale", "150.0");
        ASSERT_TRUE (mine.saveChanges());
        EXPECT_EQ (storedValues()["guiscale"], "150.0");
        EXPECT_EQ (kept.loadFileAsString(), text);
    }
}

// A settings file kept elsewhere and linked in (as dotfile managers do) stays
// linked: saves go to the file it names, and a refused one is kept first.
TEST (GlobalSettings, ALinkedSettingsFileStaysLinked)
{
    const brivane::test::ScopedFreshHome home;
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    const auto real = settingsFile().getParentDirectory().getSiblingFile ("dotfiles").getChildFile ("Brivane.settings");
    ASSERT_TRUE (real.getParentDirectory().createDirectory());
    const juce::String refused ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/>"); // unclosed
    ASSERT_TRUE (real.replaceWithText (refused));
    ASSERT_TRUE (real.createSymbolicLink (settingsFile(), true));

    for (const auto* scale : { "150.0", "100.0" })
    {
        qrel::SettingsFile mine (settingsFile());
        mine.setValue ("guiscale", scale);
        ASSERT_TRUE (mine.saveChanges());
        EXPECT_TRUE (settingsFile().isSymbolicLink());
        EXPECT_EQ (storedValues()["guiscale"], scale);
        EXPECT_EQ (settingsFile().getSiblingFile ("Brivane.settings.refused").loadFileAsString(), refused);
    }
}

// The file on disk changed since this process read it (another host saved):
// a save writes only what this process changed and keeps the rest.
TEST (GlobalSettings, ASaveMergesIntoTheFileAsItIsNow)
{
    const brivane::test::ScopedFreshHome home;
    ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "125.0" }, { "tuning", "440.0" } }));
    qrel::SettingsFile mine (settingsFile());
    ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "150.0" }, { "tuning", "440.0" }, { "other", "x" } }));

    mine.setValue ("tooltips", "0");
    mine.setValue ("tuning", "442.0");
    ASSERT_TRUE (mine.saveChanges());
    auto stored = storedValues();
    EXPECT_EQ (stored.getAllKeys().joinIntoString (","), "guiscale,tuning,other,tooltips");
    EXPECT_EQ (stored["guiscale"], "150.0"); // not reverted to what this process read
    EXPECT_EQ (stored["tuning"], "442.0");
    EXPECT_EQ (stored["other"], "x");
    EXPECT_EQ (stored["tooltips"], "0");

    // Saved keys are not written again; a removed one goes.
    ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "175.0" }, { "tuning", "430.0" }, { "tooltips", "0" } }));
    mine.removeValue ("tooltips");
    ASSERT_TRUE (mine.saveChanges());
    stored = storedValues();
    EXPECT_EQ (stored.getAllKeys().joinIntoString (","), "guiscale,tuning");
    EXPECT_EQ (stored["tuning"], "430.0");

    // Only the file and its lock file are left in the folder.
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 2);
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*"), 0);
}

TEST (GlobalSettings, ASaveWaitsForTheLockAndKeepsTheChangeWhenItGivesUp)
{
    const brivane::test::ScopedFreshHome home;
    ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "125.0" } }));
    qrel::SettingsFile mine (settingsFile());
    mine.setValue ("guiscale", "150.0");
    {
        // Another writer holds the lock and never lets go.
        const qrel::ScopedFileLock held (settingsFile().getSiblingFile ("Brivane.settings.lock"), 0);
        ASSERT_TRUE (held.isLocked());
        EXPECT_FALSE (mine.saveChanges());
        EXPECT_EQ (storedValues()["guiscale"], "125.0");

        // The tries that follow wait only briefly: a hung holder does not stall the thread at each.
        const auto retried = juce::Time::getMillisecondCounter();
        EXPECT_FALSE (mine.saveChanges());
        EXPECT_LT (juce::Time::getMillisecondCounter() - retried, juce::uint32 (qrel::SettingsFile::lockTimeoutMs / 2));
    }
    // Saved at the next chance, with no further change.
    EXPECT_TRUE (pumpUntil ([] { return storedValues()["guiscale"] == "150.0"; },
                            qrel::SettingsFile::millisecondsBeforeSaving + 2000));

    // The last save waits for a holder that never lets go only a while, then
    // writes rather than lose the change.
    const qrel::ScopedFileLock held (settingsFile().getSiblingFile ("Brivane.settings.lock"), 0);
    ASSERT_TRUE (held.isLocked());
    const auto start = juce::Time::getMillisecondCounter();
    {
        qrel::SettingsFile last (settingsFile());
        last.setValue ("tuning", "442.0");
    }
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, juce::uint32 (qrel::SettingsFile::lockTimeoutMs));
    const auto stored = storedValues();
    EXPECT_EQ (stored["tuning"], "442.0");
    EXPECT_EQ (stored["guiscale"], "150.0");
}

// Text that is not valid UTF-8 (a folder name of CESU-8 or Latin-1 bytes) is
// stored as valid UTF-8, whether it is set or read from the file, so that the
// file written is read again and keeps every value.
TEST (GlobalSettings, TextThatIsNotUtf8IsStoredSoThatTheFileReadsBack)
{
    const auto bytes = [] (const char* raw) { // as held, not decoded on the way in
        return juce::String (juce::CharPointer_UTF8 (raw), juce::CharPointer_UTF8 (raw + std::strlen (raw)));
    };
    const auto held = [] (const juce::String& text) { return std::string (text.toRawUTF8()); };
    const struct
    {
        const char* raw;
        const char* set;      // as stored when set
        const char* fromFile; // as read from the file (a file JUCE finds no UTF-8 in reads as Windows-1252)
    } cases[] = {
        { "/home/u/\xed\xa0\xbd\xed\xb8\x80/x", "/home/u/\xf0\x9f\x98\x80/x", "/home/u/\xf0\x9f\x98\x80/x" }, // CESU-8 pair
        { "/a\xed\xa0\x80" "b\xed\xbf\xbf", "/a\xef\xbf\xbd" "b\xef\xbf\xbd", "/a\xef\xbf\xbd" "b\xef\xbf\xbd" }, // lone surrogates
        { "/home/u/caf\xe9", "/home/u/caf\xef\xbf\xbd", "/home/u/caf\xc3\xa9" },                                 // Latin-1
        { "\xf4\x90\x80\x80/\xf8\x88\x80\x80\x80", "\xef\xbf\xbd/\xef\xbf\xbd\xef\xbf\xbd", nullptr },           // beyond U+10FFFF
        { "\xc0\xbc\xc3\xa4\x80\xc3", "\xef\xbf\xbd\xc3\xa4\xef\xbf\xbd\xef\xbf\xbd", nullptr },                // overlong, stray, cut short
        { "/u/\xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xb5", "/u/\xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xb5", "/u/\xc3\xa4\xe2\x82\xac\xf0\x9f\x8e\xb5" },
    };
    for (const auto& c : cases)
    {
        {
            const brivane::test::ScopedFreshHome home;
            ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "125.0" } }));
            {
                qrel::SettingsFile mine (settingsFile());
                mine.setValue ("lastexportfolder", bytes (c.raw));
                EXPECT_EQ (held (mine.getValue ("lastexportfolder")), c.set);
                EXPECT_TRUE (mine.saveChanges());
            }
            qrel::SettingsFile again (settingsFile());
            EXPECT_EQ (held (again.getValue ("lastexportfolder")), c.set);
            EXPECT_EQ (again.getValue ("guiscale"), "125.0") << c.set;

            // Written as they are, the values read back the same.
            juce::StringPairArray raw (false);
            raw.set ("lastexportfolder", bytes (c.raw));
            const auto written = qrel::SettingsFile::format (raw);
            ASSERT_TRUE (settingsFile().replaceWithData (written.getData(), written.getSize()));
            EXPECT_EQ (held (storedValues()["lastexportfolder"]), c.set);
        }
        {
            // The same bytes raw in the file, as another tool may leave them.
            const brivane::test::ScopedFreshHome home;
            ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
            const auto text = std::string ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"lastexportfolder\" val=\"")
                              + c.raw + "\"/><VALUE name=\"guiscale\" val=\"125.0\"/></PROPERTIES>";
            ASSERT_TRUE (settingsFile().replaceWithData (text.data(), text.size()));
            std::string read;
            {
                qrel::SettingsFile mine (settingsFile());
                read = held (mine.getValue ("lastexportfolder"));
                if (c.fromFile != nullptr)
                {
                    EXPECT_EQ (read, c.fromFile);
                }
                EXPECT_TRUE (qrel::isValidUtf8 (reinterpret_cast<const uint8_t*> (read.data()), read.size())) << c.set;
                mine.setValue ("tuning", "442.0");
                EXPECT_TRUE (mine.saveChanges());
            }
            const auto stored = storedValues();
            EXPECT_EQ (held (stored["lastexportfolder"]), read);
            EXPECT_EQ (stored["guiscale"], "125.0") << c.set;
            EXPECT_EQ (stored["tuning"], "442.0") << c.set;
        }
    }
}

TEST (GlobalSettings, AFileTooLargeToBeReadAgainIsNotWritten)
{
    const brivane::test::ScopedFreshHome home;
    ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "125.0" } }));
    qrel::SettingsFile mine (settingsFile());
    // Under the reader's limit as text, beyond it as JUCE writes it ("&#228;" each).
    mine.setValue ("lastexportfolder", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), int (qrel::maxXmlFileBytes / 4)));
    EXPECT_FALSE (mine.saveChanges());
    EXPECT_EQ (storedValues().size(), 1);
}

// Two processes (two hosts, or a host and a scanner) that read the file, then
// save in turns as fast as they can: no key either wrote is lost or reverted,
// whether they share the lock file or, where it can hold no lock, the folder's.
TEST (GlobalSettings, TwoProcessesSavingTheFileKeepEachOthersKeys)
{
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toRawUTF8(); };
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
    } locks[] = {
        { "lock file", [] (const juce::File&) { return true; } },
        { "folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { "fifo", [&] (const juce::File& f) { return ::mkfifo (path (f), 0666) == 0; } },
        { "dangling link", [&] (const juce::File& f) { return ::symlink (path (f.getSiblingFile ("missing/lock")), path (f)) == 0; } },
    };
    for (const auto& lock : locks)
    {
        const brivane::test::ScopedFreshHome home;
        ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "125.0" }, { "tuning", "440.0" }, { "tooltips", "1" } }));
        ASSERT_TRUE (lock.make (settingsFile().getSiblingFile ("Brivane.settings.lock"))) << lock.name;

        constexpr int rounds = 40;
        juce::ChildProcess a, b;
        const auto start = [&] (juce::ChildProcess& process, const char* name, const char* change) {
            return process.start (juce::StringArray { BRIVANE_SETTINGS_WRITER, settingsFile().getFullPathName(), name,
                                                      juce::String (rounds), change }, 0);
        };
        ASSERT_TRUE (start (a, "a", "guiscale=150.0"));
        ASSERT_TRUE (start (b, "b", "tuning=442.0"));

        // Both have read the file before either writes.
        waitUntilReady ({ "a", "b" });
        ASSERT_TRUE (settingsFile().getSiblingFile ("go-a").create());
        ASSERT_TRUE (settingsFile().getSiblingFile ("go-b").create());

        ASSERT_TRUE (a.waitForProcessToFinish (60000));
        ASSERT_TRUE (b.waitForProcessToFinish (60000));
        EXPECT_EQ (a.getExitCode(), 0u) << lock.name;
        EXPECT_EQ (b.getExitCode(), 0u) << lock.name;

        const auto stored = storedValues();
        EXPECT_EQ (stored["guiscale"], "150.0") << lock.name;
        EXPECT_EQ (stored["tuning"], "442.0") << lock.name;
        EXPECT_EQ (stored["tooltips"], "1") << lock.name;
        int lost = 0;
        for (int i = 0; i < rounds; ++i)
            for (auto* name : { "a", "b" })
                lost += stored[juce::String (name) + "-" + juce::String (i)] != juce::String (i) ? 1 : 0;
        EXPECT_EQ (lost, 0) << lock.name;
    }
}

// Two sessions of the product (two processes; where the test runs as root, as
// an unprivileged user, whom file modes bind) read the file, then each changes
// one setting and ends, both at once. Whatever lies where the lock file should
// be, the file keeps both changes and every other setting.
TEST (GlobalSettings, TwoSessionsKeepEachOthersSettingsWhateverTheLockFileIs)
{
    const bool asRoot = ::geteuid() == 0;
    constexpr uid_t user = 65534; // nobody
    const auto path = [] (const juce::File& f) { return f.getFullPathName().toRawUTF8(); };
    const struct
    {
        const char* name;
        std::function<bool (const juce::File&)> make;
        bool held = false;
    } cases[] = {
        { "folder", [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { "fifo", [&] (const juce::File& f) { return ::mkfifo (path (f), 0666) == 0; } },
        { "dangling link", [&] (const juce::File& f) { return ::symlink (path (f.getSiblingFile ("missing/lock")), path (f)) == 0; } },
        { "link to /dev/null", [&] (const juce::File& f) { return ::symlink ("/dev/null", path (f)) == 0; } },
        // The root's own where the test runs as root, as a host run under sudo leaves it.
        { "not writable", [&] (const juce::File& f) { return f.create().wasOk() && ::chmod (path (f), 0444) == 0; } },
        // Also not writable: a lock had through a read-only descriptor still excludes.
        { "held by a hung process", [&] (const juce::File& f) { return f.create().wasOk() && ::chmod (path (f), 0444) == 0; }, true },
    };
    for (const auto& c : cases)
    {
        const brivane::test::ScopedFreshHome home;
        ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "125.0" }, { "tuning", "440.0" }, { "tooltips", "0" } }));
        const auto folder = settingsFile().getParentDirectory();
        if (asRoot)
        {
            ASSERT_EQ (::chown (path (folder), user, user), 0);
        }
        const auto lock = settingsFile().getSiblingFile ("Brivane.settings.lock");
        ASSERT_TRUE (c.make (lock)) << c.name;
        const auto kind = [&] { struct stat info {}; ::lstat (path (lock), &info); return info.st_mode & S_IFMT; };
        const auto lockKind = kind();
        std::optional<qrel::ScopedFileLock> holder;
        if (c.held)
        {
            holder.emplace (lock, 0);
            ASSERT_TRUE (holder->isLocked());
        }

        juce::ChildProcess a, b;
        const auto start = [&] (juce::ChildProcess& process, const char* name, const char* change) {
            juce::StringArray args { BRIVANE_SETTINGS_WRITER, settingsFile().getFullPathName(), name, "session", change };
            if (asRoot)
                args.add (juce::String (user));
            return process.start (args, 0);
        };
        ASSERT_TRUE (start (a, "a", "guiscale=150.0")) << c.name;
        ASSERT_TRUE (start (b, "b", "tuning=442.0")) << c.name;
        waitUntilReady ({ "a", "b" });

        // Both end at the same moment: without a usable lock file they take
        // the folder's, and a stale holder of the lock file is waited for.
        const auto started = juce::Time::getMillisecondCounter();
        ASSERT_TRUE (settingsFile().getSiblingFile ("go-a").create()) << c.name;
        ASSERT_TRUE (settingsFile().getSiblingFile ("go-b").create()) << c.name;
        for (auto* session : { &a, &b })
        {
            ASSERT_TRUE (session->waitForProcessToFinish (30000)) << c.name;
            EXPECT_EQ (session->getExitCode(), 0u) << c.name;
        }
        if (c.held) // they waited for the holder before they wrote anyway
        {
            EXPECT_GE (juce::Time::getMillisecondCounter() - started, juce::uint32 (qrel::SettingsFile::lockTimeoutMs)) << c.name;
        }

        const auto stored = storedValues();
        EXPECT_EQ (stored["guiscale"], "150.0") << c.name;
        EXPECT_EQ (stored["tuning"], "442.0") << c.name;
        EXPECT_EQ (stored["tooltips"], "0") << c.name;
        EXPECT_EQ (stored["guicolorscheme"], "bright") << c.name; // a default the sessions filled in
        EXPECT_EQ (kind(), lockKind) << c.name; // left as it was
        EXPECT_FALSE (settingsFile().getSiblingFile ("Brivane.settings.refused").exists()) << c.name;
    }
}

namespace
{
constexpr uid_t nobody = 65534;

struct stat statOf (const juce::File& f)
{
    struct stat info {};
    ::lstat (f.getFullPathName().toRawUTF8(), &info);
    return info;
}

juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*"))
        names.add (f.getFileName());
    names.sort (false);
    return names;
}
} // namespace

// A host run once as root (under sudo, for real-time priority) over the
// user's private settings file leaves the file the user's: the user's next
// session still reads it.
TEST (GlobalSettings, ASessionAsRootLeavesTheUsersFileTheUsers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root writes over another user's file";
    const brivane::test::ScopedFreshHome home;
    ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "150.0" } })); // lacks the defaults: the session saves them
    const auto path = settingsFile().getFullPathName();
    ASSERT_EQ (::chown (path.toRawUTF8(), nobody, nobody), 0);
    ASSERT_EQ (::chmod (path.toRawUTF8(), 0600), 0);

    {
        TestProcessor p;
    }
    const auto info = statOf (settingsFile());
    EXPECT_EQ (info.st_uid, nobody);
    EXPECT_EQ (info.st_gid, nobody);
    EXPECT_EQ (info.st_mode & 07777, 0600u);
    const auto stored = storedValues();
    EXPECT_EQ (stored["guiscale"], "150.0");
    EXPECT_EQ (stored["guicolorscheme"], "bright"); // it was written
}

// A settings file linked from a store of dotfiles the user cannot write: the
// save still happens, the saved file takes the link's place (as a release
// that knew nothing of links did), and the store's file stays as it was.
TEST (GlobalSettings, ALinkIntoAStoreThatTakesNoFileIsReplacedByTheSavedFile)
{
    const brivane::test::ScopedFreshHome home;
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    const auto real = home.folder.getChildFile ("dotfiles/Brivane.settings");
    ASSERT_TRUE (writeSettings (real, { { "guiscale", "125.0" }, { "tuning", "440.0" } }));
    ASSERT_TRUE (real.createSymbolicLink (settingsFile(), true));
    const brivane::test::LockedFolder locked (real.getParentDirectory());
    if (locked.reason.isEmpty())
        GTEST_SKIP() << "no folder here refuses this user's files";

    qrel::SettingsFile mine (settingsFile());
    mine.setValue ("guiscale", "150.0");
    ASSERT_TRUE (mine.saveChanges());
    EXPECT_FALSE (settingsFile().isSymbolicLink());
    const auto stored = storedValues();
    EXPECT_EQ (stored["guiscale"], "150.0");
    EXPECT_EQ (stored["tuning"], "440.0");
    EXPECT_EQ (storedValues (real)["guiscale"], "125.0");
}

// A save that failed after the refused file was kept aside leaves the file
// and the kept one as two names of one file; later saves keep it once more
// and leave no other name in the folder.
TEST (GlobalSettings, SavesAfterAFailedOneLeaveNoOtherNames)
{
    const brivane::test::ScopedFreshHome home;
    ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
    const juce::String refused ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/>"); // unclosed
    ASSERT_TRUE (settingsFile().replaceWithText (refused));
    const auto kept = settingsFile().getSiblingFile ("Brivane.settings.refused");
    {
        qrel::SettingsFile mine (settingsFile());
        // Too large to be read again: kept aside, then not written (here and at the last chance).
        mine.setValue ("lastexportfolder", juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa4"), int (qrel::maxXmlFileBytes / 4)));
        EXPECT_FALSE (mine.saveChanges());
    }
    ASSERT_EQ (statOf (kept).st_ino, statOf (settingsFile()).st_ino);

    {
        qrel::SettingsFile mine (settingsFile());
        mine.setValue ("guiscale", "150.0");
        ASSERT_TRUE (mine.saveChanges());
    }
    EXPECT_EQ (storedValues()["guiscale"], "150.0");
    EXPECT_EQ (kept.loadFileAsString(), refused);
    EXPECT_EQ (namesIn (settingsFile().getParentDirectory()).joinIntoString (" "),
               "Brivane.settings Brivane.settings.lock Brivane.settings.refused");
}

// Where the system makes no second name for the refused file (it refuses
// hard links to another user's file), the file is moved aside instead and
// the user's change is saved.
TEST (GlobalSettings, ARefusedFileThatCannotBeLinkedIsMovedAside)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs a file of another user in a folder of this one's";
    if (juce::File ("/proc/sys/fs/protected_hardlinks").loadFileAsString().trim() != "1")
        GTEST_SKIP() << "this system makes hard links to any readable file";

    const brivane::test::ScopedFreshHome home;
    const auto folder = settingsFile().getParentDirectory();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_EQ (::chown (folder.getFullPathName().toRawUTF8(), nobody, nobody), 0);
    const juce::String refused ("<PROPERTIES><VALUE name=\"a\" val=\"1\"/>"); // unclosed, and root's
    ASSERT_TRUE (settingsFile().replaceWithText (refused));

    juce::ChildProcess user;
    ASSERT_TRUE (user.start (juce::StringArray { BRIVANE_SETTINGS_WRITER, settingsFile().getFullPathName(), "a", "0",
                                                 "guiscale=150.0", juce::String (nobody) }, 0));
    waitUntilReady ({ "a" });
    ASSERT_TRUE (settingsFile().getSiblingFile ("go-a").create());
    ASSERT_TRUE (user.waitForProcessToFinish (30000));
    EXPECT_EQ (user.getExitCode(), 0u);

    EXPECT_EQ (storedValues()["guiscale"], "150.0");
    const auto kept = settingsFile().getSiblingFile ("Brivane.settings.refused");
    EXPECT_EQ (kept.loadFileAsString(), refused);
    EXPECT_EQ (statOf (kept).st_uid, 0u);
}
