// Online files and their registry: copies, selection, iterators, fdel, fc,
// the copy-or-in-place loop, the door of the evaluation and the scan
// selection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "expr.h"
#include "func.h"
#include "olm.h"
#include "readln.h"
#include "support/files.h"
#include "support/fixture.h"
#include "support/input.h"
#include "support/state.h"

namespace {

// A data file named nam with one scan per entry of npts, each of that many
// points; scan j has the z value j when z is set.
COld data_file(const std::string& nam, std::vector<unsigned> npts, bool z = false)
{
    // The number of scans follows from the length of npts: {4, 7} makes two scans of 4 and 7
    // points, and {} makes a file without scans. Without z the list of z coordinates stays empty.
    return support::MakeData({.name = nam,
                              .scans = static_cast<unsigned>(npts.size()),
                              .each = npts,
                              .z = z ? std::vector<CCoord>{CCoord("T", "K")} : std::vector<CCoord>{}});
}

// A curve file fitted to data file kd, with np parameters and nscan sets.
COlc curve_file(const std::string& nam, unsigned kd, unsigned np = 2, unsigned nscan = 1)
{
    return support::MakeCurve({.name = nam, .npar = np, .sets = nscan, .kd = kd});
}

// Takes the first n() entries of V in their stored order, so a comparison checks the order too:
// the selection "2,0" gives {2, 0}, not {0, 2}.
std::vector<unsigned> values(const CList& L) { return {L.V.begin(), L.V.begin() + L.n()}; }

// Position k of the result is file number k, so one comparison checks which files are left and how
// they are numbered.
std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const CEle& e : NOlm::MOM)
        out.push_back(e.P()->name);
    return out;
}

// Every test starts with an empty registry.
class Olm : public support::OnlineFiles {
  protected:
    // Adds data files d0, d1, ... with 3 points each; the selection is then
    // given by sel.
    static void add_data(unsigned n, const std::string& sel)
    {
        // The name matches the file number only when the registry is empty at the call: d0 is then
        // file 0, d1 file 1. A test that calls this twice must empty the registry in between.
        for (unsigned k = 0; k < n; ++k)
            add(data_file("d" + std::to_string(k), {3}));
        select(sel);
    }
    // The files must be in the list before they are selected, because the highest number allowed
    // is taken from the current size: with 3 files the limits are 0 and 2, and "*" means 0, 1, 2.
    static void select(const std::string& sel)
    {
        // Moves the current selection to the undo level before the new one is set, so a later
        // SelPop brings back what was selected before this call.
        NOlm::SelNew();
        NOlm::FSel = CList(sel, 0u, static_cast<unsigned>(NOlm::MOM.size()) - 1);
    }
    // Answers typed for the questions of the test.
    void type(const std::string& text) { typed_.feed(text); }

  private:
    support::Typed typed_;
};

// ---------------------------------------------------------------------------
// Files.

TEST(OlmFiles, NumberOfPoints)
{
    const struct {
        std::vector<unsigned> npts;
        unsigned common;
    } cases[] = {{{10, 10, 9}, 0}, {{}, 0}, {{10, 10, 10}, 10}, {{0, 0}, 0}};
    // A result of 0 has several meanings: the scans differ in length (10, 10, 9), there are no
    // scans, or the scans are empty. A caller can't tell them apart from this number alone.
    for (const auto& c : cases) {
        COld d = data_file("a", c.npts);
        EXPECT_EQ(d.nPts(), c.common) << ::testing::PrintToString(c.npts);
    }
    COld d = data_file("a", {4, 7});
    EXPECT_EQ(d.nPts(1), 7u);
    EXPECT_EQ(d.nPts(2), 0u);
    // The largest unsigned value would wrap to 0 if 1 were added to it, so a bounds test written
    // as j + 1 > size would let it through.
    EXPECT_EQ(d.nPts(4294967295u), 0u);
}

TEST(OlmFiles, HandleOfACurveFileCountsParameters)
{
    // For a curve file the handle answers in terms of parameters: nPts() is the number of
    // parameters (4) and nScan() the number of parameter sets (3). The valid set numbers are
    // therefore 0 to 2, and Z(3) has nothing to point to.
    CEle e(std::make_unique<COlc>(curve_file("c", 0, 4, 3)));
    EXPECT_FALSE(e.isD());
    EXPECT_EQ(e.D(), nullptr);
    ASSERT_NE(e.C(), nullptr);
    EXPECT_EQ(e.nPts(), 4u);
    EXPECT_EQ(e.nScan(), 3u);
    EXPECT_NE(e.Z(2), nullptr);
    EXPECT_EQ(e.Z(3), nullptr);

    // With two scans, Z(2) is one past the end and gives a null pointer, as for curve files.
    CEle d(std::make_unique<COld>(data_file("d", {5, 5})));
    EXPECT_TRUE(d.isD());
    EXPECT_EQ(d.C(), nullptr);
    EXPECT_EQ(d.nPts(), 5u);
    EXPECT_EQ(d.Z(2), nullptr);
}

TEST(OlmFiles, ConversionsCopyTheCommonPartOnly)
{
    // Gives each field of the common part a value that differs from its default, so that a field
    // left out of the conversion shows up below.
    COld d = data_file("src", {3, 3}, true);
    d.lDoc = {"made", "scaled"};
    d.RPar.emplace_back("B", "T", 1.5);
    d.as_on_disk = true;

    // The conversion carries over names, documentation, coordinates, parameters and the on-disk
    // mark. The two scans stay behind, since a curve file holds parameter sets instead.
    COlc c(&d);
    EXPECT_EQ(c.name, "src");
    EXPECT_EQ(c.lDoc, d.lDoc);
    EXPECT_EQ(c.xco, d.xco);
    EXPECT_EQ(c.yco, d.yco);
    EXPECT_EQ(c.ZCo, d.ZCo);
    ASSERT_EQ(c.RPar.size(), 1u);
    EXPECT_EQ(c.RPar[0].val, 1.5);
    EXPECT_TRUE(c.as_on_disk);
    EXPECT_EQ(c.nScan(), 0u);
    EXPECT_EQ(c.nPar(), 0u);

    // Gives the curve file two sets, so that the way back has something to leave out; otherwise
    // the count of 0 would prove nothing.
    c.VC.resize(2);
    COld back(&c);
    EXPECT_EQ(back.name, "src");
    EXPECT_EQ(back.lDoc, d.lDoc);
    EXPECT_EQ(back.ZCo, d.ZCo);
    EXPECT_EQ(back.nScan(), 0u);
}

TEST(OlmFiles, CurveParameterSets)
{
    CCurve cv;
    cv.P = {1, 2};
    cv.z = {3};
    cv.Quality = {0, 0.9, 0.1};
    // Quality goes back to -1 in all three places rather than to 0, which differs from the 0
    // stored as its first value here.
    cv.Clear();
    EXPECT_TRUE(cv.P.empty());
    EXPECT_TRUE(cv.z.empty());
    EXPECT_EQ(cv.Quality, (std::array<double, 3>{-1.0, -1.0, -1.0}));

    // Parameter sets cannot be written: the save must say so and fail.
    testing::internal::CaptureStdout();
    EXPECT_EQ(cv.Save(stdout), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: curve saving not yet implemented\n");
}

TEST(OlmFiles, ReadersWithoutUseSaySo)
{
    // Filled beforehand, because Load empties the set although it reads nothing and returns 0. A
    // caller loses the former contents.
    CCurve cv;
    cv.P = {1};
    cv.Quality = {0, 0.9, 0.1};
    testing::internal::CaptureStdout();
    EXPECT_EQ(cv.Load(stdin, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARNING: curve loading not yet implemented\n");
    EXPECT_TRUE(cv.P.empty());
    EXPECT_EQ(cv.Quality, (std::array<double, 3>{-1.0, -1.0, -1.0}));

    // Here the return value is -1, and the file behind the handle is left as it was: its one scan
    // is still there.
    CEle e(std::make_unique<COld>(data_file("d", {2})));
    testing::internal::CaptureStdout();
    EXPECT_EQ(e.Load(stdin, "a01"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " sorry, in oct07 KMo thought Ele::Load was obsolete\n");
    EXPECT_EQ(e.D()->VS.size(), 1u);
}

TEST(OlmFiles, ConstantZBecomesParameter)
{
    // The first z value, T, is the scan number 0, 1, 2; the second, B, is added by hand with the
    // same 0.5 in each scan. Z2R may turn only the second into a file parameter.
    COld d = data_file("d", {2, 2, 2}, true);
    d.ZCo.emplace_back("B", "T");
    for (CScan& s : d.VS)
        s.z.push_back(0.5); // same in all scans
    CEle e(std::make_unique<COld>(d));
    e.Z2R();
    const COld* r = e.D();
    ASSERT_EQ(r->ZCo.size(), 1u);
    EXPECT_EQ(r->ZCo[0].name, "T");
    ASSERT_EQ(r->RPar.size(), 1u);
    EXPECT_EQ(r->RPar[0].Co.name, "B");
    EXPECT_EQ(r->RPar[0].val, 0.5);
    // The value of B must leave the scans together with its coordinate, or the z values would no
    // longer line up with ZCo. Scan 2 goes from {2, 0.5} to {2}.
    for (unsigned j = 0; j < 3; ++j)
        EXPECT_EQ(r->VS[j].z, std::vector<double>{double(j)});
}

// ---------------------------------------------------------------------------
// Adding and copying.

TEST_F(Olm, AddStoresAnIndependentCopy)
{
    {
        COld local = data_file("a", {3});
        local.as_on_disk = true;
        // The result points at the element in the list, not at a copy. It holds only until the
        // next add, which may move the elements.
        CEle* e = NOlm::OloAdd(&local);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e, &NOlm::MOM.back());
        EXPECT_FALSE(e->P()->as_on_disk);
        // Changes the source after the add; the stored file must show neither the 99 nor the new
        // name.
        local.VS[0].y[0] = 99;
        local.name = "changed";
    } // the local file is gone
    ASSERT_EQ(NOlm::MOM.size(), 1u);
    EXPECT_EQ(NOlm::MOM[0].D()->name, "a");
    EXPECT_EQ(NOlm::MOM[0].D()->VS[0].y[0], 0.0);
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{0}));
}

TEST_F(Olm, CurveTreeOutlivesItsSource)
{
    std::string info;
    {
        // The source goes out of scope at the end of this block, so a stored tree that shared
        // nodes with it would be left with dangling pointers.
        COlc local = curve_file("c", 0);
        local.expr = "p0*x+p3";
        ASSERT_EQ(user_xaxparse(local.expr.c_str(), &local.T), 0);
        // Keeps the description as text, so that the comparison further down doesn't need the
        // source tree any more.
        info = local.T.tree_info();
        NOlm::OloAdd(&local);
        // Takes the tree through two copies in a row, the copy constructor and then OloAdd, so
        // both ways of copying have to rebuild it.
        COlc second(local);
        NOlm::OloAdd(&second);
    }
    ASSERT_EQ(NOlm::MOM.size(), 2u);
    for (const CEle& e : NOlm::MOM) {
        const COlc* c = e.C();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->expr, "p0*x+p3");
        EXPECT_EQ(c->T.tree_info(), info);
        // The count follows from the highest parameter number, not from how many parameters
        // appear: p0 and p3 give 4.
        EXPECT_EQ(c->T.npar(CRef::_FP), 4u);
        EXPECT_EQ(c->kd, 0u);
    }
    // Two stored files share no nodes.
    EXPECT_NE(NOlm::MOM[0].C()->T.arg1.get(), NOlm::MOM[1].C()->T.arg1.get());
}

TEST_F(Olm, CopyOfACurveWithoutExpressionIsSilent)
{
    // This curve has no expression text, so there is nothing to parse. Copying must not try, since
    // a failed parse could print a message; the tree simply stays _NOTREE.
    COlc local = curve_file("c", 0);
    testing::internal::CaptureStdout();
    CEle* e = NOlm::OloAdd(&local);
    COlc assigned;
    // Assignment to an existing object is a path of its own beside the copy constructor, and must
    // be just as quiet.
    assigned = local;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->C()->T.typ, CTree::_NOTREE);
    EXPECT_EQ(assigned.nPar(), 2u);
}

TEST_F(Olm, SelectionGrowsOnlyByNewNumbers)
{
    // The order 2,0 is not sorted on purpose: a new number has to go to the end and leave the
    // order of the others alone.
    add_data(3, "2,0");
    // The source is itself a file of the registry. Its copy becomes file 3, and this number is
    // appended to the selection.
    NOlm::OloAdd(NOlm::MOM[0].P());
    // The typed text gives way to the generated one.
    EXPECT_EQ(NOlm::FSel.str(), "2,0,3");
    // Number 3 is already selected, so adding it again changes nothing.
    NOlm::FSel += 3u;
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{2, 0, 3}));
}

TEST_F(Olm, DuplicateKeepsTheOnDiskMark)
{
    COld local = data_file("a", {3});
    // OloDup and OloPushBack keep the mark as they find it, while OloAdd clears it. Both values
    // are tried, since a function that set the mark to a fixed value would pass with one of them.
    for (bool mark : {true, false}) {
        local.as_on_disk = mark;
        CEle e;
        ASSERT_EQ(NOlm::OloDup(&local, &e), 0);
        EXPECT_EQ(e.P()->as_on_disk, mark);
        CEle* stored = NOlm::OloPushBack(&e);
        EXPECT_EQ(stored->P()->as_on_disk, mark);
        EXPECT_EQ(e.P(), nullptr); // the handle moved into the list
    }
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{0, 1}));
}

TEST_F(Olm, ChangedClearsTheOnDiskMark)
{
    add_data(1, "0");
    COlo* f = NOlm::MOM[0].P();
    f->as_on_disk = true;
    NOlm::Changed(f);
    EXPECT_FALSE(f->as_on_disk);
    NOlm::Changed(nullptr); // no file, nothing to do
}

TEST_F(Olm, RefusesObjectsThatAreNoOnlineFile)
{
    // A third class derived from COlo, neither data nor curve file. It is refused in the same way
    // as a null pointer: message, null result, and no change to list or selection.
    struct Other : COlo {};
    Other o;
    for (const COlo* in : {static_cast<const COlo*>(&o), static_cast<const COlo*>(nullptr)}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(NOlm::OloAdd(in), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  "PROGAMM ERROR: invalid on-line object in OloDup\n");
    }
    EXPECT_TRUE(NOlm::MOM.empty());
    EXPECT_EQ(NOlm::FSel.n(), 0u);
}

// ---------------------------------------------------------------------------
// Selection and iterators.

TEST_F(Olm, SelectionUndoIsOneLevelDeep)
{
    // The selection is now {1}. SelNew moves it to the undo level and starts an empty one, and the
    // add below puts the new file 3 into that.
    add_data(3, "1");
    NOlm::SelNew();
    NOlm::OloAdd(NOlm::MOM[0].P());
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{3}));
    NOlm::SelPop();
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{1}));
    // The first SelPop has used up the undo level, so the second finds nothing and leaves an empty
    // selection.
    NOlm::SelPop();
    EXPECT_EQ(NOlm::FSel.n(), 0u);
}

TEST_F(Olm, IteratorsDoNotVisitFilesAddedDuringTheLoop)
{
    add_data(2, "1,0");
    add(curve_file("c", 0));
    // File 2 is the curve file. Each pass of the loop below adds a copy, so the copies of 2, 1, 0
    // become files 3, 4, 5 and the selection grows to 2,1,0,3,4,5 while it is being read.
    select("2,1,0");

    std::vector<unsigned> seen;
    // The iterator must keep its own record of the selection as it was here. Reading the live
    // selection would make the loop run for ever, since each pass adds a file.
    NOlm::IterateEle it;
    EXPECT_EQ(it.size(), 3u);
    while (CEle* e = it()) {
        seen.push_back(it.SelNo());
        EXPECT_EQ(it.index() + 1, seen.size());
        NOlm::OloAdd(e->P()); // may move the list's elements
    }
    EXPECT_EQ(seen, (std::vector<unsigned>{2, 1, 0}));
    EXPECT_EQ(NOlm::MOM.size(), 6u);

    // Built after the loop, so it sees the grown selection and picks the data files from it in
    // selection order. The curve files 2 and 3 are passed over.
    NOlm::IterateD dit;
    seen.clear();
    while (COld* d = dit()) {
        EXPECT_EQ(d, dit.e);
        seen.push_back(dit.SelNo());
    }
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 0, 4, 5}));

    NOlm::IterateC cit;
    seen.clear();
    while (cit())
        seen.push_back(cit.SelNo());
    EXPECT_EQ(seen, (std::vector<unsigned>{2, 3}));
    // At the end the member e is null as well, so it can't be mistaken for the last file.
    EXPECT_EQ(cit.e, nullptr);

    cit.Reset();
    EXPECT_NE(cit(), nullptr);
    // The expected numbers are the same before and after All(), because curve files 2 and 3 stand
    // in this order in both the selection and the registry.
    cit.All();
    cit.Reset();
    seen.clear();
    while (cit())
        seen.push_back(cit.SelNo());
    EXPECT_EQ(seen, (std::vector<unsigned>{2, 3}));
}

TEST_F(Olm, IteratorPassesOverNumbersBeyondTheList)
{
    add_data(2, "0");
    // This list is built without the size of the registry as its limit, so it can name file 5
    // although there are only files 0 and 1. The iterator has to check the number itself and go on
    // to 0.
    NOlm::FSel = CList("1,5,0", CLimits(1));
    NOlm::IterateD it;
    std::vector<unsigned> seen;
    while (it())
        seen.push_back(it.SelNo());
    EXPECT_EQ(seen, (std::vector<unsigned>{1, 0}));
}

// ---------------------------------------------------------------------------
// fdel, fc.

TEST_F(Olm, DeleteClosesTheGapsAndSelectsAll)
{
    // Deleting one by one in typed order would go wrong in two ways: in "4,0-2" the files after 0
    // move down once it is gone, and in "2,2" the second 2 would hit d3.
    const struct {
        const char* sel;
        std::vector<std::string> left;
    } cases[] = {
        {"3,1", {"d0", "d2", "d4"}},
        {"2,2", {"d0", "d1", "d3", "d4"}},
        {"4,0-2", {"d3"}},
        {"*", {}},
        {"-", {"d0", "d1", "d2", "d3", "d4"}},
    };
    for (const auto& c : cases) {
        // The cases share one test, so the registry is emptied by hand before each of them.
        SetUp();
        add_data(5, c.sel);
        NOlm::OlfDel();
        EXPECT_EQ(names(), c.left) << c.sel;
        // After a deletion the selection is expected to hold the numbers of the files that are
        // left, also for "-", where nothing was deleted.
        std::vector<unsigned> all(c.left.size());
        for (unsigned k = 0; k < all.size(); ++k)
            all[k] = k;
        EXPECT_EQ(values(NOlm::FSel), all) << c.sel;
        // There is no way back to the selection before the deletion: its numbers would now name
        // other files.
        NOlm::SelPop();
        EXPECT_EQ(NOlm::FSel.n(), 0u) << c.sel;
    }
}

TEST_F(Olm, DeleteRenumbersTheDataFileOfCurves)
{
    // Files: 0 d0, 1 d1, 2 c->1, 3 d3, 4 c->3, 5 c->0, 6 c->none.
    add_data(2, "-");
    add(curve_file("c1", 1));
    add(data_file("d3", {3}));
    add(curve_file("c3", 3));
    add(curve_file("c0", 0));
    add(curve_file("cn", COlc::kdNone));
    select("1");
    NOlm::OlfDel();
    ASSERT_EQ(names(), (std::vector<std::string>{"d0", "c1", "d3", "c3", "c0", "cn"}));
    // The data file of c1 is gone, so its number must become invalid; otherwise it would point at
    // c1 itself, which is now file 1.
    EXPECT_FALSE(NOlm::MOM[1].C()->kdValid());
    // One file below number 3 was deleted, so kd goes from 3 to 2. The 0 of c0 lies below the gap
    // and stays.
    EXPECT_EQ(NOlm::MOM[3].C()->kd, 2u); // still names d3
    EXPECT_EQ(NOlm::MOM[4].C()->kd, 0u);
    EXPECT_FALSE(NOlm::MOM[5].C()->kdValid());

    // Deleting several at once, in any typed order.
    select("2,0");
    NOlm::OlfDel();
    ASSERT_EQ(names(), (std::vector<std::string>{"c1", "c3", "c0", "cn"}));
    for (const CEle& e : NOlm::MOM)
        EXPECT_FALSE(e.C()->kdValid()) << e.P()->name;
}

TEST_F(Olm, CopyAppendsToTheSelection)
{
    add_data(2, "0,1");
    // Marks the original so that the check on its copy, file 3, can show that OlfCopy clears the
    // mark.
    NOlm::MOM[1].P()->as_on_disk = true;
    NOlm::OlfCopy();
    EXPECT_EQ(names(), (std::vector<std::string>{"d0", "d1", "d0", "d1"}));
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{0, 1, 2, 3}));
    EXPECT_FALSE(NOlm::MOM[3].P()->as_on_disk);
    // Writes to the copy and looks at the original: the two must not share their y values.
    NOlm::MOM[2].D()->VS[0].y[0] = 7;
    EXPECT_EQ(NOlm::MOM[0].D()->VS[0].y[0], 0.0);
}

// ---------------------------------------------------------------------------
// The per-file loop.

int add_one(int, COld*, COld* fout)
{
    // Changes fout alone and ignores fin, so it serves both modes: fout is a new copy or the input
    // itself. A return value of 0 lets the loop go on.
    for (CScan& s : fout->VS)
        for (double& y : s.y)
            y += 1;
    return 0;
}

TEST_F(Olm, LoopMakesCopiesAsNewSelection)
{
    add_data(3, "0,2");
    add(curve_file("c", 0));
    // File 3 is the curve file. The loop passes it over without a message, so the copies of 0 and
    // 2 get the numbers 4 and 5.
    select("0,3,2");
    testing::internal::CaptureStdout();
    NOlm::OlfLoop(add_one);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-> operate on file 0\n-> operate on file 2\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"d0", "d1", "d2", "c", "d0", "d2"}));
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{4, 5}));
    EXPECT_EQ(NOlm::MOM[0].D()->VS[0].y[0], 0.0);
    EXPECT_EQ(NOlm::MOM[4].D()->VS[0].y[0], 1.0);
    NOlm::SelPop();
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{0, 3, 2}));
}

TEST_F(Olm, LoopInOverwriteModeChangesTheFilesInPlace)
{
    add_data(3, "0,2");
    for (CEle& e : NOlm::MOM)
        e.P()->as_on_disk = true;
    NOlm::overwrite = true;
    testing::internal::CaptureStdout();
    // In overwrite mode input and output are the same object, so an operation must not rely on fin
    // still holding the old values once it has written to fout.
    NOlm::OlfLoop([](int, COld* fin, COld* fout) {
        EXPECT_EQ(fin, fout);
        return add_one(0, fin, fout);
    });
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{0, 2}));
    // File 1 is not selected, so it keeps both its mark and its y value.
    const bool expect_on_disk[] = {false, true, false};
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(NOlm::MOM[k].D()->VS[0].y[0], k == 1 ? 0.0 : 1.0) << k;
        EXPECT_EQ(NOlm::MOM[k].P()->as_on_disk, expect_on_disk[k]) << k;
    }
}

TEST_F(Olm, LoopStopsAtAFailure)
{
    add_data(3, "0-2");
    testing::internal::CaptureStdout();
    // The copy of file 1 is renamed before the failure and must still be dropped. Only the copy of
    // file 0 is kept, as file 3, and file 2 is not reached.
    NOlm::OlfLoop([](int fno, COld*, COld* fout) {
        fout->name = "new";
        return fno == 1 ? 1 : 0;
    });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "-> operate on file 0\n-> operate on file 1\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"d0", "d1", "d2", "new"}));
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{3}));
}

// ---------------------------------------------------------------------------
// Copy or change in place.

using NOlm::OpRes;

// File k must be a data file, because D() is null for a curve file. Returns a copy of the y values
// of the first scan.
std::vector<double> ys(unsigned k) { return NOlm::MOM[k].D()->VS[0].y; }

// Files d0 d1 d2 (y 0 1 2) and a curve file, all marked as on disk; the
// selection 2,3,0 names the curve file between two data files.
class Operate : public Olm {
  protected:
    void SetUp() override
    {
        Olm::SetUp();
        add_data(3, "-");
        add(curve_file("c", 0));
        // The marks come last, after the files are in the list, because OloAdd clears the mark of
        // what it stores.
        for (CEle& e : NOlm::MOM)
            e.P()->as_on_disk = true;
        select("2,3,0");
    }
    // Adds 1 to every y value of out and names it after its input.
    static OpRes add_one(unsigned fno, COld*, COld* out)
    {
        // The new name carries the input number, so names() shows which file each output came from
        // and in what order.
        for (double& y : out->VS[0].y)
            y += 1;
        out->name = "from " + std::to_string(fno);
        return OpRes::Done;
    }
};

TEST_F(Operate, CopiesBecomeTheNewSelection)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "keep mark" : "clear mark");
        SetUp();
        std::vector<unsigned> seen;
        // The files are taken in selection order, 2 before 0. The curve file 3 is passed over and
        // doesn't count as a failure, so the result is still true.
        const bool done = NOlm::OperateD(
            [&seen](unsigned fno, COld* in, COld* out) {
                seen.push_back(fno);
                EXPECT_NE(in, out);
                return add_one(fno, in, out);
            },
            {.keep_mark = keep});
        EXPECT_TRUE(done);
        EXPECT_EQ(seen, (std::vector<unsigned>{2, 0}));
        EXPECT_EQ(names(), (std::vector<std::string>{"d0", "d1", "d2", "c", "from 2", "from 0"}));
        EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{4, 5}));
        // The whole former selection goes to the undo level, including the curve file that was
        // passed over.
        EXPECT_EQ(values(NOlm::FSelOld), (std::vector<unsigned>{2, 3, 0}));
        EXPECT_EQ(ys(4), (std::vector<double>{1, 2, 3}));
        EXPECT_EQ(ys(0), (std::vector<double>{0, 1, 2})); // the input is untouched
        // keep_mark concerns the copies alone; the four originals keep their marks in both rounds.
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_TRUE(NOlm::MOM[k].P()->as_on_disk) << k;
        for (unsigned k : {4u, 5u})
            EXPECT_EQ(NOlm::MOM[k].P()->as_on_disk, keep) << k;
    }
}

TEST_F(Operate, InPlaceChangesTheSelectedFilesAndClearsTheirMark)
{
    NOlm::overwrite = true;
    // Working in place opens no new selection, so the undo level must be the same afterwards as it
    // was here.
    const std::vector<unsigned> before = values(NOlm::FSelOld);
    EXPECT_TRUE(NOlm::OperateD([](unsigned fno, COld* in, COld* out) {
        EXPECT_EQ(in, out);
        return add_one(fno, in, out);
    }));
    EXPECT_EQ(names(), (std::vector<std::string>{"from 0", "d1", "from 2", "c"}));
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{2, 3, 0}));
    EXPECT_EQ(values(NOlm::FSelOld), before);
    // File 1 was not selected and file 3 is a curve file. Neither was touched, so both keep their
    // marks.
    const bool marked[] = {false, true, false, true};
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ(NOlm::MOM[k].P()->as_on_disk, marked[k]) << k;
    EXPECT_EQ(ys(0), (std::vector<double>{1, 2, 3}));
}

TEST_F(Operate, AFailingFileStopsTheLoopOrIsPassedOver)
{
    // Files 0, 1, 2 selected; file 1 fails, after changing its output
    // (Spoiled) or without (Failed).
    struct Case {
        bool inplace;
        OpRes res;
        bool go_on;
        std::vector<std::string> names;
        std::vector<unsigned> sel;
        std::vector<bool> marked; // files 0, 1, 2
    };
    // With copies, Failed and Spoiled end alike, since the output of file 1 is thrown away. In
    // place they differ: Failed says the file is unchanged and leaves its mark, while Spoiled
    // clears it, as "half 1" stays in the list. With go_on the copy of file 2 moves up to number
    // 5, directly after that of file 0.
    const Case cases[] = {
        {false, OpRes::Failed, false, {"d0", "d1", "d2", "c", "from 0"}, {4}, {true, true, true}},
        {false, OpRes::Spoiled, false, {"d0", "d1", "d2", "c", "from 0"}, {4}, {true, true, true}},
        {false,
         OpRes::Spoiled,
         true,
         {"d0", "d1", "d2", "c", "from 0", "from 2"},
         {4, 5},
         {true, true, true}},
        {true, OpRes::Failed, false, {"from 0", "d1", "d2", "c"}, {0, 1, 2}, {false, true, true}},
        {true, OpRes::Spoiled, false, {"from 0", "half 1", "d2", "c"}, {0, 1, 2}, {false, false, true}},
        {true, OpRes::Failed, true, {"from 0", "d1", "from 2", "c"}, {0, 1, 2}, {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.inplace ? "in place" : "copies") +
                     (c.res == OpRes::Failed ? ", failed" : ", spoiled") + (c.go_on ? ", go on" : ""));
        SetUp();
        select("0-2");
        NOlm::overwrite = c.inplace;
        const bool done = NOlm::OperateD(
            [&c](unsigned fno, COld* in, COld* out) {
                if (fno != 1)
                    return add_one(fno, in, out);
                if (c.res == OpRes::Spoiled)
                    out->name = "half 1";
                return c.res;
            },
            {.go_on = c.go_on});
        // One failure makes the result false, even when go_on lets the remaining files be done.
        EXPECT_FALSE(done);
        EXPECT_EQ(names(), c.names);
        EXPECT_EQ(values(NOlm::FSel), c.sel);
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(NOlm::MOM[k].P()->as_on_disk, c.marked[k]) << k;
    }
}

TEST_F(Operate, OperationsThatAlwaysCopyTakeTheOverwriteFlagTheirWay)
{
    // Selection 2,3,0; file 2 is left out (Skipped), file 0 copied.
    using Over = NOlm::OpMode::Over;
    struct Case {
        Over over;
        bool overwrite;
        std::vector<unsigned> sel;
    };
    // The operation gets a separate output in all four cases. The overwrite flag matters only for
    // Append, where it keeps the old selection and adds the new file 4 to it; otherwise the new
    // file becomes the whole selection.
    const Case cases[] = {
        {Over::Ignored, false, {4}},
        {Over::Ignored, true, {4}},
        {Over::Append, false, {4}},
        {Over::Append, true, {2, 3, 0, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.over == Over::Ignored ? "ignored" : "append") +
                     (c.overwrite ? ", overwrite" : ""));
        SetUp();
        NOlm::overwrite = c.overwrite;
        const bool done = NOlm::OperateD(
            [](unsigned fno, COld* in, COld* out) {
                EXPECT_NE(in, out);
                if (fno == 2) {
                    // Writes to the output before skipping, to show that the copy of a skipped
                    // file is thrown away and doesn't reach the list.
                    out->name = "spoilt";
                    return OpRes::Skipped;
                }
                return add_one(fno, in, out);
            },
            {.over = c.over});
        // A skipped file makes the result false too, although the loop goes on after it.
        EXPECT_FALSE(done);
        EXPECT_EQ(names(), (std::vector<std::string>{"d0", "d1", "d2", "c", "from 0"}));
        EXPECT_EQ(values(NOlm::FSel), c.sel);
        for (unsigned k = 0; k < 4; ++k)
            EXPECT_TRUE(NOlm::MOM[k].P()->as_on_disk) << k;
    }
    // In place, a skipped file keeps its mark and the loop goes on.
    SetUp();
    NOlm::overwrite = true;
    NOlm::OperateD(
        [](unsigned fno, COld* in, COld* out) { return fno == 2 ? OpRes::Skipped : add_one(fno, in, out); });
    EXPECT_EQ(names(), (std::vector<std::string>{"from 0", "d1", "d2", "c"}));
    EXPECT_TRUE(NOlm::MOM[2].P()->as_on_disk);
    EXPECT_FALSE(NOlm::MOM[0].P()->as_on_disk);
}

TEST_F(Operate, APartialCopyIsMovedIntoTheListAsItIs)
{
    // The copy leaves out the y values that the operation replaces.
    const double* handed_out = nullptr;
    unsigned copies = 0;
    // Takes the place of the full copy that OperateD would otherwise make, and is called once for
    // each data file it works on: files 2 and 0, so twice.
    auto without_y = [&copies](const COld& in) {
        ++copies;
        COld c = in;
        c.VS[0].y.clear();
        return c;
    };
    NOlm::OperateD(
        [&handed_out](unsigned, COld* in, COld* out) {
            EXPECT_TRUE(out->VS[0].y.empty());
            // The length has to come from the input, since the output arrives with no y values.
            out->VS[0].y.assign(in->VS[0].size(), 7.0);
            // Ends up as the buffer of the last output, made from file 0 and stored as file 5.
            // Moving a vector keeps its buffer, while copying allocates a new one, so the address
            // tells the two apart.
            handed_out = out->VS[0].y.data();
            return OpRes::Done;
        },
        {}, without_y);
    EXPECT_EQ(copies, 2u);
    ASSERT_EQ(NOlm::MOM.size(), 6u);
    EXPECT_EQ(ys(5), (std::vector<double>{7, 7, 7}));
    EXPECT_EQ(ys(0), (std::vector<double>{0, 1, 2}));
    // The list holds the very values the operation wrote: no second copy.
    EXPECT_EQ(NOlm::MOM[5].D()->VS[0].y.data(), handed_out);

    // In place there is nothing to copy.
    NOlm::overwrite = true;
    // Here out is the registry's own file. The count staying at 2 shows that the copy function
    // isn't called.
    NOlm::OperateD([](unsigned, COld*, COld*) { return OpRes::Done; }, {}, without_y);
    EXPECT_EQ(copies, 2u);
}

TEST_F(Operate, BothKindsAreCopiedAsWhatTheyAre)
{
    std::vector<const COlo*> inputs;
    // Unlike OperateD this one hands over the curve file as well, as a handle. The operation has
    // to ask isD() before it uses a part that belongs to one kind.
    NOlm::OperateEle(
        [&inputs](unsigned, CEle* in, CEle* out) {
            EXPECT_EQ(in->isD(), out->isD());
            EXPECT_NE(in->P(), out->P());
            inputs.push_back(in->P());
            out->P()->name += "'";
            return OpRes::Done;
        },
        {.keep_mark = true});
    EXPECT_EQ(inputs.size(), 3u);
    EXPECT_EQ(names(), (std::vector<std::string>{"d0", "d1", "d2", "c", "d2'", "c'", "d0'"}));
    ASSERT_NE(NOlm::MOM[5].C(), nullptr);
    EXPECT_EQ(NOlm::MOM[5].C()->nPar(), 2u);
    EXPECT_TRUE(NOlm::MOM[5].P()->as_on_disk);
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{4, 5, 6}));

    SetUp();
    NOlm::overwrite = true;
    // The curve file fails: the loop ends there.
    EXPECT_FALSE(NOlm::OperateEle([](unsigned, CEle* in, CEle* out) {
        EXPECT_EQ(in, out);
        if (!out->isD())
            return OpRes::Failed;
        out->P()->name = "x";
        return OpRes::Done;
    }));
    EXPECT_EQ(names(), (std::vector<std::string>{"d0", "d1", "x", "c"}));
    // File 2 was done before the curve file failed. The curve file itself was not changed, and
    // file 0 comes after it in the selection and is not reached, so both keep their marks.
    const bool marked[] = {true, true, false, true};
    for (unsigned k = 0; k < 4; ++k)
        EXPECT_EQ(NOlm::MOM[k].P()->as_on_disk, marked[k]) << k;
}

TEST_F(Olm, AddingByMoveStoresTheFileItself)
{
    COld d = data_file("a", {1000});
    d.as_on_disk = true;
    // If the file is moved and not copied, the stored y values are still at this address.
    const double* y = d.VS[0].y.data();
    const CEle* e = NOlm::OloAdd(std::move(d));
    EXPECT_EQ(e->D()->VS[0].y.data(), y);
    // The mark is cleared here just as when adding by copy.
    EXPECT_FALSE(e->P()->as_on_disk);
    COlc c = curve_file("c", 0);
    c.expr = "p0*x";
    ASSERT_EQ(user_xaxparse(c.expr.c_str(), &c.T), 0);
    // The tree has to move along with its nodes; parsing the expression again would put arg1 at
    // another address.
    const CTree* arg = c.T.arg1.get();
    e = NOlm::OloAdd(std::move(c));
    EXPECT_EQ(e->C()->T.arg1.get(), arg);
    EXPECT_EQ(values(NOlm::FSel), (std::vector<unsigned>{0, 1}));
}

TEST_F(Olm, EvaluationReachesTheFilesThroughOneDoor)
{
    CContext ctx(nullptr, NoIndex, NoIndex, NoIndex, 0, 0.0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(NOlm::EvalFile(0, &ctx), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "! file index 0 invalid, maximum is 4294967295\n");
    add_data(2, "-");
    testing::internal::CaptureStdout();
    EXPECT_EQ(NOlm::EvalFile(1, &ctx), NOlm::MOM[1].P());
    EXPECT_EQ(NOlm::EvalFile(2, &ctx), nullptr);
    // With quiet set the result is null as before but nothing is printed, so the text below holds
    // one message for two refused calls.
    ctx.quiet = true;
    EXPECT_EQ(NOlm::EvalFile(2, &ctx), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "! file index 2 invalid, maximum is 1\n");
}

// ---------------------------------------------------------------------------
// The scan selection.

TEST_F(Olm, ScanSelectionWithoutFiles) { EXPECT_EQ(NOlm::FJSelAsk("Plot which scans"), 1); }

TEST_F(Olm, ScanSelectionOfSingleScans)
{
    add_data(2, "0,1");
    // An old choice of scans that doesn't exist in these files. With one scan in each file there
    // is nothing to choose, so the answer is scan 0 without a question.
    NOlm::FJSel = CList("2-4", CLimits(1));
    EXPECT_EQ(NOlm::FJSelAsk("Plot which scans"), 0); // asks nothing
    EXPECT_FALSE(NOlm::FJaskperF);
    CList L;
    NOlm::FJSelGet(1, &L);
    EXPECT_EQ(values(L), (std::vector<unsigned>{0}));
}

TEST_F(Olm, ScanSelectionOfFilesWithoutScans)
{
    add(data_file("empty", {}));
    add(data_file("empty", {}));
    // A leftover choice again; files without scans must clear it and not pass it on.
    NOlm::FJSel = CList("2-4", CLimits(1));
    testing::internal::CaptureStdout();
    EXPECT_EQ(NOlm::FJSelAsk("Plot which scans"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ""); // no question, no complaint
    EXPECT_EQ(NOlm::FJSel.n(), 0u);

    // The scan counts are now 0, 0 and 2. They differ, so the choice moves from one shared list to
    // a question for each file.
    add(data_file("full", {1, 1}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(NOlm::FJSelAsk("Plot which scans"), 0);
    EXPECT_TRUE(NOlm::FJaskperF);
    // Filled beforehand, so that the check shows FJSelGet emptying the list. File 1 has no scans,
    // so it isn't asked about either.
    CList L("0", CLimits(1));
    NOlm::FJSelGet(1, &L);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ".. files have different number of scans\n");
    EXPECT_EQ(L.n(), 0u);
}

TEST_F(Olm, ScanSelectionAskedOnceForEqualFiles)
{
    add(data_file("a", {2, 2, 2, 2}));
    // Four parameter sets match the four scans of the data file, so both kinds count as equal and
    // share one question.
    add(curve_file("c", 0, 1, 4));
    // With scans 0 to 3 the first answer, 4, is refused and the question is put again; the second
    // line is then taken.
    type("4\n1-3\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(NOlm::FJSelAsk("Plot which scans"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Plot which scans"), std::string::npos) << out;
    EXPECT_NE(out.find("out of bounds"), std::string::npos) << out; // 4 is no scan
    EXPECT_EQ(values(NOlm::FJSel), (std::vector<unsigned>{1, 2, 3}));
    CList L;
    // The shared answer is handed out for each file. Both typed lines are used up by now, so there
    // is no answer left for another question.
    NOlm::FJSelGet(0, &L);
    EXPECT_EQ(values(L), (std::vector<unsigned>{1, 2, 3}));
    NOlm::FJSelGetNoask(1, &L);
    EXPECT_EQ(values(L), (std::vector<unsigned>{1, 2, 3}));
}

TEST_F(Olm, ScanSelectionAskedPerFileWhenFilesDiffer)
{
    add(data_file("a", {2, 2, 2, 2, 2}));
    add(data_file("b", {2, 2, 2, 2, 2}));
    add(data_file("c", {2, 2, 2}));
    testing::internal::CaptureStdout();
    EXPECT_EQ(NOlm::FJSelAsk("Plot which scans"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), ".. files have different number of scans\n");
    EXPECT_TRUE(NOlm::FJaskperF);

    // Each file is asked with its own limits; the shared list stays.
    NOlm::FJSel = CList("0", CLimits(1));
    // File 2 has scans 0 to 2. The 4 would be valid for files 0 and 1, but is refused here, which
    // shows that the limits come from the file in question.
    type("4\n1-2\n");
    CList L;
    testing::internal::CaptureStdout();
    NOlm::FJSelGet(2, &L);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Enter spectra for file 2"), std::string::npos) << out;
    EXPECT_NE(out.find("out of bounds"), std::string::npos) << out;
    EXPECT_EQ(values(L), (std::vector<unsigned>{1, 2}));
    EXPECT_EQ(values(NOlm::FJSel), (std::vector<unsigned>{0}));

    // When the choice is made per file and no question may be put, the result is the full range of
    // that file, 0 to 4, and not the shared list {0}.
    NOlm::FJSelGetNoask(0, &L);
    EXPECT_EQ(values(L), (std::vector<unsigned>{0, 1, 2, 3, 4}));

    testing::internal::CaptureStdout();
    // Number 3 equals the size and is the first invalid one. The list still holds the five scans
    // from the call above and must come back empty.
    NOlm::FJSelGet(3, &L);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "SEVERE PROG ERR in FJSelGet invalid fno=3, size=3\n");
    EXPECT_EQ(L.n(), 0u);
}

} // namespace
