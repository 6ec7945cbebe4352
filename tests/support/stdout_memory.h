// What the C library's stdout receives, kept in memory: without the test
// framework, so that the fuzz targets can use it as well as the tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace support {

// What the C library's stdout receives while it lives, kept in memory (the
// GNU C library lets stdout be set like any variable), so that no system
// call is made per case: for the many small cases of a robustness run.
// Only C stdio on stdout is caught this way; Captured catches everything.
class StdoutInMemory {
  public:
    StdoutInMemory()
    {
        std::fflush(stdout);
        mem_ = open_memstream(&buf_, &len_);
        if (mem_) {
            saved_ = stdout;
            stdout = mem_;
        }
    }
    ~StdoutInMemory()
    {
        if (!mem_)
            return;
        std::fflush(mem_);
        stdout = saved_;
        std::fclose(mem_);
        std::free(buf_);
    }
    StdoutInMemory(const StdoutInMemory&) = delete;
    StdoutInMemory& operator=(const StdoutInMemory&) = delete;

    std::string text()
    {
        if (!mem_)
            return {};
        std::fflush(mem_);
        return std::string(buf_, len_);
    }

  private:
    FILE* mem_ = nullptr;
    FILE* saved_ = nullptr;
    char* buf_ = nullptr;
    size_t len_ = 0;
};

} // namespace support
