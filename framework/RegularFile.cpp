#include "framework/RegularFile.h"

#include <cerrno>
#include <atomic>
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

bool replaceFileAtomically (const juce::File& file, const void* data, size_t numBytes)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return false;

    // A name of its own per write: other processes and threads write beside it too.
    static std::atomic<unsigned> counter { 0 };
    const auto temp = file.getSiblingFile ("." + file.getFileName() + ".tmp-" + juce::String (::getpid())
                                           + "-" + juce::String (counter++));
    const auto tempPath = temp.getFullPathName();
    const int fd = ::open (tempPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0)
        return false;

    bool ok = true;
    for (size_t written = 0; ok && written < numBytes;)
    {
        const auto got = ::write (fd, static_cast<const char*> (data) + written, numBytes - written);
        if (got < 0 && errno == EINTR)
            continue;
        ok = got > 0;
        if (ok)
            written += size_t (got);
    }
    ok = ok && ::fsync (fd) == 0;
    ok = ::close (fd) == 0 && ok;
    ok = ok && ::rename (tempPath.toRawUTF8(), path.toRawUTF8()) == 0;
    if (! ok)
        ::unlink (tempPath.toRawUTF8());
    return ok;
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
    if (::linkat (AT_FDCWD, path.toRawUTF8(), AT_FDCWD, temp.toRawUTF8(), 0) == 0)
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
