#pragma once

#include <csignal>

#include <sys/resource.h>

namespace brivane::test
{
// A limit on the size of the files this process writes, with the signal that
// would end it ignored: a write past it fails with EFBIG. Undone on leaving.
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        ::getrlimit (RLIMIT_FSIZE, &before);
        oldHandler = std::signal (SIGXFSZ, SIG_IGN);
        auto limit = before;
        limit.rlim_cur = bytes;
        ::setrlimit (RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &before);
        std::signal (SIGXFSZ, oldHandler);
    }

    rlimit before {};
    void (*oldHandler) (int) = nullptr;
};
} // namespace brivane::test
