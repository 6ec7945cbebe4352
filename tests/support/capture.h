// What the program prints while a test runs: captured to compare exact
// messages, silenced, or collected in memory (StdoutInMemory, in
// stdout_memory.h, which needs no test framework).
//
// The program writes through C stdio (printf and friends) on the standard
// output and, for a few messages, the standard error. Captured points file
// descriptors 1 and 2 at temporary files while it lives, so that everything
// written there is caught, whatever layer wrote it; the C and C++ streams are
// flushed at both ends, so nothing crosses the border late.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>

#include "stdout_memory.h"

#if defined(__SANITIZE_ADDRESS__)
#define TOVRA2_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TOVRA2_TEST_SANITIZED 1
#endif
#endif

namespace support {

// Everything pending in the C and C++ output streams goes out.
inline void FlushOutput()
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
}

// File descriptor fd points at the open file descriptor to while this
// lives; afterwards it is what it was.
class Redirect {
  public:
    Redirect(int fd, int to) : fd_(fd)
    {
        FlushOutput();
        saved_ = ::dup(fd);
        if (saved_ < 0 || ::dup2(to, fd) < 0)
            ADD_FAILURE() << "cannot redirect file descriptor " << fd;
    }
    ~Redirect() { restore(); }
    Redirect(const Redirect&) = delete;
    Redirect& operator=(const Redirect&) = delete;

    void restore()
    {
        if (saved_ < 0)
            return;
        FlushOutput();
        ::dup2(saved_, fd_);
        ::close(saved_);
        saved_ = -1;
    }

  private:
    int fd_;
    int saved_ = -1;
};

// What a call printed on the standard output and the standard error.
struct Printed {
    std::string out, err;
};

// Captures both streams from construction until the first of out(), err()
// or stop() (or the end of the object).
//
//     support::Captured cap;
//     NEdif::Dir();
//     EXPECT_EQ(cap.out(), "...");
class Captured {
  public:
    Captured() : out_(1), err_(2) {}
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;

    // Ends the capture (when it still runs) and gives both texts.
    const Printed& stop()
    {
        out_.end(&text_.out);
        err_.end(&text_.err);
        return text_;
    }
    const std::string& out() { return stop().out; }
    const std::string& err() { return stop().err; }

  private:
    // One descriptor pointed at a temporary file.
    class Stream {
      public:
        explicit Stream(int fd) : file_(std::tmpfile())
        {
            if (!file_)
                ADD_FAILURE() << "no temporary file to capture file descriptor " << fd;
            else
                to_.emplace(fd, ::fileno(file_));
        }
        ~Stream()
        {
            std::string ignored;
            end(&ignored);
        }
        // Restores the descriptor and appends what it received to *text.
        void end(std::string* text)
        {
            if (!file_)
                return;
            to_.reset();
            std::rewind(file_);
            char buf[65536];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0)
                text->append(buf, n);
            std::fclose(file_);
            file_ = nullptr;
        }

      private:
        FILE* file_;
        std::optional<Redirect> to_;
    };

    Stream out_, err_;
    Printed text_;
};

// Runs f and returns what it printed on both streams.
template <class F> Printed Capture(F&& f)
{
    Captured cap;
    std::forward<F>(f)();
    return cap.stop();
}

// Sends the program's console output to /dev/null while it lives. In a
// sanitizer build the standard error stays, so that a sanitizer's report
// reaches the log.
class Quiet {
  public:
    Quiet() : null_(::open("/dev/null", O_WRONLY)), out_(1, null_)
    {
#ifndef TOVRA2_TEST_SANITIZED
        err_.emplace(2, null_);
#endif
    }
    ~Quiet() { ::close(null_); }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    int null_;
    Redirect out_;
    std::optional<Redirect> err_;
};

} // namespace support
