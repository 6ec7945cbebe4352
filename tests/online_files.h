// A test fixture for handlers over online files: the registry, the overwrite
// flag and the input channel start empty and are left empty; files are
// added and selected in one call; a handler runs with typed answers while
// its output is captured.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "list.h"
#include "olm.h"
#include "readln.h"

class OnlineFiles : public testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    static void reset()
    {
        NOlm::MOM.clear();
        NOlm::FSel = CList();
        NOlm::FSelOld = CList();
        NOlm::overwrite = false;
        NRead::set_source(nullptr);
        NRead::clear();
    }

    // Adds the files and selects the first nsel of them (all with 0).
    static void files(const std::vector<COld>& fs, unsigned nsel = 0)
    {
        for (const COld& f : fs)
            NOlm::OloAdd(&f);
        const unsigned n = nsel ? nsel : static_cast<unsigned>(NOlm::MOM.size());
        NOlm::FSel = n ? CList(0u, n - 1) : CList();
        NOlm::FSelOld = CList();
    }
    static COld* D(unsigned k) { return NOlm::MOM[k].D(); }
    static unsigned count() { return static_cast<unsigned>(NOlm::MOM.size()); }

    // Runs f with the typed input (every answer it needs must be there, or
    // the end of input ends the program) and returns what it printed.
    template <class F> static std::string typed(const std::string& input, F f)
    {
        std::istringstream in(input);
        NRead::clear();
        NRead::set_source(&in);
        testing::internal::CaptureStdout();
        f();
        const std::string out = testing::internal::GetCapturedStdout();
        NRead::set_source(nullptr);
        NRead::clear();
        return out;
    }
};
