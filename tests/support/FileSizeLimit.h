#pragma once
// A disk that fills up, for tests of writes that fail midway.

#include <csignal>

#include <sys/resource.h>

namespace keld::test
{
/** Files this process writes are cut off at `bytes` while it lives, as on a disk that fills up: a
    write that reaches further is cut short, the next one refused. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit (rlim_t bytes)
    {
        previousSignal = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        rlimit limit = previous;
        limit.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limit);
    }

    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousSignal);
    }

    FileSizeLimit (const FileSizeLimit&) = delete;
    FileSizeLimit& operator= (const FileSizeLimit&) = delete;

private:
    rlimit previous {};
    void (*previousSignal) (int) = nullptr;
};
} // namespace keld::test
