#pragma once

#ifndef _WIN32 // Windows has no limit on the size of a process's files
#include <sys/resource.h>

#include <csignal>

// Files may grow no further than `bytes` while it lives: the kernel cuts
// writes short, as on a full disk (and even for root, unlike permissions).
struct FileSizeLimit
{
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &old);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = old;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &old);
        std::signal (SIGXFSZ, previousHandler);
    }
    rlimit old {};
    void (*previousHandler) (int) = nullptr;
};
#endif
