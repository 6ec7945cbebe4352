// The fixture of the tests of the manipulations (manip_z_test.cpp,
// manip_fil_test.cpp): a fresh run for every test, files added as a
// producing command adds them, typed dialogues, and the values of a file's
// scans.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "coord.h"
#include "list.h"
#include "olm.h"
#include "scan.h"
#include "support/files.h"
#include "support/input.h"
#include "support/state.h"

class ManipTest : public testing::Test {
  protected:
    void SetUp() override { support::ResetState(); }
    void TearDown() override { support::ResetState(); }

    // Adds the files, which join the selection.
    static void files(const std::vector<COld>& fs)
    {
        for (const COld& f : fs)
            support::Add(f);
    }
    static void select(const std::string& list)
    {
        NOlm::FSel = CList(list, CLimits(1));
        NOlm::FSelOld = CList();
    }
    static const COld& D(unsigned k) { return *NOlm::MOM[k].D(); }
    static unsigned count() { return static_cast<unsigned>(NOlm::MOM.size()); }
    static std::vector<unsigned> sel() { return NOlm::FSel.V; }
    // Runs f with the typed answers; what it printed.
    template <class F> static std::string typed(const std::string& input, F f)
    {
        return support::Dialogue(input, f).out;
    }

    // The names of the z coordinates, one after the other.
    static std::string names(const COld& f)
    {
        std::string s;
        for (const CCoord& c : f.ZCo)
            s += c.name;
        return s;
    }
    static std::vector<std::vector<double>> zvalues(const COld& f)
    {
        std::vector<std::vector<double>> z;
        for (const CScan& s : f.VS)
            z.push_back(s.z);
        return z;
    }
    static std::vector<std::vector<double>> yvalues(const COld& f)
    {
        std::vector<std::vector<double>> y;
        for (const CScan& s : f.VS)
            y.push_back(s.y);
        return y;
    }
    // got holds the values of want, each within a relative 1e-12.
    static void expect_near(const std::vector<std::vector<double>>& got,
                            const std::vector<std::vector<double>>& want, const std::string& what)
    {
        ASSERT_EQ(got.size(), want.size()) << what;
        for (size_t j = 0; j < got.size(); ++j) {
            ASSERT_EQ(got[j].size(), want[j].size()) << what << " scan " << j;
            for (size_t i = 0; i < got[j].size(); ++i)
                EXPECT_NEAR(got[j][i], want[j][i], 1e-12 * std::fabs(want[j][i]))
                    << what << " scan " << j << " value " << i;
        }
    }
};
