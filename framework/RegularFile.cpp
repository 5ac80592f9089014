#include "framework/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qrel
{
bool readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& destination)
{
    destination.reset();
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // Non-blocking, so that a FIFO put in the file's place after any check made
    // before this open cannot hold the thread; the check that counts is on the
    // open descriptor.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;

    struct stat info {};
    bool ok = ::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_size >= 0
              && (unsigned long long) info.st_size <= (unsigned long long) maxBytes;
    if (ok)
    {
        // The size may change while it is read: read up to one byte more than allowed.
        destination.setSize (size_t (info.st_size) + 1);
        size_t filled = 0;
        while (ok && filled <= maxBytes)
        {
            if (filled == destination.getSize())
                destination.setSize (std::min (maxBytes + 1, juce::jmax (filled * 2, size_t (4096))));
            const auto got = ::read (fd, static_cast<char*> (destination.getData()) + filled, destination.getSize() - filled);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
            {
                ok = got == 0;
                break;
            }
            filled += size_t (got);
        }
        ok = ok && filled <= maxBytes;
        destination.setSize (ok ? filled : 0);
    }

    ::close (fd);
    return ok;
}

namespace
{
juce::Result systemFailure (int error)
{
    return juce::Result::fail (juce::String (std::strerror (error)));
}

// The file a save lands in: a symbolic link is followed to its target (the
// link stays as it is), through as many links as the system follows; a
// relative target is read from the link's own folder. False, with the
// reason, when the path cannot lead to a file.
bool resolveLinks (std::string& path, int& error)
{
    for (int hops = 0; hops < 40; ++hops)
    {
        struct stat info {};
        if (::lstat (path.c_str(), &info) != 0)
        {
            error = errno;
            return error == ENOENT; // a new file
        }
        if (! S_ISLNK (info.st_mode))
            return true;

        std::string target (4096, '\0');
        const auto length = ::readlink (path.c_str(), target.data(), target.size());
        if (length < 0 || (size_t) length >= target.size())
        {
            error = length < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        target.resize ((size_t) length);
        if (target.empty() || target.front() != '/')
            target = path.substr (0, path.find_last_of ('/') + 1) + target;
        path = target;
    }
    error = ELOOP;
    return false;
}

bool writeAll (int fd, const char* data, size_t size, int& error)
{
    for (size_t written = 0; written < size;)
    {
        const auto got = ::write (fd, data + written, size - written);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            // A write that takes nothing without an error is a full device.
            error = got < 0 ? errno : ENOSPC;
            return false;
        }
        written += (size_t) got;
    }
    return true;
}
} // namespace

std::function<juce::uint32()> temporaryFileNumber = [] {
    static std::atomic<juce::uint32> calls { 0 };
    juce::Random random (juce::Time::getHighResolutionTicks() ^ ((juce::int64) ::getpid() << 32) ^ (juce::int64) calls++);
    return (juce::uint32) random.nextInt();
};

namespace
{
constexpr char temporaryPrefix[] = ".brivane-";
constexpr char temporarySuffix[] = ".tmp";
constexpr std::size_t temporaryDigits = 8;
constexpr std::time_t staleTemporarySeconds = 3600;

bool isTemporaryName (const char* name)
{
    const auto prefix = sizeof (temporaryPrefix) - 1;
    if (std::strlen (name) != prefix + temporaryDigits + sizeof (temporarySuffix) - 1
        || std::strncmp (name, temporaryPrefix, prefix) != 0
        || std::strcmp (name + prefix + temporaryDigits, temporarySuffix) != 0)
        return false;
    for (std::size_t i = prefix; i < prefix + temporaryDigits; ++i)
        if (! ((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f')))
            return false;
    return true;
}

// A fresh name of its own in the folder, made exclusively: two writers never
// share a temporary file, and nothing already under that name (a file left
// by a crash, a planted link) is opened or followed. The name is short, as
// the target's own may leave no room for a longer one. The writer holds a
// lock on it until it closes it, which tells a live writer's file from one
// a killed writer left. -1 with the reason when none can be made.
int createTemporaryFile (const std::string& folder, std::string& temporary, int& error)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        char name[32];
        std::snprintf (name, sizeof (name), "%s%08x%s", temporaryPrefix, (unsigned) temporaryFileNumber(), temporarySuffix);
        temporary = folder + name;
        const int fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            ::flock (fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
        {
            error = errno;
            return -1;
        }
    }
    error = EEXIST;
    return -1;
}

// Removes what writers killed mid-save left in the folder: regular files of
// our temporary names, untouched for an hour and locked by no live writer.
// Links and other kinds are never opened or removed.
void removeStaleTemporaryFiles (const std::string& folder)
{
    DIR* dir = ::opendir (folder.c_str());
    if (dir == nullptr)
        return;
    const int dirFd = ::dirfd (dir);
    const auto oldest = std::time (nullptr) - staleTemporarySeconds;
    while (const auto* entry = ::readdir (dir))
    {
        struct stat named {};
        if (! isTemporaryName (entry->d_name) || ::fstatat (dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0
            || ! S_ISREG (named.st_mode) || named.st_mtime > oldest)
            continue;
        const int fd = ::openat (dirFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
            continue;
        struct stat opened {};
        if (::flock (fd, LOCK_EX | LOCK_NB) == 0 && ::fstat (fd, &opened) == 0 && opened.st_dev == named.st_dev
            && opened.st_ino == named.st_ino && opened.st_mtime <= oldest)
            ::unlinkat (dirFd, entry->d_name, 0);
        ::close (fd);
    }
    ::closedir (dir);
}

// The new file stays the replaced one's: its owner and group (which only a
// process running as root may give; others keep at least the group where
// they can) and its permissions.
bool keepOwnerAndMode (int fd, const struct stat& replaced, int& error)
{
    struct stat made {};
    if (::fstat (fd, &made) == 0 && (made.st_uid != replaced.st_uid || made.st_gid != replaced.st_gid)
        && ::fchown (fd, replaced.st_uid, replaced.st_gid) != 0)
        ::fchown (fd, (uid_t) -1, replaced.st_gid);
    if (::fchmod (fd, replaced.st_mode & 07777) == 0)
        return true;
    error = errno;
    return false;
}

bool refusesNewFiles (int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}
} // namespace

juce::Result writeFileWhole (const juce::File& file, const void* data, size_t size, LinkedTargetFolder linkedTargetFolder)
{
    std::string path = file.getFullPathName().toStdString();
    if (path.empty() || path.front() != '/')
        return systemFailure (ENOENT);

    const auto asGiven = path;
    int error = 0;
    if (! resolveLinks (path, error))
        return systemFailure (error);

    struct stat existing {};
    bool exists = ::stat (path.c_str(), &existing) == 0;
    if (exists && path != asGiven && ! S_ISREG (existing.st_mode))
    {
        // A link to a folder, device or FIFO is not written through: a plain
        // file takes the link's place, and what it names stays untouched.
        path = asGiven;
        exists = false;
    }
    if (exists && S_ISDIR (existing.st_mode))
        return systemFailure (EISDIR);

    const auto folderOf = [] (const std::string& p) { return p.substr (0, p.find_last_of ('/') + 1); };
    auto folder = folderOf (path);
    struct stat folderInfo {};
    if (::stat (folder.c_str(), &folderInfo) != 0)
        return systemFailure (errno);
    if (! S_ISDIR (folderInfo.st_mode))
        return systemFailure (ENOTDIR);

    std::string temporary;
    int fd = createTemporaryFile (folder, temporary, error);
    if (fd < 0 && path != asGiven && linkedTargetFolder == LinkedTargetFolder::orReplaceLink && refusesNewFiles (error))
    {
        // The link's target lies in a folder that takes no new file (a
        // read-only store of dotfiles): the saved file takes the link's
        // place, and the target stays as it was.
        path = asGiven;
        folder = folderOf (path);
        fd = createTemporaryFile (folder, temporary, error);
    }
    if (fd < 0)
        return systemFailure (error);

    bool ok = ! exists || keepOwnerAndMode (fd, existing, error);
    ok = ok && writeAll (fd, static_cast<const char*> (data), size, error);
    if (ok && ::fsync (fd) != 0)
    {
        error = errno;
        ok = false;
    }
    if (::close (fd) != 0 && ok)
    {
        error = errno;
        ok = false;
    }
    if (ok && ::rename (temporary.c_str(), path.c_str()) != 0)
    {
        error = errno;
        ok = false;
    }
    if (! ok)
    {
        ::unlink (temporary.c_str());
        return systemFailure (error);
    }
    removeStaleTemporaryFiles (folder);
    return juce::Result::ok();
}

bool keepRefusedFile (const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return true;
    struct stat info {};
    if (::lstat (path.toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    if (S_ISDIR (info.st_mode))
        return false;

    const auto kept = path + ".refused";
    // A second name first, so the file never leaves its place before the save
    // replaces it; renamed over the older copy at once.
    static std::atomic<unsigned> counter { 0 };
    const auto temp = file.getSiblingFile ("." + file.getFileName() + ".refused-" + juce::String (::getpid())
                                           + "-" + juce::String (counter++)).getFullPathName();
    // A link to a regular file is written through by the save, so the file it
    // names is what is kept; any other link is kept as it is.
    struct stat target {};
    const bool linkToFile = S_ISLNK (info.st_mode) && ::stat (path.toRawUTF8(), &target) == 0 && S_ISREG (target.st_mode);
    if (::linkat (AT_FDCWD, path.toRawUTF8(), AT_FDCWD, temp.toRawUTF8(), linkToFile ? AT_SYMLINK_FOLLOW : 0) == 0)
    {
        // Where the kept file already is this one (a save failed after it was
        // kept), the rename does nothing and leaves both names: the second goes.
        const bool renamed = ::rename (temp.toRawUTF8(), kept.toRawUTF8()) == 0;
        ::unlink (temp.toRawUTF8());
        return renamed;
    }
    // No hard link here (a file system without them, or a file of another
    // user where links to such are refused): the file is moved instead.
    return ::rename (path.toRawUTF8(), kept.toRawUTF8()) == 0;
}

namespace
{
int openLockFile (const char* path)
{
    constexpr int flags = O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        int fd = ::open (path, O_RDWR | flags);
        if (fd >= 0)
            return fd;
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return ::open (path, O_RDONLY | flags); // flock needs no write access
        if (errno != ENOENT)
            return -1;
        // Created only where nothing lies: never through a link that leads nowhere.
        fd = ::open (path, O_RDWR | O_CREAT | O_EXCL | flags, 0644);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}
} // namespace

ScopedFileLock::ScopedFileLock (const juce::File& lockFile, int timeoutMs, Kind kind)
{
    const auto path = lockFile.getFullPathName();
    if (path.isEmpty())
        return;

    fd = kind == Kind::folder ? ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)
                              : openLockFile (path.toRawUTF8());
    if (fd < 0)
        return;

    struct stat info {};
    if (::fstat (fd, &info) == 0 && (kind == Kind::folder ? S_ISDIR (info.st_mode) : S_ISREG (info.st_mode)))
    {
        // Polled rather than blocking: a holder that never lets go (a stopped
        // process) must not hold this thread beyond the timeout.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        for (;;)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                state = State::locked;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (juce::Time::getMillisecondCounter() >= deadline)
            {
                state = State::busy;
                break;
            }
            juce::Thread::sleep (2);
        }
    }
    if (state != State::locked)
    {
        ::close (fd);
        fd = -1;
    }
}

ScopedFileLock::~ScopedFileLock()
{
    if (fd >= 0)
        ::close (fd); // releases the lock
}
} // namespace qrel
