// mystd_open.cpp: opening named files for reading, and replacing files
// safely.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

bool ReplacingFile::open()
{
    discard();
    path_ = target_;
    struct stat st {};
    bool exists = ::lstat(target_.c_str(), &st) == 0;
    if (exists) {
        if (char* real = ::realpath(target_.c_str(), nullptr)) {
            path_ = real;
            std::free(real);
        }
        exists = ::stat(path_.c_str(), &st) == 0;
    }
    // Only a regular file is replaced, and only one that may be written.
    if (exists && (!S_ISREG(st.st_mode) || ::access(path_.c_str(), W_OK) != 0))
        return false;
    const std::size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    tmp_ = dir + "." + path_.substr(dir.size()) + ".XXXXXX";
    const int fd = ::mkstemp(tmp_.data());
    if (fd < 0) {
        tmp_.clear();
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    if (!exists) {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    (void)::fchmod(fd, mode);
    f_ = ::fdopen(fd, "w");
    if (!f_) {
        ::close(fd);
        discard();
        return false;
    }
    return true;
}

bool ReplacingFile::close()
{
    if (!f_)
        return false;
    bool ok = std::fflush(f_) == 0 && !std::ferror(f_) && ::fsync(fileno(f_)) == 0;
    if (std::fclose(f_) != 0)
        ok = false;
    f_ = nullptr;
    return ok;
}

bool ReplacingFile::commit()
{
    if (f_ || tmp_.empty() || std::rename(tmp_.c_str(), path_.c_str()) != 0)
        return false;
    tmp_.clear();
    const std::size_t slash = path_.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path_.substr(0, slash + 1);
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        (void)::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

void ReplacingFile::discard()
{
    if (f_) {
        std::fclose(f_);
        f_ = nullptr;
    }
    if (!tmp_.empty()) {
        ::unlink(tmp_.c_str());
        tmp_.clear();
    }
}

} // namespace mystd
