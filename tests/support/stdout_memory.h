// The C library's console streams swapped while an object lives: stdout
// kept in memory, or stdout and stderr sent into nothing. Without the test
// framework, so that the fuzz targets can use them as well as the tests.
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

// While a ConsoleToNull lives, the C library's stdout and stderr write into
// nothing (unless keep is set); the file descriptors stay, so that a fuzzer
// and the sanitizers still report on them.
class ConsoleToNull {
  public:
    explicit ConsoleToNull(bool keep = false)
    {
        if (keep)
            return;
        static FILE* null_out = std::fopen("/dev/null", "w");
        std::fflush(stdout);
        std::fflush(stderr);
        out_ = stdout;
        err_ = stderr;
        stdout = null_out;
        stderr = null_out;
    }
    ~ConsoleToNull()
    {
        if (!out_)
            return;
        std::fflush(stdout);
        stdout = out_;
        stderr = err_;
    }
    ConsoleToNull(const ConsoleToNull&) = delete;
    ConsoleToNull& operator=(const ConsoleToNull&) = delete;

  private:
    FILE* out_ = nullptr;
    FILE* err_ = nullptr;
};

} // namespace support
