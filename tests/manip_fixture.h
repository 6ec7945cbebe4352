// The frame of the tests of the manipulations: a fresh run for each test,
// and short ways to add, select and read online files and to run a command
// with typed answers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "func.h"
#include "grid.h"
#include "list.h"
#include "olm.h"
#include "scan.h"
#include "support/files.h"
#include "support/input.h"
#include "support/state.h"

class ManipTest : public testing::Test {
  protected:
    using V = std::vector<double>;

    void SetUp() override
    {
        NFunctions::Register();
        support::ResetState();
    }
    void TearDown() override { support::ResetState(); }

    // Adds f, marked as on disk, to the list and the selection; returns its
    // number.
    static unsigned add(const COld& f)
    {
        support::Add(f, true);
        return static_cast<unsigned>(NOlm::MOM.size() - 1);
    }
    static void select(const std::string& list)
    {
        NOlm::FSel = CList(list, CLimits(1));
        NOlm::FSelOld = CList();
    }
    static COld* D(unsigned k) { return NOlm::MOM[k].D(); }
    static unsigned files() { return static_cast<unsigned>(NOlm::MOM.size()); }
    // The x values of s (none for a scan without a grid).
    static V xs(const CScan& s)
    {
        V v;
        if (s.x.size() > 0)
            s.x.AsVec(&v);
        return v;
    }
    // Runs f with the typed answers and returns what it printed.
    template <class F> static std::string typed(const std::string& input, F f)
    {
        return support::Dialogue(input, f).out;
    }
};
