// myexception.h: the exceptions of the file loaders.
//
// Only the loaders throw: BadInput for a refused request of the load command
// (a file that cannot be opened, an unknown extension), BadData for malformed
// content found by a reader. The load command catches them per file, by
// reference to std::exception, and writes what() to standard error.
#pragma once

#include <exception>
#include <string>

class MyException : public std::exception {
  public:
    std::string mesg; // the message, without prefix

    explicit MyException(const std::string& m) : mesg(m) {}
    const char* what() const noexcept override { return mesg.c_str(); }
};

// Bad data in a file: what() is "!! " followed by the message.
class BadData : public MyException {
  public:
    explicit BadData(const std::string& m) : MyException(m), shown_("!! " + m) {}
    const char* what() const noexcept override { return shown_.c_str(); }

  private:
    std::string shown_; // the prefixed text, alive as long as the exception
};

// A refused request or input: what() is "! " followed by the message.
class BadInput : public MyException {
  public:
    explicit BadInput(const std::string& m) : MyException(m), shown_("! " + m) {}
    const char* what() const noexcept override { return shown_.c_str(); }

  private:
    std::string shown_;
};
