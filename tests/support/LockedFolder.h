#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace brivane::test
{
// A folder that refuses new files: write bits off, and where that does not
// stop the user (root), the file system's immutable flag. Undone on leaving.
struct LockedFolder
{
    explicit LockedFolder (const juce::File& f) : folder (f)
    {
        folder.setReadOnly (true, false);
        if (refusesFiles())
            return;
        setImmutable (true);
        refusesFiles();
    }
    ~LockedFolder()
    {
        setImmutable (false);
        folder.setReadOnly (false, false);
    }
    bool refusesFiles()
    {
        const auto probe = folder.getChildFile ("probe").getFullPathName();
        const int fd = ::open (probe.toRawUTF8(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0)
        {
            reason = std::strerror (errno);
            return true;
        }
        ::close (fd);
        ::unlink (probe.toRawUTF8());
        return false;
    }
    void setImmutable (bool on)
    {
        const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return;
        int flags = 0;
        if (::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0)
        {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ::ioctl (fd, FS_IOC_SETFLAGS, &flags);
        }
        ::close (fd);
    }

    juce::File folder;
    juce::String reason; // the system's word for the refusal; empty when it could not be locked
};
} // namespace brivane::test
