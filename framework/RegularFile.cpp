#include "framework/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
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
} // namespace qrel
