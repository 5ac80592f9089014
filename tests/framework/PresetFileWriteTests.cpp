// writeFileWhole: a preset file is replaced whole or left as it was.
#include "framework/PresetFiles.h"
#include "framework/RegularFile.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/LockedFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct PresetFileWrite : ::testing::Test
{
    juce::File folder;

    void SetUp() override
    {
        folder = brivane::test::makeTempFolder ("brivane-write-");
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override
    {
        qrel::temporaryFileNumber = savedNumbers;
        folder.deleteRecursively();
    }

    static juce::MemoryBlock bytes (char fill, size_t size)
    {
        juce::MemoryBlock block (size);
        block.fillWith ((juce::uint8) fill);
        return block;
    }

    // Read through one descriptor: a path looked up twice may meet two files.
    static juce::MemoryBlock contentOf (const juce::File& file)
    {
        juce::MemoryBlock block;
        qrel::readRegularFile (file, 1 << 20, block);
        return block;
    }

    static juce::Result write (const juce::File& file, const juce::MemoryBlock& block)
    {
        return qrel::writeFileWhole (file, block.getData(), block.getSize());
    }

    // The temporary files of writeFileWhole in a folder.
    static int temporaryFiles (const juce::File& f)
    {
        return f.findChildFiles (juce::File::findFiles, false, ".brivane-*").size();
    }

    static mode_t modeOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return info.st_mode & 07777;
    }

    static std::pair<uid_t, gid_t> ownerOf (const juce::File& file)
    {
        struct stat info {};
        ::stat (file.getFullPathName().toRawUTF8(), &info);
        return { info.st_uid, info.st_gid };
    }

    static constexpr uid_t nobody = 65534;

    const std::function<juce::uint32()> savedNumbers = qrel::temporaryFileNumber;
};

// A small full file system, where this process may mount one.
struct SmallTmpfs
{
    explicit SmallTmpfs (const juce::File& f) : where (f)
    {
        where.createDirectory();
        mounted = ::mount ("tmpfs", where.getFullPathName().toRawUTF8(), "tmpfs", 0, "size=64k") == 0;
    }
    ~SmallTmpfs()
    {
        if (mounted)
            ::umount2 (where.getFullPathName().toRawUTF8(), MNT_DETACH);
    }
    juce::File where;
    bool mounted = false;
};

// The disk fills, or the size limit is reached, after the temporary file was
// made and part of the data went in: the save says why, the old preset keeps
// its bytes and no temporary file stays.
TEST_F (PresetFileWrite, FailureWhileWritingLeavesTheOldFileAndNoTemporaryOne)
{
    const auto old = bytes ('o', 1000);
    const auto big = bytes ('n', 200000);

    {
        SmallTmpfs disk (folder.getChildFile ("disk"));
        if (disk.mounted)
        {
            const auto preset = disk.where.getChildFile ("Kick.brvnpreset");
            ASSERT_TRUE (write (preset, old).wasOk());
            const auto result = write (preset, big);
            EXPECT_EQ (result.getErrorMessage(), std::strerror (ENOSPC));
            EXPECT_EQ (contentOf (preset), old);
            EXPECT_EQ (temporaryFiles (disk.where), 0);
        }
        else
        {
            std::cerr << "no tmpfs could be mounted here: the full disk is left to the size limit\n";
        }
    }

    const auto preset = folder.getChildFile ("Kick.brvnpreset");
    ASSERT_TRUE (write (preset, old).wasOk());
    juce::Result result = juce::Result::ok();
    {
        brivane::test::FileSizeLimit limit (4096);
        result = write (preset, big);
    }
    EXPECT_EQ (result.getErrorMessage(), std::strerror (EFBIG));
    EXPECT_EQ (contentOf (preset), old);
    EXPECT_EQ (temporaryFiles (folder), 0);
}

// Two writers save into one folder at once, one of them to the same file
// all the time: every content read back, and the last, is one of the two
// whole, and every save succeeded.
TEST_F (PresetFileWrite, ConcurrentWritersNeverMixTheirFiles)
{
    const auto target = folder.getChildFile ("Shared.brvnpreset");
    const juce::MemoryBlock contents[] = { bytes ('a', 30000), bytes ('b', 50000) };
    ASSERT_TRUE (write (target, contents[0]).wasOk());

    std::atomic<int> failures { 0 }, mixed { 0 };
    std::atomic<bool> writing { true };
    const auto isWhole = [&] (const juce::MemoryBlock& b) { return b == contents[0] || b == contents[1]; };

    std::thread reader ([&] {
        while (writing)
            if (! isWhole (contentOf (target)))
                ++mixed;
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back ([&, w] {
            for (int i = 0; i < 400; ++i)
                if (write (target, contents[w]).failed())
                    ++failures;
        });
    for (auto& t : writers)
        t.join();
    writing = false;
    reader.join();

    EXPECT_EQ (failures, 0);
    EXPECT_EQ (mixed, 0);
    EXPECT_TRUE (isWhole (contentOf (target)));
    EXPECT_EQ (temporaryFiles (folder), 0);
}

// Whatever lies under the temporary name a save picks, a file a crash left
// or a link to another file, is passed over: neither is opened or followed.
TEST_F (PresetFileWrite, TakenTemporaryNamesAreNeverFollowedOrReused)
{
    const auto victim = folder.getChildFile ("victim");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    const auto stale = folder.getChildFile (".brivane-00000001.tmp");
    ASSERT_TRUE (stale.replaceWithText ("left by a crash"));
    ASSERT_TRUE (victim.createSymbolicLink (folder.getChildFile (".brivane-00000002.tmp"), true));

    juce::uint32 next = 1;
    qrel::temporaryFileNumber = [&next] { return next++; };

    const auto target = folder.getChildFile ("Kick.brvnpreset");
    const auto data = bytes ('k', 5000);
    ASSERT_TRUE (write (target, data).wasOk());

    EXPECT_EQ (contentOf (target), data);
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    EXPECT_EQ (stale.loadFileAsString(), "left by a crash");
    EXPECT_TRUE (folder.getChildFile (".brivane-00000002.tmp").isSymbolicLink());
    EXPECT_EQ (next, 4u);
}

// A preset that is a symbolic link is saved into the file the link names;
// the link stays a link, and the file keeps its permissions and, where the
// writer may give it (root, as a host run under sudo), its owner and group.
TEST_F (PresetFileWrite, LinksAreWrittenThroughAndOwnersAndModesKept)
{
    const auto elsewhere = folder.getChildFile ("elsewhere");
    const auto presets = folder.getChildFile ("Presets");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    ASSERT_TRUE (presets.createDirectory().wasOk());

    const auto real = elsewhere.getChildFile ("Real.brvnpreset");
    const auto plain = presets.getChildFile ("Plain.brvnpreset");
    const auto relative = presets.getChildFile ("Relative.brvnpreset");
    const auto absolute = presets.getChildFile ("Absolute.brvnpreset");
    const auto chained = presets.getChildFile ("Chained.brvnpreset");
    const auto dangling = presets.getChildFile ("Dangling.brvnpreset");
    const auto missing = elsewhere.getChildFile ("New.brvnpreset");
    ASSERT_EQ (::symlink ("../elsewhere/Real.brvnpreset", relative.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (real.createSymbolicLink (absolute, true));
    ASSERT_EQ (::symlink ("Relative.brvnpreset", chained.getFullPathName().toRawUTF8()), 0);
    ASSERT_TRUE (missing.createSymbolicLink (dangling, true));
    // Links to what is not a regular file are replaced, never written through.
    const auto fifo = elsewhere.getChildFile ("fifo");
    const auto toFifo = presets.getChildFile ("Fifo.brvnpreset");
    const auto toFolder = presets.getChildFile ("Folder.brvnpreset");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (fifo.createSymbolicLink (toFifo, true));
    ASSERT_TRUE (elsewhere.createSymbolicLink (toFolder, true));

    const bool asRoot = ::geteuid() == 0;
    for (const auto& f : { real, plain })
    {
        ASSERT_TRUE (f.replaceWithText ("old"));
        ASSERT_EQ (::chmod (f.getFullPathName().toRawUTF8(), 0600), 0);
        if (asRoot)
        {
            ASSERT_EQ (::chown (f.getFullPathName().toRawUTF8(), nobody, nobody), 0);
        }
    }

    const struct
    {
        const char* what;
        juce::File saved, written;
    } cases[] = {
        { "plain file", plain, plain },
        { "relative link", relative, real },
        { "absolute link", absolute, real },
        { "link to a link", chained, real },
        { "link to a missing file", dangling, missing },
        { "link to a FIFO", toFifo, toFifo },
        { "link to a folder", toFolder, toFolder },
    };
    char fill = 'a';
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const bool existed = c.written.existsAsFile() && ! c.written.isSymbolicLink();
        const auto data = bytes (fill++, 3000);
        ASSERT_TRUE (write (c.saved, data).wasOk());
        EXPECT_EQ (contentOf (c.written), data);
        EXPECT_EQ (c.saved.isSymbolicLink(), c.saved != c.written);
        if (existed)
        {
            EXPECT_EQ (modeOf (c.written), 0600u);
            if (asRoot)
            {
                EXPECT_EQ (ownerOf (c.written), std::make_pair (nobody, nobody));
            }
        }
    }
    EXPECT_EQ (temporaryFiles (presets) + temporaryFiles (elsewhere), 0);
    struct stat info {};
    ASSERT_EQ (::lstat (fifo.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISFIFO (info.st_mode));
    EXPECT_EQ (elsewhere.findChildFiles (juce::File::findFiles, false, "*.brvnpreset").size(), 2);
}

// A link into a folder that takes no new file (a read-only store of
// dotfiles): a preset save fails and says why; a save that may replace the
// link puts the file in its place and leaves the target as it was.
TEST_F (PresetFileWrite, ALinkIntoAFolderThatTakesNoFile)
{
    const auto store = folder.getChildFile ("dotfiles");
    ASSERT_TRUE (store.createDirectory().wasOk());
    const auto real = store.getChildFile ("Brivane.settings");
    ASSERT_TRUE (real.replaceWithText ("old"));
    ASSERT_EQ (::chmod (real.getFullPathName().toRawUTF8(), 0640), 0);
    const auto link = folder.getChildFile ("Brivane.settings");
    ASSERT_TRUE (real.createSymbolicLink (link, true));

    const brivane::test::LockedFolder locked (store);
    if (locked.reason.isEmpty())
        GTEST_SKIP() << "no folder here refuses this user's files";

    const auto data = bytes ('s', 2000);
    const auto refused = write (link, data);
    EXPECT_EQ (refused.getErrorMessage(), locked.reason);
    EXPECT_TRUE (link.isSymbolicLink());

    ASSERT_TRUE (qrel::writeFileWhole (link, data.getData(), data.getSize(), qrel::LinkedTargetFolder::orReplaceLink).wasOk());
    EXPECT_FALSE (link.isSymbolicLink());
    EXPECT_EQ (contentOf (link), data);
    EXPECT_EQ (modeOf (link), 0640u);
    EXPECT_EQ (real.loadFileAsString(), "old");
    EXPECT_EQ (temporaryFiles (folder) + temporaryFiles (store), 0);
}

// Temporary files a writer killed mid-save left behind go at the next save
// into that folder once they are an hour old; nothing else does: not a live
// writer's (it holds a lock on its file), not a younger one, not a link or
// a folder under such a name, not another name.
TEST_F (PresetFileWrite, WhatKilledWritersLeftIsRemovedAfterAnHour)
{
    const auto victim = folder.getChildFile ("victim");
    ASSERT_TRUE (victim.replaceWithText ("keep me"));
    const auto hoursAgo = [] (const juce::File& f, double hours) {
        const auto then = std::time (nullptr) - std::time_t (hours * 3600);
        const timespec times[2] = { { then, 0 }, { then, 0 } };
        return ::utimensat (AT_FDCWD, f.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    const struct
    {
        const char* name;
        double hours;
        bool removed;
        std::function<bool (const juce::File&)> make = [] (const juce::File& f) { return f.replaceWithText ("left"); };
    } cases[] = {
        { ".brivane-0000a001.tmp", 2.0, true },
        { ".brivane-0000a002.tmp", 30.0, true },
        { ".brivane-ABCDEF02.tmp", 2.0, false }, // not a name of ours: ours are lower case
        { ".brivane-0000a003.tmp", 0.5, false },
        { ".brivane-0000a004.tmp", 2.0, false, [&] (const juce::File& f) { return victim.createSymbolicLink (f, true); } },
        { ".brivane-0000a005.tmp", 2.0, false, [] (const juce::File& f) { return f.createDirectory().wasOk(); } },
        { ".brivane-0000a06.tmp", 2.0, false },
        { ".brivane-0000a007.tmp.old", 2.0, false },
        { "brivane-0000a008.tmp", 2.0, false },
        { ".brivane-0000a00g.tmp", 2.0, false },
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE (c.make (folder.getChildFile (c.name))) << c.name;
        ASSERT_TRUE (hoursAgo (folder.getChildFile (c.name), c.hours)) << c.name;
    }
    // A writer still at work, stopped for hours: it holds a lock on its file.
    const auto live = folder.getChildFile (".brivane-0000a009.tmp");
    const int liveFd = ::open (live.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE (liveFd, 0);
    ASSERT_EQ (::flock (liveFd, LOCK_EX), 0);
    ASSERT_TRUE (hoursAgo (live, 5.0));

    const auto data = bytes ('k', 100);
    ASSERT_TRUE (write (folder.getChildFile ("Kick.brvnpreset"), data).wasOk());
    for (const auto& c : cases)
    {
        struct stat info {};
        EXPECT_EQ (::lstat (folder.getChildFile (c.name).getFullPathName().toRawUTF8(), &info) != 0, c.removed) << c.name;
    }
    EXPECT_TRUE (live.existsAsFile());
    EXPECT_EQ (victim.loadFileAsString(), "keep me");
    ::close (liveFd);
}
} // namespace
