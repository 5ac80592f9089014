#include "framework/RegularFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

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

juce::Result writeFileWhole (const juce::File& file, const void* data, size_t size)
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

    const auto slash = path.find_last_of ('/');
    const auto folder = path.substr (0, slash + 1);
    struct stat folderInfo {};
    if (::stat (folder.c_str(), &folderInfo) != 0)
        return systemFailure (errno);
    if (! S_ISDIR (folderInfo.st_mode))
        return systemFailure (ENOTDIR);

    // A fresh name of its own, made exclusively: two writers never share a
    // temporary file, and nothing already under that name (a file left by a
    // crash, a planted link) is opened or followed. The name is short, as
    // the target's own may leave no room for a longer one.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt)
    {
        char name[32];
        std::snprintf (name, sizeof (name), ".brivane-%08x.tmp", (unsigned) temporaryFileNumber());
        temporary = folder + name;
        fd = ::open (temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return systemFailure (errno);
    }
    if (fd < 0)
        return systemFailure (EEXIST);

    // A replaced file keeps its permissions.
    bool ok = ! exists || ::fchmod (fd, existing.st_mode & 07777) == 0;
    if (! ok)
        error = errno;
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
        if (::rename (temp.toRawUTF8(), kept.toRawUTF8()) == 0)
            return true;
        ::unlink (temp.toRawUTF8());
        return false;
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

ScopedFileLock::ScopedFileLock (const juce::File& lockFile, int timeoutMs)
{
    const auto path = lockFile.getFullPathName();
    if (path.isEmpty())
        return;

    fd = openLockFile (path.toRawUTF8());
    if (fd < 0)
        return;

    struct stat info {};
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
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
