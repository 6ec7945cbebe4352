// A test fixture for the asking routines: the answers a test types reach
// them through the input channel, read from a string.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "readln.h"

class TypedInput : public testing::Test {
  protected:
    std::istringstream in;
    // The answers for the questions that follow; what was typed before and
    // not read yet is dropped.
    void feed(const std::string& text)
    {
        in.str(text);
        in.clear();
        NRead::clear();
        NRead::set_source(&in);
    }
    void TearDown() override { NRead::set_source(nullptr); }
};
