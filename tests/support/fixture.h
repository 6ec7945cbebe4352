// The fixture of the tests of handlers over online files. Every test starts
// from a fresh run (support::ResetState, the built-in functions registered)
// and leaves one behind. Files are added as a producing command adds them
// and join the selection; a list selects others; a handler runs with typed
// answers and gives what it printed.
//
//     class Reduce : public support::OnlineFiles {};
//
//     TEST_F(Reduce, OneScanPerRun)
//     {
//         files({support::MakeData({.scans = 2, .points = 3, .z = {CCoord("T", "K")}})});
//         const std::string out = typed("1\n", NOperate::Integral);
//         ASSERT_EQ(count(), 2u) << out;
//         EXPECT_EQ(D(1)->nScan(), 1u);
//         EXPECT_EQ(sel(), std::vector<unsigned>{1});
//     }
//
// A test that calls SetUp() again within itself starts afresh there, with
// the remembered answers of the dialogues cleared too.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "func.h"
#include "list.h"
#include "olm.h"
#include "range.h"
#include "scan.h"
#include "files.h"
#include "input.h"
#include "state.h"

namespace support {

class OnlineFiles : public testing::Test {
  protected:
    void SetUp() override
    {
        NFunctions::Register();
        ResetState();
    }
    void TearDown() override { ResetState(); }

    // Adds a copy of f at the end of the list; it joins the selection.
    // Returns its number.
    static unsigned add(const COlo& f)
    {
        Add(f);
        return count() - 1;
    }
    // The same for a file as loaded: marked as unchanged since it was read
    // from disk ("=" in df).
    static unsigned add_loaded(const COlo& f)
    {
        Add(f, true);
        return count() - 1;
    }
    // Adds the files in their order; they join the selection.
    static void files(const std::vector<COld>& fs)
    {
        for (const COld& f : fs)
            Add(f);
    }
    // The selection is list ("0", "2,0", "1-3"), with nothing to undo.
    static void select(const std::string& list)
    {
        NOlm::FSel = CList(list, CLimits(1));
        NOlm::FSelOld = CList();
    }
    static std::vector<unsigned> sel() { return NOlm::FSel.V; }
    static unsigned count() { return static_cast<unsigned>(NOlm::MOM.size()); }

    // File k of either kind, as a data file, as a curve file (null when it
    // is of the other kind). A number beyond the list fails the test.
    static COlo* P(unsigned k) { return NOlm::MOM.at(k).P(); }
    static COld* D(unsigned k) { return NOlm::MOM.at(k).D(); }
    static COlc* C(unsigned k) { return NOlm::MOM.at(k).C(); }

    // The x values of a scan (none for a scan without a grid), and the y and
    // z values of each scan of a file.
    static std::vector<double> xs(const CScan& s)
    {
        std::vector<double> v;
        if (s.x.size() > 0)
            s.x.AsVec(&v);
        return v;
    }
    static std::vector<std::vector<double>> yvalues(const COld& f)
    {
        std::vector<std::vector<double>> y;
        for (const CScan& s : f.VS)
            y.push_back(s.y);
        return y;
    }
    static std::vector<std::vector<double>> zvalues(const COld& f)
    {
        std::vector<std::vector<double>> z;
        for (const CScan& s : f.VS)
            z.push_back(s.z);
        return z;
    }

    // Runs f with the typed answers and returns what it printed on the
    // standard output. Every answer it asks for must be there: running out
    // aborts the test (support::Dialogue).
    template <class F> static std::string typed(const std::string& input, F&& f)
    {
        return Dialogue(input, std::forward<F>(f)).out;
    }
};

} // namespace support
