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

ScopedFileLock::ScopedFileLock (const juce::File& lockFile, int timeoutMs)
{
    const auto path = lockFile.getFullPathName();
    if (path.isEmpty())
        return;

    fd = ::open (path.toRawUTF8(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0644);
    if (fd < 0)
        return;

    struct stat info {};
    bool locked = false;
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode))
    {
        // Polled rather than blocking: a holder that never lets go (a stopped
        // process) must not hold this thread beyond the timeout.
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
        for (;;)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                locked = true;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                break;
            if (juce::Time::getMillisecondCounter() >= deadline)
                break;
            juce::Thread::sleep (2);
        }
    }
    if (! locked)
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
