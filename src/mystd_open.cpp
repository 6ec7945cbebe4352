// mystd_open.cpp: opening named files for reading.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "mystd.h"

namespace mystd {

FILE* fopen_regular(const std::string& path, std::string* why)
{
    // Without O_NONBLOCK the open of a fifo waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        if (why)
            *why = not_regular;
        return nullptr;
    }
    // Reads of a regular file never block; the flag is cleared all the same,
    // so that the stream behaves as one that fopen made.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    FILE* f = ::fdopen(fd, "r");
    if (!f) {
        if (why)
            *why = std::strerror(errno);
        ::close(fd);
    }
    return f;
}

}  // namespace mystd
