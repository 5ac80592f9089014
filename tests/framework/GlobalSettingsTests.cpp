#include "TestProcessor.h"
#include "../host/TestHost.h"

#include "framework/DataFolder.h"
#include "framework/RegularFile.h"
#include "framework/SettingsFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
} // namespace

// The factory builds a processor whatever lies at the settings file's place:
// a refused file gives the defaults and stays as it is until the user changes
// a setting (filling in defaults is not such a change).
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
    }
    EXPECT_TRUE (mine.saveChanges());
    EXPECT_EQ (storedValues()["guiscale"], "150.0");
}

// Two processes (two hosts, or a host and a scanner) that read the file, then
// save in turns as fast as they can: no key either wrote is lost or reverted.
TEST (GlobalSettings, TwoProcessesSavingTheFileKeepEachOthersKeys)
{
    const brivane::test::ScopedFreshHome home;
    ASSERT_TRUE (writeSettings (settingsFile(), { { "guiscale", "125.0" }, { "tuning", "440.0" }, { "tooltips", "1" } }));

    constexpr int rounds = 40;
    juce::ChildProcess a, b;
    const auto start = [&] (juce::ChildProcess& process, const char* name, const char* change) {
        return process.start (juce::StringArray { BRIVANE_SETTINGS_WRITER, settingsFile().getFullPathName(), name,
                                                  juce::String (rounds), change }, 0);
    };
    ASSERT_TRUE (start (a, "a", "guiscale=150.0"));
    ASSERT_TRUE (start (b, "b", "tuning=442.0"));

    // Both have read the file before either writes.
    const auto ready = [] (const char* name) { return settingsFile().getSiblingFile (juce::String ("ready-") + name).exists(); };
    for (int waited = 0; ! (ready ("a") && ready ("b")) && waited < 30000; waited += 10)
        juce::Thread::sleep (10);
    ASSERT_TRUE (settingsFile().getSiblingFile ("go").create());

    ASSERT_TRUE (a.waitForProcessToFinish (60000));
    ASSERT_TRUE (b.waitForProcessToFinish (60000));
    EXPECT_EQ (a.getExitCode(), 0u);
    EXPECT_EQ (b.getExitCode(), 0u);

    const auto stored = storedValues();
    EXPECT_EQ (stored["guiscale"], "150.0");
    EXPECT_EQ (stored["tuning"], "442.0");
    EXPECT_EQ (stored["tooltips"], "1");
    for (int i = 0; i < rounds; ++i)
        for (auto* name : { "a", "b" })
            EXPECT_EQ (stored[juce::String (name) + "-" + juce::String (i)], juce::String (i)) << name << i;
}
