// Typed answers for the questions of a test: the asking routines read them
// through the input channel, from a string instead of the terminal.
//
// Running out of answers is a fault of the test. The program ends its run
// at the end of input with status 0, which a test runner would count as a
// pass; while typed answers are in force, the end of input aborts the test
// binary with a message instead.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>

#include "readln.h"
#include "capture.h"

namespace support {

// The quit routine while typed answers are in force.
[[noreturn]] inline void AnswersExhausted()
{
    const char m[] = "\ntest input exhausted: a question found no typed answer left\n";
    const ssize_t ignored = ::write(2, m, sizeof m - 1);
    (void)ignored;
    std::abort();
}

// The answers that follow are read from text while this lives; what was
// pending before is dropped. Afterwards nothing is pending, the channel reads
// the standard input again and the end of input ends the run.
class Typed {
  public:
    explicit Typed(const std::string& text = "") { feed(text); }
    ~Typed()
    {
        NRead::set_source(nullptr);
        NRead::clear();
        NRead::set_quit_hook(nullptr);
    }
    Typed(const Typed&) = delete;
    Typed& operator=(const Typed&) = delete;

    // New answers in place of the unread ones.
    void feed(const std::string& text)
    {
        in_.str(text);
        in_.clear();
        NRead::clear();
        NRead::set_source(&in_);
        NRead::set_quit_hook(AnswersExhausted);
    }
    // The lines not read yet (pending rest of a line not included).
    std::string unread()
    {
        std::string rest, l;
        while (std::getline(in_, l))
            rest += l + "\n";
        return rest;
    }

  private:
    std::istringstream in_;
};

// A fixture for tests of the asking routines: feed() gives the answers for
// the questions that follow.
class TypedInput : public testing::Test {
  protected:
    void feed(const std::string& text) { typed_.feed(text); }

  private:
    Typed typed_;
};

// Runs f with the typed answers and returns what it printed (prompts
// included) on the standard output and the standard error.
template <class F> Printed Dialogue(const std::string& typed, F&& f)
{
    Typed t(typed);
    return Capture(std::forward<F>(f));
}

} // namespace support
