#include "platform/runtime_error.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

void run_time_error(int code, const char* location)
{
    std::fflush(stdout);
    std::printf("Runtime error %d at %s.\n", code, location);
    std::fflush(stdout);
    std::exit(code);
}

int io_code_from_errno(int err, int fallback)
{
    switch (err) {
    case ENOENT: return IO_FILE_NOT_FOUND;
    case ENOTDIR: return IO_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return IO_ACCESS_DENIED;
    default: return fallback;
    }
}
