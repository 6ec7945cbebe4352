// Listings, metadata edits, and the commands that make data files by hand or
// from tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "edif.h"
#include "grid.h"
#include "mystd.h"
#include "olm.h"
#include "support/disk.h"
#include "support/files.h"
#include "support/fixture.h"

namespace {

// Directory of the prepared tables, set by the build through a macro; the tests type paths below
// it as answers to the ft dialogue.
const std::string kData = TOVRA2_TEST_DATA;

// A data file of nscan scans of npts points (y = 10 j + i), with the given z
// coordinates (scan j has the z values j, j + 1, ...).
COld data_file(const std::string& nam, unsigned nscan, unsigned npts, std::vector<CCoord> Z = {})
{
    // An empty Z gives scans without z values, which several listings and commands treat as a case
    // of its own.
    return support::MakeData({.name = nam, .scans = nscan, .points = npts, .z = Z});
}

// A curve file of nsets parameter sets of npar parameters (all 1), z T (K)
// of 100 (j + 1).
COlc curve_file(const std::string& nam, unsigned nsets, unsigned npar)
{
    // The z function gets the set number first and ignores its second argument, which is enough
    // for a single z coordinate: two sets have T = 100 and T = 200.
    return support::MakeCurve(
        {.name = nam, .npar = npar, .sets = nsets, .z = {CCoord("T", "K")}, .zf = [](unsigned j, unsigned) {
             return 100.0 * (j + 1);
         }});
}

// Every test starts from a fresh run (support::OnlineFiles).
class Edif : public support::OnlineFiles {};

// An empty part is found in every string, so a table case that expects no message has to be left
// out of the check, as ReadTabLineRules does.
bool has(const std::string& out, const std::string& part) { return out.find(part) != std::string::npos; }

// ---------------------------------------------------------------------------
// Listings

TEST_F(Edif, DirWithoutFilesPrintsNothing) { EXPECT_EQ(typed("", NEdif::Dir), ""); }

// One file for each rule of the fixed-width listing: the disk mark, clipped names, the limited z
// list and the point count that is not uniform. The expected text is compared as a whole, so
// trailing blanks count too.
TEST_F(Edif, DirListsEveryFileInItsLayout)
{
    add_loaded(data_file("plain", 2, 3));
    // The %s in the name must come out as it stands, so the name may not serve as a format string.
    // The name column holds 16 characters, which cuts it to "a%sname_longer_t".
    COld uneven =
        data_file("a%sname_longer_than_16", 2, 3, {CCoord("T", "K"), CCoord("p", "bar"), CCoord("B", "T")});
    // Scan 1 now has four points and scan 0 still has three; with no common count the listing
    // prints "?".
    uneven.VS[1].push_back(7, 7);
    add(uneven);
    add(curve_file("fit", 3, 4));
    add(data_file("twoz", 1, 2, {CCoord("temperature", "K"), CCoord("pressure", "bar")}));
    add(data_file("fourz", 1, 2, {CCoord("z0", ""), CCoord("z1", ""), CCoord("z2", ""), CCoord("z3", "")}));
    // Without any scan there is no point count either, so this file shows "?" as well.
    COld longco = data_file("co", 0, 0);
    // The x column holds 12 characters: "energy transfer (meV)" is cut to "energy trans", and the
    // unit is lost with the rest.
    longco.xco = CCoord("energy transfer", "meV");
    add(longco);
    select("0"); // the listing does not look at the selection

    // "=" after the number marks a file that is still as on disk; just the first one was added as
    // loaded. The z list is held to 16 characters, for example "temperatur, pres" is 10 + 2 + 4,
    // and a fourth coordinate is replaced by "&c". For the curve file the number before x is that
    // of its parameters, 4.
    EXPECT_EQ(typed("", NEdif::Dir),
              "  0=plain                2                       3 t (s)        cts         \n"
              "  1 a%sname_longer_t     2 T (K), p (b, B (      ? t (s)        cts         \n"
              "  2 fit                  3 T (K)                 4 t (s)        cts         \n"
              "  3 twoz                 1 temperatur, pres      2 t (s)        cts         \n"
              "  4 fourz                1 z0, z1, z2 &c         2 t (s)        cts         \n"
              "  5 co                   0                       ? energy trans cts         \n");
}

TEST_F(Edif, DirZListsZValuesCountsAndGrids)
{
    add(data_file("d", 2, 3, {CCoord("T", "K")}));
    add(curve_file("c", 2, 1));
    select("0,1");
    // A linear grid is printed as first value, step in parentheses and last value, so three points
    // 0, 1, 2 read 0(1)2. A curve has no points, and its lines end after z.
    EXPECT_EQ(typed("", NEdif::DirZ), "file 0:\n"
                                      "           T (K)   #pts.                                      x\n"
                                      "  0            0       3            0(           1)           2\n"
                                      "  1            1       3            0(           1)           2\n"
                                      "file 1:\n"
                                      "           T (K)   #pts.                                      x\n"
                                      "  0          100\n"
                                      "  1          200\n");
}

TEST_F(Edif, DirNumparAndDirCoordLayouts)
{
    COld a = data_file("a", 1, 1);
    a.RPar = {CParam("T", "K", 300), CParam("h", "", 1.5)};
    add(a);
    add(data_file("b", 1, 1));
    add(data_file("c", 1, 1, {CCoord("T", "K"), CCoord("B", "")}));
    select("0,1");
    // The three blanks after the heading are printed once per file. The first value therefore
    // stands three columns further right than the next, and file 1, which has no r parameters,
    // ends in those blanks without a line end.
    EXPECT_EQ(typed("", NEdif::DirNumpar), "file 0:\n     300 T (K)\n  1.5 h\nfile 1:\n   ");
    // Files without z coordinates end their line after y; further z
    // coordinates stand on lines of their own.
    select("1,0,2");
    // The files come in the order in which they were selected, 1, 0, 2, and not in the order of
    // their numbers.
    EXPECT_EQ(typed("", NEdif::DirCoord), "  1 x: t (s)  y: cts\n"
                                          "  0 x: t (s)  y: cts\n"
                                          "  2 x: t (s)  y: cts  z0: T (K)\n"
                                          "  z1: B\n");
}

TEST_F(Edif, EditDocListsDataFilesOnly)
{
    COld a = data_file("a", 1, 1);
    a.lDoc = {"first", "second"};
    add(a);
    add(curve_file("c", 1, 1));
    select("0,1");
    // The curve file is selected too, but gives not even a heading.
    EXPECT_EQ(typed("", NEdif::EditDoc), "file 0 has doc-lines:\nfirst\nsecond\n");
}

TEST_F(Edif, ListZComparesTheSelection)
{
    const std::vector<CCoord> TB = {CCoord("T", "K"), CCoord("B", "T")};
    add(data_file("a", 1, 1, TB));
    add(curve_file("c", 1, 1));                                       // T (K) only
    add(data_file("b", 1, 1, {CCoord("T", "K"), CCoord("B", "mT")})); // unit differs
    add(data_file("d", 1, 1, TB));
    add(data_file("none", 1, 1));
    struct Case {
        const char* sel;
        const char* out;
    };
    // The first selected file is the reference for the others, and the comparison ends at the
    // first file that differs. In "0,1,2" file 1 is reported and the other unit of file 2 is not;
    // in "0,3,2,1" file 2 is reported and file 1 is not. "-" selects nothing and prints nothing.
    const Case cases[] = {
        {"-", ""},
        {"0,3", "  z0: T (K)\n  z1: B (T)\n"},
        {"0,1,2", "  z0: T (K)\n  z1: B (T)\n! file 1 has different number of z coordinates\n"},
        {"0,3,2,1", "  z0: T (K)\n  z1: B (T)\n! file 2 has different z coordinate 1\n"},
        {"4", "  there are no z coordinates\n"},
    };
    for (const Case& c : cases) {
        select(c.sel);
        EXPECT_EQ(typed("", NEdif::ListZ), c.out) << c.sel;
    }
}

// ---------------------------------------------------------------------------
// Coordinate renames

TEST_F(Edif, EditCoordRefusesWhatIsNoCoordinate)
{
    add_loaded(data_file("a", 1, 2));
    select("0");
    for (const std::string which : {"p0", "k", "i", "j", "", "q", "x5", "fm1", "ni"}) {
        // An answer is waiting, but the output is compared as a whole: the name must be refused
        // before the question for the new coordinate is printed.
        const std::string out = typed("n (u)\n", [&] { NEdif::EditCoord(which); });
        EXPECT_EQ(out, "! invalid coordinate " + which + "\n") << which;
        EXPECT_EQ(count(), 1u) << which;
        EXPECT_TRUE(P(0)->lDoc.empty()) << which;
        EXPECT_EQ(sel(), std::vector<unsigned>{0}) << which;
    }
}

TEST_F(Edif, EditCoordAddsCopiesThatKeepTheDiskMark)
{
    add_loaded(data_file("a", 1, 2));
    add(data_file("b", 1, 2));
    select("0,1");
    // One answer serves all selected files: the question is asked once, and the same new
    // coordinate goes into both copies.
    const std::string out = typed("counts (1/s)\n", [] { NEdif::EditCoord("y"); });
    EXPECT_TRUE(has(out, "y coordinate ")) << out;
    ASSERT_EQ(count(), 4u);
    // The copies are appended behind the sources, and the selection moves on to them, so that a
    // next command works on the renamed files.
    EXPECT_EQ(sel(), (std::vector<unsigned>{2, 3}));
    EXPECT_EQ(P(2)->yco, CCoord("counts", "1/s"));
    // A coordinate without unit is written without parentheses, hence "cts" and not "cts ()".
    EXPECT_EQ(P(2)->lDoc.back(), "coordinate y renamed from cts into counts (1/s)");
    // The mark is taken over from the source with the rest of the file: copy 2 comes from the
    // loaded file a, copy 3 from b, which was never on disk.
    EXPECT_TRUE(P(2)->as_on_disk);
    EXPECT_FALSE(P(3)->as_on_disk);
    EXPECT_EQ(P(0)->yco, CCoord("cts", "")); // sources untouched
    EXPECT_TRUE(P(0)->as_on_disk);
}

TEST_F(Edif, EditCoordInPlaceClearsTheDiskMark)
{
    add_loaded(data_file("a", 1, 2, {CCoord("T", "K")}));
    add_loaded(curve_file("c", 1, 1));
    select("0,1");
    // With overwrite set the command changes the selected files themselves: the count stays 2 and
    // the selection keeps its numbers.
    NOlm::overwrite = true;
    typed("temp (K)\n", [] { NEdif::EditCoord("z0"); });
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(sel(), (std::vector<unsigned>{0, 1}));
    // Data files and curve files go the same way here, so the loop checks one of each.
    for (unsigned k : {0u, 1u}) {
        EXPECT_EQ(P(k)->ZCo[0], CCoord("temp", "K"));
        EXPECT_FALSE(P(k)->as_on_disk) << k;
        EXPECT_EQ(P(k)->lDoc.back(), "coordinate z0 renamed from T (K) into temp (K)");
    }
}

// Every question for a name or unit asks again when the answer holds a tab
// or another control character, which no data file could carry; so does
// the question for the name of a new file.
TEST_F(Edif, NamesWithControlCharactersAreAskedAgain)
{
    struct Case {
        const char* what;
        std::function<void()> dialogue;
        std::string typed;
        std::function<void()> check;
        const char* message;
    };
    // The cases keep a bare pointer into this string, so it must live as long as they do and must
    // not be changed after they are built.
    const std::string file_message = "! file names hold no tabs or other control characters\n";
    // Each dialogue gets a bad answer followed by a good one for the same question; were the
    // question not repeated, the good answer would go to the next question and the check would
    // fail. The results lie at different places: ec, fr and fm add a file behind file 0, so P(1)
    // is checked, while en changes P(0) in place. A character after \x01 must not be a hex digit,
    // or it would become part of the escape.
    const Case cases[] = {
        {"ecx", [] { NEdif::EditCoord("x"); }, "x (u\tv)\nx (u v)\n",
         [] { EXPECT_EQ(P(1)->xco, CCoord("x", "u v")); }, CCoord::control_message},
        {"en", NEdif::EditNumpar, "a\nT\t1 (K)\nT1 (K)\n5\nq\n",
         [] { EXPECT_EQ(P(0)->RPar.at(0).Co, CCoord("T1", "K")); }, CCoord::control_message},
        {"fr coordinate", NEdif::ReadIn, "p\nt (s\x01)\nt (s)\nn ()\n\\\n3\n0 1\n\n",
         [] { EXPECT_EQ(P(1)->xco, CCoord("t", "s")); }, CCoord::control_message},
        {"fr name", NEdif::ReadIn, "p\x01q\npq\nt (s)\nn ()\n\\\n3\n0 1\n\n",
         [] { EXPECT_EQ(P(1)->name, "pq"); }, file_message.c_str()},
        {"fm name", NEdif::MakeGrid, "2\n1\n`g\tx`\ng\n", [] { EXPECT_EQ(P(1)->name, "g"); },
         file_message.c_str()},
    };
    for (const Case& c : cases) {
        // The framework calls SetUp once for the whole test, so the loop calls it again for each
        // case; otherwise files of earlier cases would remain and P(1) would be one of them.
        SetUp();
        add(data_file("a", 1, 2));
        select("0");
        const std::string out = typed(c.typed, c.dialogue);
        EXPECT_TRUE(has(out, c.message)) << c.what << "\n" << out;
        c.check();
    }
}

TEST_F(Edif, EditCoordStopsAtAFileWithoutTheZCoordinate)
{
    add(data_file("a", 1, 2, {CCoord("T", "K"), CCoord("B", "")}));
    add(data_file("b", 1, 2, {CCoord("T", "K")}));
    select("0,1");
    // The files are worked off in order, and the one without z1 ends the command. What was done
    // before stays: a has its copy, which is number 2 and becomes the selection, and b gets none.
    const std::string out = typed("field (T)\n", [] { NEdif::EditCoord("z1"); });
    EXPECT_TRUE(has(out, "! not all files in selection have z1, use oz+\n")) << out;
    ASSERT_EQ(count(), 3u);
    EXPECT_EQ(sel(), std::vector<unsigned>{2});
    EXPECT_EQ(P(2)->ZCo[1], CCoord("field", "T"));
}

// ---------------------------------------------------------------------------
// Numeric parameters

TEST_F(Edif, RFindComparesNameAndUnit)
{
    COld a = data_file("a", 1, 1);
    // The first entry has the right name with another unit and must be passed over; of the two
    // equal ones the earlier, with value 2, is the answer.
    a.RPar = {CParam("T", "mK", 1), CParam("T", "K", 2), CParam("T", "K", 3)};
    add(a);
    CEle* e = &NOlm::MOM[0];
    ASSERT_NE(NEdif::RFind(e, CCoord("T", "K")), nullptr);
    EXPECT_EQ(NEdif::RFind(e, CCoord("T", "K"))->val, 2);
    // An empty unit is compared like any other and does not stand for "any unit".
    EXPECT_EQ(NEdif::RFind(e, CCoord("T", "")), nullptr);
    // A null element is allowed and gives null, so a caller need not check it first.
    EXPECT_EQ(NEdif::RFind(nullptr, CCoord("T", "K")), nullptr);
}

TEST_F(Edif, EditNumparShowsTheUnionAndSetsUniformValues)
{
    COld a = data_file("a", 1, 1);
    a.RPar = {CParam("T", "", 10)};
    COld b = data_file("b", 1, 1);
    b.RPar = {CParam("T", "", 20), CParam("h", "", 1)};
    add_loaded(a);
    add_loaded(b);
    select("0,1");
    // The answers are index 1, the value 5, and an empty line to quit. T is in both files with 10
    // and 20, hence "different values"; h is only in b, so its value 1 is shown with the remark
    // that it is partly undefined.
    const std::string out = typed("1\n5\n\n", NEdif::EditNumpar);
    EXPECT_TRUE(has(out, "     0 T<different values> \n"
                         "     1 h                 1 <partially undefined>\n"
                         "Modify r-pars (h=help) ? Action on r-par[1] <val,d,q,<>> "))
        << out;
    // Shown again after the edit, h now common to both files.
    EXPECT_TRUE(has(out, "     1 h                 5 \n")) << out;
    // Setting a value for a parameter that a file lacks appends it there: a had T alone and now
    // has h behind it.
    ASSERT_EQ(P(0)->RPar.size(), 2u);
    EXPECT_EQ(P(0)->RPar[1].Co, CCoord("h", ""));
    EXPECT_EQ(P(0)->RPar[1].val, 5);
    EXPECT_EQ(P(1)->RPar[1].val, 5);
    // T was not in the list of indices, so b keeps its own value.
    EXPECT_EQ(P(1)->RPar[0].val, 20);
    // Changed in place: no longer as on disk; no doc line, no new file.
    EXPECT_FALSE(P(0)->as_on_disk);
    EXPECT_FALSE(P(1)->as_on_disk);
    EXPECT_TRUE(P(0)->lDoc.empty());
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(sel(), (std::vector<unsigned>{0, 1}));
}

TEST_F(Edif, EditNumparAddsAParameterToEveryFile)
{
    COld a = data_file("a", 1, 1);
    a.RPar = {CParam("B", "T", 1)};
    add_loaded(a);
    add_loaded(data_file("b", 1, 1));
    select("0,1");
    // After "a" come the name with unit and the value; then the table is shown again and q leaves
    // it. B now reads as different because a still has its B = 1 beside the new 2.5.
    const std::string out = typed("a\nB (T)\n2.5\nq\n", NEdif::EditNumpar);
    EXPECT_TRUE(has(out, "New parameter ")) << out;
    EXPECT_TRUE(has(out, "Value ")) << out;
    EXPECT_TRUE(has(out, "     0 B (T)<different values> \n")) << out;
    ASSERT_EQ(P(0)->RPar.size(), 2u); // appended although one of that name exists
    EXPECT_EQ(P(0)->RPar[1].val, 2.5);
    ASSERT_EQ(P(1)->RPar.size(), 1u);
    EXPECT_EQ(P(1)->RPar[0].val, 2.5);
    EXPECT_FALSE(P(0)->as_on_disk);
    EXPECT_FALSE(P(1)->as_on_disk);
}

TEST_F(Edif, EditNumparAnswers)
{
    COld a = data_file("a", 1, 1);
    a.RPar = {CParam("T", "", 10), CParam("h", "", 1)};
    struct Case {
        const char* name;
        const char* typed;
        const char* printed; // a part of the output
        double T, h;         // values afterwards
    };
    // A backslash is the explicitly empty answer. Two cases need their numbers traced: "1-0.-1"
    // runs downwards, but the indices are asked in ascending order, so 3 goes to index 0 (T) and 4
    // to index 1 (h). "5m3" is read as a plain number up to the m and gives 5, whereas the table
    // reader takes the same text as 0.005.
    const Case cases[] = {
        {"help, then quit", "h\nq\n", "Enter either list of r-par numbers or a:add\nModify", 10, 1},
        {"empty answer quits", "\n", "Modify r-pars (h=help) ? ", 10, 1},
        {"explicitly empty quits", "\\\n", "Modify r-pars (h=help) ? ", 10, 1},
        {"index beyond the table rings", "2\nq\n", "\a", 10, 1},
        {"bad list rings", "x\nq\n", "\a", 10, 1},
        {"action help", "0\nh\nd\nq\n",
         " q     quit\n d     delete entry\n <val> set uniform value\n"
         " f     set value per file\n",
         10, 1},
        {"d and the empty action skip", "0,1\nd\n\\\nq\n", "Action on r-par[1]", 10, 1},
        {"f and words ring", "0\nf\nzz\n7\nq\n", "\a", 7, 1},
        {"q ends at once", "0,1\nq\n", "Action on r-par[0]", 10, 1},
        {"descending range in set order", "1-0.-1\n3\n4\nq\n", "Action on r-par[0]", 3, 4},
        {"m notation is not %lg", "0\n5m3\nq\n", "Action", 5, 1},
    };
    for (const Case& c : cases) {
        // A fresh run for each case, because the edits are made in place and file 0 must be the
        // one with T = 10 and h = 1.
        SetUp();
        add(a);
        select("0");
        const std::string out = typed(c.typed, NEdif::EditNumpar);
        EXPECT_TRUE(has(out, c.printed)) << c.name << "\n" << out;
        // Checked with ASSERT, since the two lines below index the vector and would read past its
        // end if an entry were gone.
        ASSERT_EQ(P(0)->RPar.size(), 2u) << c.name;
        EXPECT_EQ(P(0)->RPar[0].val, c.T) << c.name;
        EXPECT_EQ(P(0)->RPar[1].val, c.h) << c.name;
    }
}

// Without any r parameter every index lies beyond the (empty) table: each is
// refused, nothing past the table is touched.
TEST_F(Edif, EditNumparWithoutParametersRefusesEveryIndex)
{
    add_loaded(data_file("a", 1, 1));
    add_loaded(data_file("b", 1, 1));
    select("0,1");
    const std::string out = typed("0\n12\n*\n-\nq\n", NEdif::EditNumpar);
    // Four answers come before q and three of them ring the bell. None may lead to the question
    // for an action, which would have no entry to work on.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\a'), 3) << out;
    EXPECT_FALSE(has(out, "Action")) << out;
    EXPECT_TRUE(P(0)->RPar.empty());
    EXPECT_TRUE(P(0)->as_on_disk);
}

// ---------------------------------------------------------------------------
// fm

TEST_F(Edif, MakeGridBuildsZerosOnAGrid)
{
    // The answers are points per scan, number of scans and file name; the empty last one takes the
    // offered name, which is built from the counts.
    std::string out = typed("5\n1\n\n", NEdif::MakeGrid);
    EXPECT_TRUE(has(out, "Save as [grid5] ? ")) << out;
    ASSERT_EQ(count(), 1u);
    const COld* d = D(0);
    EXPECT_EQ(d->name, "grid5");
    // A single scan needs no z to tell it from others, so neither the coordinate nor a value is
    // made.
    EXPECT_TRUE(d->ZCo.empty());
    EXPECT_TRUE(d->lDoc.empty());
    EXPECT_EQ(d->xco, CCoord("x", ""));
    EXPECT_EQ(d->yco, CCoord("y", ""));
    ASSERT_EQ(d->nScan(), 1u);
    EXPECT_EQ(d->VS[0].x.kind, CGrid::_LIN);
    // The x grid counts from 0, so five points end at 4.
    EXPECT_EQ(d->VS[0].x.size(), 5u);
    EXPECT_EQ(d->VS[0].x[4], 4);
    EXPECT_EQ(d->VS[0].y, std::vector<double>(5, 0.0));
    EXPECT_TRUE(d->VS[0].z.empty());
    EXPECT_FALSE(d->as_on_disk);

    // The last answers are the next defaults; several scans get z = j.
    out = typed("\n3\n\n", NEdif::MakeGrid);
    // The name now carries both counts, as there is more than one scan.
    EXPECT_TRUE(has(out, "Number of points per scan [5] ? ")) << out;
    EXPECT_TRUE(has(out, "Save as [grid5x3] ? ")) << out;
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(sel(), std::vector<unsigned>{1});
    d = D(1);
    EXPECT_EQ(d->ZCo, std::vector<CCoord>{CCoord("z", "")});
    ASSERT_EQ(d->nScan(), 3u);
    for (unsigned j = 0; j < 3; ++j)
        EXPECT_EQ(d->VS[j].z, std::vector<double>{double(j)});

    // 0 or less ends silently; the count stays the default.
    for (const char* answers : {"0\n", "-2\n", "4\n0\n"}) {
        // In "4" then "0" the 4 was a valid answer and is remembered although no file is made; the
        // 0 is not. That is why the next dialogue offers 4 points and 3 scans.
        out = typed(answers, NEdif::MakeGrid);
        EXPECT_EQ(count(), 2u) << answers;
        EXPECT_EQ(sel(), std::vector<unsigned>{1}) << answers;
    }
    out = typed("\n\nmine\n", NEdif::MakeGrid);
    EXPECT_TRUE(has(out, "Number of points per scan [4] ? Number of scans [3] ? ")) << out;
    EXPECT_EQ(P(2)->name, "mine");

    // More points than a file may hold are refused, and the counts stay.
    for (const char* answers : {"2000000000\n1\n", "100000\n1001\n", "2147483647\n2147483647\n"}) {
        // The product of the two counts is what matters: 100000 times 1001 is 100100000, just over
        // the bound. The last pair gives about 4.6e18, which needs a 64-bit product; in 32 bits it
        // would wrap round and could pass the comparison.
        out = typed(answers, NEdif::MakeGrid);
        EXPECT_TRUE(has(out, "are too many: a file holds at most 100000000 points\n")) << answers << out;
        EXPECT_EQ(count(), 3u) << answers;
    }
    // Both defaults are still those from before the refusals, so a refused count is not
    // remembered, unlike the 4 above.
    out = typed("\n\n\n", NEdif::MakeGrid);
    EXPECT_TRUE(has(out, "Number of points per scan [4] ? Number of scans [3] ? ")) << out;
}

// ---------------------------------------------------------------------------
// ft, ftt

TEST_F(Edif, ReadTabOneScanPerLine)
{
    const std::string f = kData + "/edif_two_lines.tab";
    add(data_file("old", 1, 1));
    // The first argument tells whether blocks start with a header line, the second whether a
    // script writes the table. The answer is the path; directory and extension are dropped for the
    // name of the file.
    typed(f + "\n", [] { NEdif::ReadTab(false, false); });
    ASSERT_EQ(count(), 2u);
    const COld* d = D(1);
    EXPECT_EQ(d->name, "edif_two_lines");
    EXPECT_EQ(d->lDoc, std::vector<std::string>{"data from table " + f});
    EXPECT_EQ(d->xco, CCoord("x", ""));
    // Without headers the line number is the only z. It counts from 0, like the x values, which
    // are the positions of the numbers in the line.
    EXPECT_EQ(d->ZCo, std::vector<CCoord>{CCoord("line", "")});
    ASSERT_EQ(d->nScan(), 2u);
    EXPECT_EQ(d->VS[1].y, (std::vector<double>{4, 5, 6}));
    EXPECT_EQ(d->VS[1].x.kind, CGrid::_LIN);
    EXPECT_EQ(d->VS[1].x[2], 2);
    EXPECT_EQ(d->VS[0].z, std::vector<double>{0});
    EXPECT_EQ(d->VS[1].z, std::vector<double>{1});
    // The selection was started anew twice: "-" gives the empty one.
    EXPECT_EQ(sel(), std::vector<unsigned>{1});
    EXPECT_EQ(NOlm::FSelOld.str(), "-");
}

TEST_F(Edif, ReadTabBlocksWithHeaders)
{
    typed(kData + "/edif_blocks.tab\n", [] { NEdif::ReadTab(true, false); });
    ASSERT_EQ(count(), 1u);
    const COld* d = D(0);
    // The number from the header comes first and the line number last. The line number starts
    // again in each block: the scans have z (10,0), (10,1) and (20,0).
    EXPECT_EQ(d->ZCo, (std::vector<CCoord>{CCoord("z0", ""), CCoord("line", "")}));
    ASSERT_EQ(d->nScan(), 3u);
    EXPECT_EQ(d->VS[0].z, (std::vector<double>{10, 0}));
    EXPECT_EQ(d->VS[1].z, (std::vector<double>{10, 1}));
    EXPECT_EQ(d->VS[2].z, (std::vector<double>{20, 0}));
    EXPECT_EQ(d->VS[2].y, (std::vector<double>{5, 6}));
    // The parameter line of the table becomes an r parameter of the file and takes no part in the
    // counting of lines and scans.
    ASSERT_EQ(d->RPar.size(), 1u);
    EXPECT_EQ(d->RPar[0].Co, CCoord("T", ""));
    EXPECT_EQ(d->RPar[0].val, 300);
}

// Table files written by the test itself, in a scratch directory.
class EdifTable : public Edif {
  protected:
    // Returns the full path, ready to be typed as an answer. The loops write the same name again
    // for each case, each time replacing the text.
    std::string write(const std::string& name, const std::string& text) { return dir_.Write(name, text); }
    support::ScratchDir dir_{"edif_test"};
};

TEST_F(EdifTable, ReadTabLineRules)
{
    struct Case {
        const char* name;
        bool multi;
        const char* text;
        const char* printed;       // a part of the output ("" for none)
        int nscan;                 // -1: no file added
        std::vector<double> lastz; // z values of the last scan
    };
    // The first header fixes the number of z coordinates as its length plus one for the line
    // number, which is the "2-1" in the messages. A later header of another length drops the whole
    // table, whereas a blank line where data are expected only ends the reading and keeps the
    // scans before it. A bad parameter line is reported and skipped. A second empty line in a
    // headed table is itself read as a header, of length 0, which is valid only if the first had
    // length 0 too.
    const std::vector<Case> cases = {
        {"unterminated last line is read", false, "1 2\n3 4", "", 2, {1}},
        {"unterminated header and data", true, "7\n1 2", "", 1, {7, 0}},
        {"comments neither start nor end blocks", false, "1\n# note\n2\n", "", 2, {1}},
        {"empty line restarts the line count", false, "1\n2\n\n3\n", "", 3, {0}},
        {"blank line stops reading",
         false,
         "1 2\n   \n3 4\n",
         "read2tab empty line 2 in block 1 [   ]\n",
         1,
         {0}},
        {"two empty lines stop a single block table",
         false,
         "1\n\n\n2\n",
         "read2tab empty line 1 in block 3 []\n",
         1,
         {0}},
        {"header of other length",
         true,
         "10\n1 2\n\n20 30\n5 6\n",
         "read2tab header in line 4 has length 2 instead of 2-1",
         -1,
         {}},
        {"two empty lines between headed blocks",
         true,
         "10\n1\n\n\n20\n2\n",
         "read2tab header in line 4 has length 0 instead of 2-1",
         -1,
         {}},
        {"headers without numbers", true, "\n1\n\n\n2\n", "", 2, {0}},
        {"items that are no numbers are skipped", false, "1 a 2,3\n", "", 1, {0}},
        {"bad parameter line", false, "#rpa T x\n1\n", "invalid parameter line [#rpa T x]\n", 1, {0}},
        {"parameter line without value",
         false,
         "#rpa T\n1\n",
         "expecting double, found empty input\ninvalid parameter line [#rpa T]\n",
         1,
         {0}},
        {"parameter line without name",
         false,
         "#rpa  \n1\n",
         "expecting double, found empty input\ninvalid parameter line [#rpa  ]\n",
         1,
         {0}},
        {"parameter name that no data file carries",
         false,
         "#rpa T\x01 1\n1\n",
         "invalid parameter line [#rpa T\x01 1]\n",
         1,
         {0}},
        {"empty table", false, "", "", 0, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string f = write("t.tab", c.text);
        const std::string out = typed(f + "\n", [&] { NEdif::ReadTab(c.multi, false); });
        if (*c.printed) {
            EXPECT_TRUE(has(out, c.printed)) << c.name << "\n" << out;
        }
        // A refused table leaves no file and an empty selection; the checks below need a file 0,
        // so the case ends here.
        if (c.nscan < 0) {
            EXPECT_TRUE(NOlm::MOM.empty()) << c.name;
            EXPECT_EQ(sel(), std::vector<unsigned>{}) << c.name;
            continue;
        }
        ASSERT_EQ(count(), 1u) << c.name;
        ASSERT_EQ(D(0)->nScan(), unsigned(c.nscan)) << c.name;
        // The empty table gives a file without scans, and back() on an empty vector is undefined.
        if (c.nscan > 0) {
            EXPECT_EQ(D(0)->VS.back().z, c.lastz) << c.name;
        }
    }
}

TEST_F(EdifTable, ReadTabParameterAndValues)
{
    // What follows the value is ignored, so T gets no unit from the K. In "5m3" the m stands for a
    // negative power of ten: 5e-3. Blanks and commas both separate numbers, which makes three y
    // values of the last line.
    const std::string f = write("p.tab", "#rpa  T 300 K\n#rpa B 5m3\n1 2,3\n");
    typed(f + "\n", [] { NEdif::ReadTab(false, false); });
    ASSERT_EQ(count(), 1u);
    const COld* d = D(0);
    ASSERT_EQ(d->RPar.size(), 2u);
    EXPECT_EQ(d->RPar[0].Co, CCoord("T", ""));
    EXPECT_EQ(d->RPar[0].val, 300);
    EXPECT_DOUBLE_EQ(d->RPar[1].val, 0.005);
    EXPECT_EQ(d->VS[0].y, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(d->name, "p");
}

// A table written with CRLF line ends reads as the same table with LF ends:
// the last number of a line is kept, and "\r" alone is an empty line.
TEST_F(EdifTable, ReadTabCrlfLinesAreLikeLfLines)
{
    for (bool multi : {false, true}) {
        // Index 0 holds the result with LF, index 1 that with CRLF.
        std::vector<std::vector<double>> ys[2];
        std::vector<std::vector<double>> zs[2];
        for (int crlf = 0; crlf < 2; ++crlf) {
            SetUp();
            const std::string eol = crlf ? "\r\n" : "\n";
            // Two lines, an empty line and one more line, with a header before each block in the
            // second round. With CRLF the empty line is "\r", and the 2 of the first line is
            // followed directly by "\r".
            const std::string text = (multi ? "7" + eol : "") + "1 2" + eol + "3 4" + eol + eol +
                                     (multi ? "8" + eol : "") + "5 6" + eol;
            const std::string f = write("crlf.tab", text);
            typed(f + "\n", [&] { NEdif::ReadTab(multi, false); });
            ASSERT_EQ(count(), 1u) << multi << crlf;
            for (const CScan& sc : D(0)->VS) {
                ys[crlf].push_back(sc.y);
                zs[crlf].push_back(sc.z);
            }
        }
        EXPECT_EQ(ys[1], ys[0]) << multi;
        EXPECT_EQ(zs[1], zs[0]) << multi;
        // Comparing with known numbers as well; two readings that fail in the same way would
        // otherwise pass as equal.
        EXPECT_EQ(ys[0], (std::vector<std::vector<double>>{{1, 2}, {3, 4}, {5, 6}})) << multi;
    }
}

TEST_F(EdifTable, ReadTabCannotOpen)
{
    add(data_file("old", 1, 1));
    // A missing file; and what is no regular file, refused without waiting
    // on a fifo or reading a device without end.
    const std::string fifo = dir_ / "fifo.tab";
    // Nobody writes to the fifo, so opening it to read would block and the test would hang;
    // /dev/zero never sends a line end. Both must be recognised by their file type before any
    // reading.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir_ / "missing.tab", "! cannot open file " + dir_ / "missing.tab" + "\n"},
        {dir_.path(), "! cannot open file " + dir_.path() + ": not a regular file\n"},
        {fifo, "! cannot open file " + fifo + ": not a regular file\n"},
        {"/dev/zero", "! cannot open file /dev/zero: not a regular file\n"},
    };
    for (const auto& [f, message] : cases) {
        const std::string out = typed(f + "\n", [] { NEdif::ReadTab(false, false); });
        EXPECT_TRUE(has(out, "Read tab from file ")) << out;
        EXPECT_TRUE(has(out, message)) << out;
        EXPECT_EQ(count(), 1u);
        // The old file stays, but the selection is cleared even when the table cannot be opened.
        EXPECT_EQ(sel(), std::vector<unsigned>{});
    }
    EXPECT_EQ(NOlm::FSelOld.str(), "-");
}

// A line beyond the bound of the readers is refused with its number, and no
// file is made; a line at the bound is read.
TEST_F(EdifTable, ReadTabRefusesLinesBeyondTheBound)
{
    const std::size_t max = mystd::max_line;
    // A line of exactly the permitted length, with a number at each end: both are found only if it
    // is read to its last character.
    std::string at(max, ' ');
    at[0] = '1';
    at[max - 1] = '2';
    typed(write("at.tab", "5\n" + at + "\n") + "\n", [] { NEdif::ReadTab(false, false); });
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(D(0)->VS.at(1).y, (std::vector<double>{1, 2}));

    const std::string out =
        typed(write("long.tab", "5\n" + at + " \n") + "\n", [] { NEdif::ReadTab(false, false); });
    // One more blank makes the line too long. The message counts lines from 1, unlike the z
    // values; the output is cut in case of failure, as it might hold the long line.
    EXPECT_TRUE(has(out, "! line 2 of the table is longer than 16777216 characters\n")) << out.substr(0, 200);
    // The one file is the one from the first half; there was no new SetUp in between.
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(sel(), std::vector<unsigned>{});
}

// The script commands: a failing script, or one that leaves no table, is
// refused; a table left from an earlier run is never read.
TEST_F(EdifTable, ReadTabFromScriptRefusals)
{
    // Where the directory is writable, an old table is put there, so that the case "true" shows
    // that it is not read. Without the directory there is no table either, and the same messages
    // are expected.
    const bool ramdisk = access("/ramdisk", W_OK) == 0;
    if (ramdisk) {
        FILE* f = std::fopen("/ramdisk/tab", "w");
        ASSERT_NE(f, nullptr);
        std::fputs("9 9 9\n", f);
        std::fclose(f);
    }
    struct Case {
        const char* script;
        const char* printed;
    };
    // Backquotes enclose an answer that holds blanks and do not belong to it: the message shows
    // [exit 3]. A command that succeeds is still refused if it has written no table.
    const Case cases[] = {
        {"false", "! script [false] failed with exit status 1\n"},
        {"`exit 3`", "! script [exit 3] failed with exit status 3\n"},
        {"true", "! script [true] wrote no table /ramdisk/tab\n"},
    };
    for (const Case& c : cases) {
        SetUp();
        const std::string out = typed(std::string(c.script) + "\n", [] { NEdif::ReadTab(false, true); });
        EXPECT_TRUE(has(out, "Script must write to /ramdisk/tab\n")) << out;
        EXPECT_TRUE(has(out, c.printed)) << c.script << "\n" << out;
        EXPECT_TRUE(NOlm::MOM.empty()) << c.script;
    }
    // The last script is the next default.
    const std::string out = typed("\n", [] { NEdif::ReadTab(true, true); });
    // Works only without another SetUp after the loop, which would clear the remembered script.
    // The script is the same for both forms of the table, with and without headers.
    EXPECT_TRUE(has(out, "Script [true] ? ")) << out;
}

// With shell commands disabled the script is asked and remembered, and
// nothing runs: no file, and the table of an earlier run stays unread.
TEST_F(EdifTable, ReadTabFromScriptRunsNothingWhenTheShellIsDisabled)
{
    // The script would create this file, so its absence shows that the command was not run.
    const std::string mark = dir_ / "ran";
    mystd::shell_allowed = false;
    const std::string out = typed("`touch " + mark + "`\n", [] { NEdif::ReadTab(false, true); });
    // The flag is global to the process and is set back at once, before a check can fail; the
    // tests that run scripts depend on it.
    mystd::shell_allowed = true;
    EXPECT_EQ(out, "Script must write to /ramdisk/tab\nScript [] ? ! shell commands are disabled\n");
    EXPECT_NE(access(mark.c_str(), F_OK), 0);
    EXPECT_TRUE(NOlm::MOM.empty());
    // The script is remembered as it would be run, without the backquotes.
    EXPECT_EQ(NEdif::make_answers.script, "touch " + mark);
}

TEST_F(EdifTable, ReadTabFromScriptReadsTheTable)
{
    if (access("/ramdisk", W_OK) != 0)
        GTEST_SKIP() << "/ramdisk is not writable here";
    const std::string script = write("mk.sh", "printf '5\\n1 2\\n' > /ramdisk/tab\n");
    typed("`sh " + script + "`\n", [] { NEdif::ReadTab(true, true); });
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(D(0)->name, "tab");
    ASSERT_EQ(D(0)->nScan(), 1u);
    EXPECT_EQ(D(0)->VS[0].z, (std::vector<double>{5, 0}));
    // Removed again so that no table is left behind for a later reader.
    unlink("/ramdisk/tab");
}

// ---------------------------------------------------------------------------
// fr

TEST_F(Edif, ReadInPairsWithoutZ)
{
    // After name, x and y the backslash says that there is no z; option 3 then takes x and y from
    // rows until an empty line.
    const std::string out = typed("pairs\nt (s)\nn ()\n\\\n3\n0 1\n1 4\n2 9\n\n", NEdif::ReadIn);
    EXPECT_TRUE(has(out, "if there is only one scan, answer \"\\\" to the following:\n")) << out;
    // The number tells how z is obtained: 0 without z, 1 when it is typed for each scan, 2 from a
    // header line and 3 from a column, as the following dialogues show.
    EXPECT_TRUE(has(out, "DEBUG 0\n")) << out;
    EXPECT_TRUE(has(out, "Enter data row (or empty line to exit):\n[0]  [] ? ")) << out;
    ASSERT_EQ(count(), 1u);
    const COld* d = D(0);
    EXPECT_EQ(d->name, "pairs");
    EXPECT_EQ(d->xco, CCoord("t", "s"));
    EXPECT_EQ(d->yco, CCoord("n", ""));
    EXPECT_TRUE(d->ZCo.empty());
    EXPECT_TRUE(d->lDoc.empty());
    ASSERT_EQ(d->nScan(), 1u);
    EXPECT_EQ(d->VS[0].y, (std::vector<double>{1, 4, 9}));
    // The x values were typed one by one, but as 0, 1, 2 are equally spaced the grid is stored as
    // a linear one.
    EXPECT_EQ(d->VS[0].x.kind, CGrid::_LIN);
    EXPECT_TRUE(d->VS[0].z.empty());
    EXPECT_EQ(sel(), std::vector<unsigned>{0});
}

TEST_F(Edif, ReadInPointwiseScansWithZ)
{
    // x mode 1, y mode 1, z mode 1; the second scan has two points.
    const std::string answers = "two\nx ()\ny ()\nT (K)\n1\n1\n1\n"
                                "10\n0\n1\n2\nend\n5\n6\nno\n7\n"
                                "20\n3\n5\n\n8\nx9\n9\n"
                                "\n";
    // Each scan is z, then x values up to a word or an empty line, then as many y values as there
    // are x. The words "no" and "x9" are not taken as y: the same point is asked again, which is
    // why x[1] = 5 appears twice in the output. An empty line in place of z ends the input.
    const std::string out = typed(answers, NEdif::ReadIn);
    EXPECT_TRUE(has(out, "DEBUG 1\n")) << out;
    EXPECT_TRUE(has(out, "Enter 3 y values:\n")) << out;
    EXPECT_TRUE(has(out, "Enter 2 y values:\nx[0] = 3 ->  x[1] = 5 ->  x[1] = 5 ->  ")) << out;
    EXPECT_TRUE(has(out, "found no z in line [] => assuming end-of-input\n")) << out;
    ASSERT_EQ(count(), 1u);
    const COld* d = D(0);
    EXPECT_EQ(d->ZCo, std::vector<CCoord>{CCoord("T", "K")});
    ASSERT_EQ(d->nScan(), 2u);
    EXPECT_EQ(d->VS[0].z, std::vector<double>{10});
    EXPECT_EQ(d->VS[0].y, (std::vector<double>{5, 6, 7}));
    EXPECT_EQ(d->VS[1].z, std::vector<double>{20});
    EXPECT_EQ(d->VS[1].y, (std::vector<double>{8, 9}));
    EXPECT_EQ(d->VS[1].x[1], 5);
}

TEST_F(Edif, ReadInMulticolumnWithZColumn)
{
    // Option 5 is followed by the columns of x, y and z: 0, 2 and 1. The row "0 1 10" is thus x =
    // 0, z = 1, y = 10, and the change of z from 1 to 2 starts the second scan. The last two rows
    // lack a usable y; they are reported and dropped, and the input goes on.
    const std::string out =
        typed("z\nx ()\ny ()\nT (K)\n5\n0\n2\n1\n0 1 10\n1 1 11\n0 2 20\n1 2 21\n7 x\n1\n\n", NEdif::ReadIn);
    EXPECT_TRUE(has(out, "DEBUG 3\n")) << out;
    EXPECT_TRUE(has(out, " could not extract value no. 2 from string [7 x]\n")) << out;
    EXPECT_TRUE(has(out, "-> not enough entries in line\n")) << out;
    ASSERT_EQ(count(), 1u);
    const COld* d = D(0);
    ASSERT_EQ(d->nScan(), 2u);
    EXPECT_EQ(d->VS[0].z, std::vector<double>{1});
    EXPECT_EQ(d->VS[0].y, (std::vector<double>{10, 11}));
    EXPECT_EQ(d->VS[1].z, std::vector<double>{2});
    EXPECT_EQ(d->VS[1].y, (std::vector<double>{20, 21}));
}

TEST_F(Edif, ReadInYColumnsStepThroughAHeader)
{
    // x mode 2 (a grid), y mode 3 from column 1, z mode 2 stepping through
    // the header columns 1 and 2: two scans.
    const std::string answers = "h\nx ()\ny ()\nB (T)\n2\n3\n1\n2\n1\n2\n"
                                "0 0.1 0.2\n"
                                "1\n2\n2\n0\n2\n"
                                "0 5 6\n7\n0 x\n0 7 8\n"
                                "0 0.1 0.2\n"
                                "1\n\n\n\n\n"
                                "0 9 10\n0 11 12\n";
    // For each scan the header line, the x grid and the rows are asked anew, while the columns
    // move one to the right. Scan 0 takes column 1: z = 0.1 and y = 5, 7. Scan 1 takes column 2: z
    // = 0.2 and, from "0 9 10" and "0 11 12", y = 10, 12. Rows that are too short or hold a word
    // are asked again for the same x. The empty answers in the second round accept the grid of the
    // first.
    const std::string out = typed(answers, NEdif::ReadIn);
    EXPECT_TRUE(has(out, "DEBUG 2\n")) << out;
    EXPECT_TRUE(
        has(out, "Enter 2 lines with y values:\nx[0] =0 ->  x[1] =2 ->  -> not enough entries in line\n"))
        << out;
    EXPECT_TRUE(has(out, "x[1] =2 ->  ! str2vec: invalid value [x] at pos 2 in [0 x]\n"
                         " could not extract y value no. 1 from string [0 x]\n"))
        << out;
    ASSERT_EQ(count(), 1u);
    const COld* d = D(0);
    ASSERT_EQ(d->nScan(), 2u);
    EXPECT_EQ(d->VS[0].z, std::vector<double>{0.1});
    EXPECT_EQ(d->VS[0].y, (std::vector<double>{5, 7}));
    EXPECT_EQ(d->VS[1].z, std::vector<double>{0.2});
    EXPECT_EQ(d->VS[1].y, (std::vector<double>{10, 12}));
}

TEST_F(Edif, ReadInRefusesAYGridOfOtherLength)
{
    // x: a vector grid of 3 values; y: first a constant grid of 2, then of 3.
    const std::string answers = "g\nx ()\ny ()\n\\\n2\n2\n3\n1\n2\n3\nq\n0\n2\n4\n0\n3\n4\n";
    // The refused y grid is asked again and the x grid is kept: the second answer, three values of
    // 4, fits and completes the scan.
    const std::string out = typed(answers, NEdif::ReadIn);
    EXPECT_TRUE(has(out, "! the y grid has 2 values, but there are 3 x values\n")) << out;
    ASSERT_EQ(count(), 1u);
    EXPECT_EQ(D(0)->VS[0].y, (std::vector<double>{4, 4, 4}));
    EXPECT_EQ(D(0)->VS[0].x.size(), 3u);

    // A y grid dialogue that ends without values (0 entries) ends the input
    // instead of asking for ever.
    const std::string quit = "g\nx ()\ny ()\n\\\n2\n2\n3\n1\n2\n3\nq\n0\n2\n4\n0\n0\n";
    const std::string out2 = typed(quit, NEdif::ReadIn);
    EXPECT_TRUE(has(out2, "! the y grid has 2 values, but there are 3 x values\n")) << out2;
    // Still the file from the first dialogue; the second one added nothing.
    EXPECT_EQ(count(), 1u);
}

TEST_F(Edif, ReadInEndsWithoutAFile)
{
    add(data_file("old", 1, 1));
    struct Case {
        const char* name;
        const char* typed;
        const char* printed;
    };
    // Each way out of the dialogue once, in the order of its questions: a 0 in a menu, an option
    // that does not suit the other answers, a negative column, no points at all, and z lines or
    // headers that cannot be read.
    const Case cases[] = {
        {"x menu 0", "n\nx ()\ny ()\n\\\n0\n", "Option "},
        {"y menu 0", "n\nx ()\ny ()\n\\\n1\n0\n", "(3) select y from multicolumn input\n"},
        {"z menu 0", "n\nx ()\ny ()\nT ()\n1\n1\n0\n", "(2) select z from multi-z header line\n"},
        {"mode 5 without z", "n\nx ()\ny ()\n\\\n5\n", "need z coordinate for this option\n"},
        {"negative x column", "n\nx ()\ny ()\n\\\n4\n-1\n", "x from column # "},
        {"negative y column", "n\nx ()\ny ()\n\\\n1\n3\n-1\n", "y from column # "},
        {"negative z column", "n\nx ()\ny ()\nT ()\n5\n0\n1\n-1\n", "z0 from column "},
        {"z header needs multicolumn y", "n\nx ()\ny ()\nT ()\n1\n1\n2\n",
         "invalid combination of options: y is not read from multicolumn format\n"},
        {"no points", "n\nx ()\ny ()\n\\\n3\n\n", "Enter data row"},
        {"bad z line", "n\nx ()\ny ()\nT ()\n1\n1\n1\n1 zz\n", "-> invalid line [1 zz]\n"},
        {"short z header", "n\nx ()\ny ()\nT ()\n4\n0\n3\n2\n0\n1 2\n", "-> not enough entries in header\n"},
        {"bad z header", "n\nx ()\ny ()\nT ()\n4\n0\n1\n2\n0\nq 2\n", "-> bad input\n"},
    };
    for (const Case& c : cases) {
        // File 0 is selected before each case to show that a dialogue which makes no file leaves
        // the selection alone. No SetUp is needed, since no case may add a file.
        select("0");
        const std::string out = typed(c.typed, NEdif::ReadIn);
        EXPECT_TRUE(has(out, c.printed)) << c.name << "\n" << out;
        EXPECT_EQ(count(), 1u) << c.name;
        EXPECT_EQ(sel(), std::vector<unsigned>{0}) << c.name;
    }
}

// A reset gives the defaults of the start of the run: fm offers one point
// and one scan, fr no x input mode.
TEST_F(Edif, DialoguesStartFromTheirFirstDefaults)
{
    // These two runs only leave other defaults behind, 4 points, 2 scans and option 3, which the
    // reset must then remove.
    typed("4\n2\n\n", NEdif::MakeGrid);
    typed("n\nx ()\ny ()\n\\\n3\n\n", NEdif::ReadIn);
    SetUp();
    const std::string fm = typed("0\n", NEdif::MakeGrid);
    EXPECT_EQ(fm, "Number of points per scan [1] ? ");
    // The empty answer at the menu asks for the default; as there is none the message appears and
    // the menu waits for another answer, the 0 that quits.
    const std::string fr = typed("n\n\\\n\\\n\\\n\n0\n", NEdif::ReadIn);
    // rfind with position 0 tests whether the text begins with the string: all brackets are empty,
    // so neither the name nor a coordinate has survived the reset.
    EXPECT_EQ(fr.rfind("Save as [] ? x [] ? y [] ? ", 0), 0u) << fr;
    EXPECT_TRUE(has(fr, "(5) select x,y,z from multicolumn input\nOption no default available\n")) << fr;
}

// An empty x list after finished scans ends the input; those scans are kept.
TEST_F(Edif, ReadInKeepsFinishedScansWhenTheXListIsEmpty)
{
    // Scan z = 1 is complete with x = 0 and y = 5. For z = 2 the q ends the x list before it has a
    // value, so this scan is dropped and the file is made from the first one.
    const std::string answers = "k\nx ()\ny ()\nT ()\n1\n1\n1\n1\n0\n\n5\n2\nq\n";
    typed(answers, NEdif::ReadIn);
    ASSERT_EQ(count(), 1u);
    ASSERT_EQ(D(0)->nScan(), 1u);
    EXPECT_EQ(D(0)->VS[0].y, std::vector<double>{5});
}

} // namespace
