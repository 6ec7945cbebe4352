// Tests of the file loaders: the load command, the a01 and i96 readers, the
// y08 structure check and the exceptions they throw.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "file_io.h"
#include "myexception.h"
#include "mystd.h"
#include "olm.h"
#include "readln.h"
#include "scan.h"
#include "support/capture.h"
#include "support/disk.h"
#include "support/input.h"
#include "support/state.h"

namespace {

// The test data directory comes from a macro that must expand to a string. Names are appended as
// "/name", so the value needs no trailing slash.
const std::string kData = TOVRA2_TEST_DATA;

using support::ResetRegistry;
using support::Slurp;

// What one reader call did: the message of the exception it threw (empty
// when none) and what it printed on standard output.
struct Outcome {
    // Holds what(), not mesg, so expected texts must include the prefix of the exception kind,
    // such as "!! " for BadData.
    std::string error;
    std::string out;
};

using ReaderFn = void (*)(FILE*, std::string);

// A private directory for the files of one test.
class FileIoTest : public ::testing::Test {
  protected:
    // The readers put their files into the global NOlm::MOM and NOlm::FSel, so the registry is
    // reset before and after each test. Otherwise sizes and indices checked here would depend on
    // which tests ran earlier.
    void SetUp() override { ResetRegistry(); }
    void TearDown() override { ResetRegistry(); }

    // Returns the path of the written file, which can go straight into Run.
    std::string Write(const std::string& name, const std::string& text) { return scratch_.Write(name, text); }

    // Runs the reader on the file at path and reports what happened.
    static Outcome Run(ReaderFn reader, const std::string& path)
    {
        Outcome o;
        FILE* f = std::fopen(path.c_str(), "r");
        // EXPECT and not ASSERT, because the fatal macros of gtest return without a value and this
        // function returns an Outcome. The explicit return below stops the reader from being
        // handed a null file.
        EXPECT_NE(f, nullptr) << path;
        if (!f)
            return o;
        // Capturing starts after the open check and lasts until o.out is filled, so o.out holds
        // what the reader itself printed, also when it threw halfway.
        support::Captured cap;
        try {
            reader(f, path);
        } catch (const std::exception& e) {
            // An exception that does not derive from std::exception is not turned into an Outcome.
            // It leaves this function, skips the fclose and fails the test.
            o.error = e.what();
        }
        o.out = cap.out();
        // Run closes the file after a normal return as well as after a caught exception, so a
        // reader must leave the FILE open in both cases.
        std::fclose(f);
        return o;
    }

    // The name matters beyond its extension: its stem becomes the name of the loaded file and is
    // compared with the one stored in the text. A text with "fil other" written as t.a01 therefore
    // produces a renaming warning.
    Outcome RunText(ReaderFn reader, const std::string& text, const std::string& name)
    {
        return Run(reader, Write(name, text));
    }

    // The newest entry of the registry, or null if nothing was loaded. The pointer belongs to the
    // registry, so fetch it again after ResetRegistry instead of keeping it.
    static const COld* Last() { return NOlm::MOM.empty() ? nullptr : NOlm::MOM.back().D(); }

    // Must stay declared before dir_: members are initialised in order of declaration, and dir_
    // takes its value from scratch_.path().
    support::ScratchDir scratch_{"file_io_test"};
    const std::string dir_ = scratch_.path();
};

// ---------------------------------------------------------------------------

TEST(LoaderExceptions, WhatCarriesTheConventionalPrefix)
{
    // Thrown as the readers throw them, caught as the load command catches
    // them: what() carries the prefix of the kind, mesg the bare message.
    struct Case {
        // Each row wraps its own throw expression, so the exception keeps its exact type. A table
        // of exception objects of a common base type would slice them.
        std::function<void()> raise;
        const char* what;
        const char* mesg;
    } cases[] = {
        {[] { throw MyException("plain"); }, "plain", "plain"},
        {[] { throw BadData("bad content"); }, "!! bad content", "bad content"},
        {[] { throw BadInput("refused"); }, "! refused", "refused"},
        // a named object is copied into the one thrown
        {[] {
             // Throwing a named const object goes through the copy constructor, and kept is
             // destroyed while the stack unwinds. The text returned by what() must therefore
             // belong to the copy and not point into the original.
             const BadData kept("kept");
             throw kept;
         },
         "!! kept", "kept"},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
            // Recording a failure does not throw by default, so this line does not end up in the
            // handler below.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.what);
            // The handler sees a std::exception, as a general caller would. The cast checks that
            // each kind also derives from MyException, and the fatal check after it keeps mesg
            // from being read through a null pointer.
            const auto* m = dynamic_cast<const MyException*>(&e);
            ASSERT_NE(m, nullptr) << c.what;
            EXPECT_EQ(m->mesg, c.mesg);
        }
    }
}

// ---------------------------------------------------------------------------
// a01

TEST_F(FileIoTest, A01FileLoadsWithAllItsParts)
{
    const Outcome o = Run(NFileIO::Load_01, kData + "/load_good.a01");
    ASSERT_EQ(o.error, "");
    // The fil line of the data file says run1 while the file on disk is load_good. The reader
    // reports the difference and goes on, and the name on disk wins, as the check of f->name below
    // shows.
    EXPECT_EQ(o.out, "warning: file load_good renamed from run1\n");
    ASSERT_EQ(NOlm::MOM.size(), 1u);
    const COld* f = Last();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->as_on_disk);
    // Loading into an empty registry also selects the new file, which has index 0.
    EXPECT_TRUE(NOlm::FSel.contained(0));
    EXPECT_EQ(f->name, "load_good");
    EXPECT_EQ(f->lDoc,
              (std::vector<std::string>{"first doc line", "saved as run1 on Mon Jan  1 00:00:00 2024"}));
    EXPECT_EQ(f->xco, CCoord("energy", "meV"));
    EXPECT_EQ(f->yco, CCoord("counts", ""));
    ASSERT_EQ(f->ZCo.size(), 2u);
    EXPECT_EQ(f->ZCo[1], CCoord("field", "T"));
    ASSERT_EQ(f->RPar.size(), 2u);
    EXPECT_EQ(f->RPar[0].val, 300);
    EXPECT_EQ(f->RPar[0].Co, CCoord("temp", "K"));
    // wider than 20 columns: the whole value and the name
    EXPECT_EQ(f->RPar[1].val, -1.23456789012345e-05);
    EXPECT_EQ(f->RPar[1].Co, CCoord("tiny", ""));
    ASSERT_EQ(f->VS.size(), 2u);
    const CScan& s0 = f->VS[0];
    // The z values of a scan stand in the order of ZCo: 300 belongs to the first z coordinate, 0.5
    // to the second, which is the field.
    EXPECT_EQ(s0.z, (std::vector<double>{300, 0.5}));
    ASSERT_EQ(s0.size(), 3u);
    EXPECT_EQ(s0.x.kind, CGrid::_LIN);
    EXPECT_EQ(s0.x[2], 2);
    EXPECT_EQ(s0.y, (std::vector<double>{1, 2, 3}));
    const CScan& s1 = f->VS[1];
    EXPECT_EQ(s1.z, (std::vector<double>{310, 0.5}));
    ASSERT_EQ(s1.size(), 2u);
    EXPECT_EQ(s1.y[0], -2500);
    // NaN compares unequal to everything, itself included, so it needs isnan. The infinity in the
    // next line can be compared directly.
    EXPECT_TRUE(std::isnan(s1.x[1]));
    EXPECT_EQ(s1.y[1], HUGE_VAL);
}

// One good file with one change, and the message the change must produce.
TEST_F(FileIoTest, A01ErrorsNameTheirCause)
{
    // The shortest head used for the error cases. Its fil entry equals the stem of t.a01, and it
    // declares no z coordinate, so a scan body after it must announce "Z   0".
    const std::string head = "ASCII-01 KMo\ntyp D\nfil t\nx   x\t\ny   y\t\n";
    const std::string scn = "#j  1\nscn 0\n";
    // The entry counts in the messages follow the return values of fscanf: -1 means the file ended
    // before anything was read, 0 that the first item did not fit, 1 that the second one failed.
    // With "XY  2", the lines "1 2" and "1.5 word" give 1, because 1.5 was read and "word" was
    // not. With the second line absent the result is -1.
    struct Case {
        std::string text;
        // Written without the "!! " that BadData puts in front. Several messages bring their own
        // "! " and a final newline, so the full text can start with "!! ! ". Both belong to the
        // exact comparison below.
        std::string error;
    } cases[] = {
        {"", "file empty or starting with empty line"},
        {"\nASCII-01 KMo\n", "file empty or starting with empty line"},
        {"ASCII-01 KMo\r\ntyp D\n", ".a01 file starts with illegal header [ASCII-01 KMo\r]"},
        {"ASCII-01 KMo\ntyp C\n", "! reading curve files not implemented"},
        {"ASCII-01 KMo\ntyp X\n", "! invalid type [X]"},
        {"ASCII-01 KMo\ntyp\n", "no valid typ line"},
        {"ASCII-01 KMo\ntyp D", "no valid typ line"},
        {"ASCII-01 KMo\ntyp D \n", "! invalid type [D ]"},
        {head + "eof", "unexpected end-of-file"},
        {head, "unexpected end-of-file"},
        {head + "eof \n", "! Unexpected key [eof ]\n"},
        {head + "\neof\n", "incomplete line"},
        {head + "doc\neof\n", "incomplete line"},
        {head + "z1  b\t\nz0  a\t\neof\n", "z coordinates must be sorted"},
        {head + "z0  a\t\nz0  b\t\neof\n", "z coordinates must be sorted"},
        {head + "zz  a\t\neof\n", "z coordinates must be numbered"},
        {head + "z   0 a\t\neof\n", "z coordinates must be numbered"},
        {head + "rpa x                    p\t\neof\n", "! invalid rpa line\n"},
        {head + "rpa                          \neof\n", "! invalid rpa line\n"},
        {head + "rpa infinit p\t\neof\n", "! invalid rpa line\n"},
        {head + "#j  x\neof\n", "after key #j no no. of scans\n"},
        {head + "what now\neof\n", "! Unexpected key [what]\n"},
        {head + "z0  a\t\nz1  b\t\n" + scn + "Z   1\n1\nXY  0\neof\n", "found 1 Z entries, expecting 2\n"},
        {head + scn + "Q   0\nXY  0\neof\n", "found [Q   ] in Z head line\n"},
        {head + scn + "Z   x\n", "expecting Z head line, found 1 entries\n"},
        {head + scn, "expecting Z head line, found -1 entries\n"},
        {head + scn + "Z  ", "expecting Z head line, found 1 entries\n"},
        {head + "z0  a\t\n" + scn + "Z   1\nabc\n", "expecting z value, found 0 entries\n"},
        {head + "z0  a\t\n" + scn + "Z   1\n", "expecting z value, found -1 entries\n"},
        {head + scn + "Z   0\nXZ  1\n", "found [XZ  ] in XY head line\n"},
        {head + scn + "Z   0\nXY  \n", "expecting XY head line, found 1 entries\n"},
        {head + scn + "Z   0\nXY  2\n1 2\n1.5 word\neof\n", "! expecting xy pair, found 1 entries\n"},
        {head + scn + "Z   0\nXY  1\nword 1\neof\n", "! expecting xy pair, found 0 entries\n"},
        {head + scn + "Z   0\nXY  2\n1 2\n", "! expecting xy pair, found -1 entries\n"},
        {head + scn + "Z   0\nXY  1\n1", "! expecting xy pair, found 1 entries\n"},
        {head + scn + "Z   0\nXY  1\n1,2\neof\n", "! expecting xy pair, found 1 entries\n"},
        // counts beyond what the file holds, also negative ones, which the
        // unsigned conversion turns into huge counts
        {head + scn + "Z   0\nXY  4294967295\n1 2\n3 4\n", "! expecting xy pair, found -1 entries\n"},
        {head + scn + "Z   0\nXY  -1\n1 2\n", "! expecting xy pair, found -1 entries\n"},
        {head + scn + "Z   0\nXY  99999999999999999999\n1 2\n", "! expecting xy pair, found -1 entries\n"},
        {head + scn + "Z   4000000000\n", "found 4000000000 Z entries, expecting 0\n"},
        {head + scn + "Z   -1\n", "found 4294967295 Z entries, expecting 0\n"},
        // the body is read to its count; what follows must be key lines
        {head + scn + "Z   0\nXY  1\n1 2 3 4 5\neof\n", "! Unexpected key [3 4 ]\n"},
        {head + scn + "Z   0\nXY  1\n1 2 3 4\neof\n", "incomplete line"},
        // names and units hold one tab between them and no other control
        // character: anything else would be lost or written where no
        // writer can carry it
        {head + "x   a\tb\tc\neof\n", "! tab or control character in name or unit [x   a\\tb\\tc]\n"},
        {head + "y   a\tb\t\neof\n", "! tab or control character in name or unit [y   a\\tb\\t]\n"},
        {head + "z0  T\tK\r\neof\n", "! tab or control character in name or unit [z0  T\\tK\\r]\n"},
        {head + "rpa                  300 T\x01\tK\neof\n",
         "! tab or control character in name or unit [rpa                  300 T\\x01\\tK]\n"},
        {head + "rpa                  300 T\tK\x7f\neof\n",
         "! tab or control character in name or unit [rpa                  300 T\\tK\\x7F]\n"},
    };
    for (const Case& c : cases) {
        // The fixture resets the registry once per test, not per row, so each row does it for
        // itself.
        ResetRegistry();
        const Outcome o = RunText(NFileIO::Load_01, c.text, "t.a01");
        EXPECT_EQ(o.error, "!! " + c.error) << c.text;
        // A refused file must leave no trace: scans and coordinates read before the error may not
        // show up as a half-filled entry.
        EXPECT_TRUE(NOlm::MOM.empty()) << c.text;
    }
}

TEST_F(FileIoTest, A01WarningsDoNotStopReading)
{
    // The head has no fil, x or y line, so these rows also show that the reader does not insist on
    // them.
    const std::string head = "ASCII-01 KMo\ntyp D\n";
    const std::string body = "Z   0\nXY  1\n1 2\n";
    // A scan with one z value and no points. It fits a head that declares exactly one z
    // coordinate.
    const std::string z1 = "Z   1\n7\nXY  0\n";
    // A wrong scan label does not move the scan: "scn 5" on the first scan gives a warning, and
    // the scan is still number 0. The count after "#j" is not held against the scans found, so "#j
    // 3" followed by two scans loads two without a warning.
    struct Case {
        std::string text;
        // Compared as a whole, so an empty string demands that nothing at all is printed.
        std::string out;
        unsigned scans;
    } cases[] = {
        {head + "fil other\neof\n", "warning: file t renamed from other\n", 0},
        {head + "fil t\neof\n", "", 0},
        {head + "scn 5\n" + body + "eof\n", "warning: scan 0 has label 5\n", 1},
        {head + "scn 0\n" + body + "scn x\n" + body + "eof\n", "warning: number of scan not given\n", 2},
        {head + "#j  3\nscn 0\n" + body + "scn 1\n" + body + "eof\n", "", 2},
        // index within the label, blanks allowed as "%u" allows them
        {head + "z 0 a\t\nscn 0\n" + z1 + "eof\n", "", 1},
    };
    for (const Case& c : cases) {
        ResetRegistry();
        const Outcome o = RunText(NFileIO::Load_01, c.text, "t.a01");
        EXPECT_EQ(o.error, "") << c.text;
        EXPECT_EQ(o.out, c.out) << c.text;
        ASSERT_NE(Last(), nullptr) << c.text;
        EXPECT_EQ(Last()->nScan(), c.scans) << c.text;
        EXPECT_EQ(Last()->name, "t");
    }
}

// What the writers produce comes back: long z labels and parameter values
// whatever their width.
TEST_F(FileIoTest, A01WrittenFilesReadBack)
{
    // The historical writer's layout: "%20.15g" may take 21 or 22 columns.
    std::string text = "ASCII-01 KMo\ntyp D\nfil w\nx   x\tmm\ny   y\t\n";
    // More than 100 coordinates make the index three digits wide. "z%-2u " gives "z0  " and "z10 "
    // with four characters but "z104 " with five, so the name does not start at a fixed column.
    const unsigned nz = 105;
    char b[128];
    for (unsigned k = 0; k < nz; ++k) {
        std::snprintf(b, sizeof b, "z%-2u %s\n", k, ("c" + strg(k) + "\tu").c_str());
        text += b;
    }
    // The first value needs 21 columns: the sign, sixteen characters for 1.23456789012345 and four
    // for e-05. The second needs 22 because its exponent has three digits, while 300 is padded to
    // 20. A reader that cut the value at column 20 would lose part of the exponent.
    const double vals[] = {-1.23456789012345e-05, -1.23456789012345e-100, 300, -0.0};
    for (double v : vals) {
        std::snprintf(b, sizeof b, "rpa %20.15g %s\n", v, "p\tq");
        text += b;
    }
    text += "#j  1\nscn 0\nZ   " + strg(nz) + "\n";
    // Steps of 0.25 are exact in binary and fit into ten digits, so 104.25 can be compared with ==
    // after the round trip.
    for (unsigned k = 0; k < nz; ++k) {
        std::snprintf(b, sizeof b, "%18.10g\n", k + 0.25);
        text += b;
    }
    text += "XY  1\n"
            "                   1                    2\neof\n";
    const Outcome o = RunText(NFileIO::Load_01, text, "w.a01");
    ASSERT_EQ(o.error, "");
    const COld* f = Last();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->ZCo.size(), nz);
    for (unsigned k = 0; k < nz; ++k)
        EXPECT_EQ(f->ZCo[k], CCoord("c" + strg(k), "u")) << k;
    ASSERT_EQ(f->RPar.size(), std::size(vals));
    // The literals have at most fifteen significant digits, so "%.15g" writes the same decimal
    // number and reading it gives the same double. No tolerance is needed.
    for (size_t i = 0; i < std::size(vals); ++i) {
        EXPECT_EQ(f->RPar[i].val, vals[i]);
        EXPECT_EQ(f->RPar[i].Co, CCoord("p", "q"));
    }
    EXPECT_EQ(f->VS[0].z[104], 104.25);

    // The program's own writer.
    COld g;
    g.name = "own";
    g.xco = CCoord("x", "mm");
    g.yco = CCoord("y", "");
    // The names begin with a blank of their own. A reader that skipped all blanks after the key
    // would bring back a different name.
    for (unsigned k = 0; k < nz; ++k)
        g.ZCo.emplace_back(" lead" + strg(k), "u");
    // One third does not survive fifteen digits, so the checks below depend on the writer using
    // more digits where a value needs them. NaN stands for a value that has to be written and read
    // as a word.
    for (double v : {1.0 / 3, -1.23456789012345e-05, 1e300, std::nan("")})
        g.RPar.emplace_back(" name", "unit", v);
    // The scan needs exactly one z value per z coordinate. The reader refuses a body whose Z count
    // differs from the number declared in the head.
    CScan s;
    for (unsigned k = 0; k < nz; ++k)
        s.z.push_back(k / 7.0);
    s.push_back(0.1, 1.0 / 3);
    s.push_back(7, -2e-300);
    g.VS.push_back(s);
    ASSERT_NE(NOlm::OloAdd(&g), nullptr);
    const std::string path = dir_ + "/own.a01";
    FILE* out = std::fopen(path.c_str(), "w");
    ASSERT_NE(out, nullptr);
    // Zero is the success value of Save. It writes to a stream that the caller has opened and also
    // closes.
    ASSERT_EQ(NOlm::MOM.back().Save(out, "a01"), 0);
    // Closing writes out the buffered rest of the file. Without it the reader could see a
    // truncated text.
    std::fclose(out);
    // A copy by value, so that the comparison does not rest on an entry of a registry to which the
    // next load adds.
    const COld saved = *NOlm::MOM.back().D(); // with its "saved as" line

    const Outcome o2 = Run(NFileIO::Load_01, path);
    ASSERT_EQ(o2.error, "");
    const COld* h = Last();
    // The entries are the hand-written file w, the object g and g read back, so the last one is
    // the file under test.
    ASSERT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_EQ(h->name, "own");
    EXPECT_EQ(h->lDoc, saved.lDoc);
    EXPECT_EQ(h->ZCo, saved.ZCo);
    ASSERT_EQ(h->RPar.size(), saved.RPar.size());
    // Each value comes back as the text the writer chose for it.
    std::istringstream file(Slurp(path));
    std::string line;
    size_t i = 0;
    // Takes the rpa lines out of the written text and pairs them by order with the loaded
    // parameters.
    while (std::getline(file, line))
        if (line.compare(0, 4, "rpa ") == 0) {
            ASSERT_LT(i, h->RPar.size());
            // Four characters skip "rpa ". strtod passes over the padding and stops at the blank
            // before the name.
            const double written = std::strtod(line.c_str() + 4, nullptr);
            if (std::isnan(written)) {
                EXPECT_TRUE(std::isnan(h->RPar[i].val));
            } else {
                // Two separate demands: the reader returns what the text says, and the text says
                // what was in memory. If the first holds and the second fails, the writer has lost
                // digits.
                EXPECT_EQ(h->RPar[i].val, written) << line;
                EXPECT_EQ(h->RPar[i].val, saved.RPar[i].val) << line;
            }
            EXPECT_EQ(h->RPar[i].Co, saved.RPar[i].Co);
            ++i;
        }
    // Without this count the loop would also pass on a file that has fewer rpa lines than there
    // are parameters, or none.
    EXPECT_EQ(i, saved.RPar.size());
    EXPECT_EQ(h->RPar[0].val, 1.0 / 3);
    ASSERT_EQ(h->VS.size(), 1u);
    ASSERT_EQ(h->VS[0].size(), 2u);
    EXPECT_EQ(h->VS[0].y[0], 1.0 / 3);
    EXPECT_EQ(h->VS[0].y[1], -2e-300);
}

// Numbers in a scan body are read as fscanf's "%lg" reads them.
TEST_F(FileIoTest, A01BodyNumbersFollowTheCLibrary)
{
    // Worked values: 0x1p3 is 1 times 2 to the 3rd, hence 8, and 0X.8 is 8/16, hence 0.5. 1e400
    // lies above the range of double and gives infinity, 1e-400 lies below it and gives 0. Line
    // breaks count as plain white space, so a pair may be spread over several lines.
    struct Case {
        const char* pair;
        double x, y;
    } cases[] = {
        {"1e 2", 1, 2}, // an exponent letter without digits is dropped
        {"1e+\n2", 1, 2},
        {"+.5 -7.", 0.5, -7},
        {"0x1p3 0X.8", 8, 0.5},
        {"INF -Infinity", HUGE_VAL, -HUGE_VAL},
        {"\n\n   1\n\n\t2", 1, 2},
        {"1e400 1e-400", HUGE_VAL, 0},
        {"00012 0e5", 12, 0},
    };
    for (const Case& c : cases) {
        ResetRegistry();
        const std::string text =
            std::string("ASCII-01 KMo\ntyp D\nscn 0\nZ   0\nXY  1\n") + c.pair + "\neof\n";
        const Outcome o = RunText(NFileIO::Load_01, text, "n.a01");
        ASSERT_EQ(o.error, "") << c.pair;
        // at() throws if no scan was loaded, where operator[] would have undefined behaviour.
        const CScan& s = Last()->VS.at(0);
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s.x[0], c.x) << c.pair;
        EXPECT_EQ(s.y[0], c.y) << c.pair;
    }
    // Each text starts like a number and then breaks off or goes on wrongly: a hexadecimal prefix
    // without digits, a misspelt infinity, a sign or a point standing alone, and a NaN with an
    // argument in parentheses.
    const char* refused[] = {"0x 1", "inf1nity 2", "- 1", ". 1", "nan(1) 2"};
    for (const char* r : refused) {
        ResetRegistry();
        const std::string text = std::string("ASCII-01 KMo\ntyp D\nscn 0\nZ   0\nXY  1\n") + r + "\neof\n";
        // Which message appears is left open, because the reading may stop at different places.
        // What counts is that no such text is accepted.
        EXPECT_NE(RunText(NFileIO::Load_01, text, "n.a01").error, "") << r;
    }
}

// A body of many numbers in all the forms the C library writes, read once
// by the reader and once by fscanf; it spans several of the reader's chunks,
// so numbers also straddle their boundaries.
TEST_F(FileIoTest, A01LargeBodyMatchesFscanf)
{
    // The fixed seed makes a failure repeatable with the same standard library. The distributions
    // are not specified bit by bit, so another library may produce other numbers.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mant(-10, 10);
    std::uniform_int_distribution<int> ex(-300, 300), form(0, 4);
    const unsigned n = 120000;
    std::string body;
    body.reserve(n * 50);
    char b[96];
    for (unsigned i = 0; i < 2 * n; ++i) {
        // The division is between integers, so draws from -300 to 300 become powers from -30 to
        // 30; -295 gives -29. All values stay far inside the range of double.
        const double v = mant(rng) * std::pow(10.0, ex(rng) / 10);
        // Some of these formats drop digits, so v itself cannot serve as the reference. The
        // comparison below uses what fscanf makes of the same text.
        const char* fmts[] = {"%.17g", "%a", "%e", "%20.15g", "%g"};
        std::snprintf(b, sizeof b, fmts[form(rng)], v);
        body += b;
        // An odd i ends a pair with a newline. An even i puts a blank between x and y, or a tab, a
        // newline and a blank where i is a multiple of 7: after i = 0 and i = 14 the pair is split
        // over two lines, after i = 2 it is not.
        body += (i % 2) ? "\n" : (i % 7 ? " " : "\t\n ");
    }
    const std::string text = "ASCII-01 KMo\ntyp D\nscn 0\nZ   0\nXY  " + strg(n) + "\n" + body + "eof\n";
    const std::string path = Write("big.a01", text);
    const Outcome o = Run(NFileIO::Load_01, path);
    ASSERT_EQ(o.error, "");
    const CScan& s = Last()->VS.at(0);
    ASSERT_EQ(s.size(), n);

    // The same numbers through fscanf, into a scan built the same way.
    FILE* f = std::fopen(path.c_str(), "r");
    std::string l;
    // Skips the five lines before the first pair: the header, typ, scn, Z and XY.
    for (int k = 0; k < 5; ++k)
        mystd::freadln(f, &l);
    CScan ref;
    for (unsigned i = 0; i < n; ++i) {
        double x, y;
        // The newline in the format matches any run of white space, also none, so it swallows
        // whatever separates this pair from the next.
        ASSERT_EQ(std::fscanf(f, "%lg %lg\n", &x, &y), 2);
        ref.push_back(x, y);
    }
    std::fclose(f);
    // The form in which the x values are held must also agree, not just the numbers that come out
    // of it.
    EXPECT_EQ(s.x.kind, ref.x.kind);
    // Differences are counted and reported once. A check inside the loop could print up to 120000
    // messages.
    unsigned bad = 0;
    for (unsigned i = 0; i < n; ++i)
        if (s.x[i] != ref.x[i] || s.y[i] != ref.y[i])
            ++bad;
    EXPECT_EQ(bad, 0u);
}

TEST_F(FileIoTest, A01ScanBodyLeavesTheFileRightAfterIt)
{
    const std::string path = Write("s.a01", "Z   1\n 4.5\nXY  2\n1 2\n3 4\n\n  rest of it\n");
    FILE* f = std::fopen(path.c_str(), "r");
    CScan s;
    // A leftover point from earlier use. The y values expected below are 2 and 4 alone, so loading
    // must replace the contents and not append to them.
    s.push_back(9, 9);
    // The last argument is the number of z values the caller expects, normally the number of z
    // coordinates in the head.
    NFileIO::LoadScan_01(f, &s, 1);
    EXPECT_EQ(s.z, std::vector<double>{4.5});
    EXPECT_EQ(s.y, (std::vector<double>{2, 4}));
    std::string l;
    // Reading the body also consumes the white space behind it, here an empty line and two blanks.
    // The next line read therefore starts at "rest" and has 10 characters. The reader depends on
    // this position to find the next key line.
    EXPECT_EQ(mystd::freadln(f, &l), 10);
    EXPECT_EQ(l, "rest of it");
    std::fclose(f);

    f = std::fopen(path.c_str(), "r");
    try {
        // The same text, now with two z values expected. The file is opened anew because the first
        // pass has moved the position.
        NFileIO::LoadScan_01(f, &s, 2);
        ADD_FAILURE() << "no exception";
    } catch (const BadData& e) {
        EXPECT_STREQ(e.what(), "!! found 1 Z entries, expecting 2\n");
    }
    std::fclose(f);
}

// ---------------------------------------------------------------------------
// i96

std::string Pad(const std::string& s, size_t n)
{
    // The test on n comes first because the sizes are unsigned: with a longer s the difference
    // would wrap to a huge length. Such a string is returned uncut.
    return s + std::string(n > s.size() ? n - s.size() : 0, ' ');
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> v;
    std::istringstream in(text);
    // getline drops the line ends, so a missing newline at the end of the text cannot be seen in
    // the result. Other characters, a carriage return included, stay in the lines.
    for (std::string l; std::getline(in, l);)
        v.push_back(l);
    return v;
}

// Ends every line with a newline, the last one too. A test that needs a cut-off end must remove it
// afterwards.
std::string Join(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& l : v)
        s += l + "\n";
    return s;
}

TEST_F(FileIoTest, I96FileLoadsWithAllItsParts)
{
    const Outcome o = Run(NFileIO::Load_96, kData + "/load_good.i96");
    ASSERT_EQ(o.error, "");
    EXPECT_EQ(o.out, "warning: file 'load_good' renamed from 'run7'\n");
    const COld* f = Last();
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->as_on_disk);
    EXPECT_TRUE(NOlm::FSel.contained(0));
    EXPECT_EQ(f->name, "load_good");
    // The title becomes the first doc line, ahead of the doc lines proper and the lines of the
    // text block.
    EXPECT_EQ(f->lDoc, (std::vector<std::string>{"A title", "doc one", "text one", "x"}));
    ASSERT_EQ(f->RPar.size(), 2u);
    // Names and units come from columns of 24 characters and keep their padding. The unit of a
    // parameter is padded because a value follows it; the unit of x stands last on its line and
    // ends with the line, so it has none.
    EXPECT_EQ(f->RPar[0].Co, CCoord(Pad("temp", 24), Pad("K", 24)));
    EXPECT_EQ(f->RPar[0].val, 300.5);
    EXPECT_EQ(f->RPar[1].val, -150);
    EXPECT_EQ(f->xco, CCoord(Pad("energy", 24), "meV"));
    EXPECT_EQ(f->yco, CCoord(Pad("counts", 24), ""));
    ASSERT_EQ(f->ZCo.size(), 1u);
    EXPECT_EQ(f->ZCo[0], CCoord(Pad("T", 24), "K"));
    ASSERT_EQ(f->VS.size(), 2u);
    EXPECT_EQ(f->VS[0].z, std::vector<double>{300});
    EXPECT_EQ(f->VS[0].y, (std::vector<double>{10, 20}));
    EXPECT_EQ(f->VS[0].x[1], 2);
    EXPECT_EQ(f->VS[1].z, std::vector<double>{16}); // "0x10"
    EXPECT_EQ(f->VS[1].y, std::vector<double>{15});
}

// The good file with one line replaced (or, with an empty replacement and
// drop set, removed), and the message that gives.
TEST_F(FileIoTest, I96ErrorsNameTheirCause)
{
    const std::vector<std::string> good = Lines(Slurp(kData + "/load_good.i96"));
    // Some rows below address lines by number, 0 to 11, so a change in the layout of the data file
    // has to show up here first.
    ASSERT_EQ(good.size(), 37u);
    // Returns the first line that starts with head. If there is none, the failure is recorded and
    // 0 returned, so that the table can still be built.
    auto find = [&](const std::string& head) {
        for (size_t i = 0; i < good.size(); ++i)
            if (good[i].compare(0, head.size(), head) == 0)
                return i;
        ADD_FAILURE() << head;
        return size_t(0);
    };
    // Columns decide many of these cases. Pad("temp", 48) fills the name and the unit, so "hot"
    // stands where the value belongs and is refused as a number. With 47 characters the line is
    // too short for a parameter: it ends the list and is then tested as "&eob 4".
    struct Case {
        size_t line;
        std::string repl;
        std::string error;
    } cases[] = {
        {0, "", "file empty or starting with empty line"},
        {0, "ASCII-96 ", ".i96 file starts with illegal header [ASCII-96 ]"},
        {1, "(a24,a56", "no valid intro to block 2"},
        {2, "fil run7", "tag 'fil' not found in block 2"},
        {3, Pad("tid", 24) + "x", "tag 'tit' not found in block 2"},
        // a doc line of 23 characters ends the doc lines
        {4, Pad("doc", 23), "tag 'dir' not found in block 2"},
        {5, "", "tag 'dir' not found in block 2"},
        {6, "&eob 3", "no valid eob 2"},
        {7, "(a24,i1)", "no valid intro to block 3"},
        {8, "?cu", "entry ?cu not found in block 3"},
        {9, Pad("@fix", 24), "entry '@fixed' not found in block 3"},
        // an empty line ends block 3: the next line is taken as the intro
        {11, "", "no valid intro to block 4"},
        {find("(a24,a24,g20.10)"), "(a24,a24,g20.1)", "no valid intro to block 4"},
        {find("temp"), Pad("temp", 48) + "hot", "no real value in rpar line"},
        {find("temp"), Pad("temp", 47), "no valid eob 4"},
        {find("&eob 4"), "&eob 5", "no valid eob 4"},
        {find("(a4,"), "(a4,a24)", "no valid intro to block 5"},
        {find("x   energy"), "x   energy", "no x coordinate"},
        {find("y   counts"), Pad("x", 28), "no y coordinate"},
        {find("z   T"), "", "no z coordinate"},
        {find("&eob 5"), "&eob 6", "no valid eob 5"},
        {find("(a80)"), "(a8)", "no valid intro to block 6"},
        {find("(i16,i16)"), "", "missed &eob 6"},
        {find("(a)"), "", "no valid intro to block 7"},
        {find("(b)"), "", "no valid intro to block 7"},
        {find("2 0"), "2", "no nspec or 2nd arg in intro to block 7"},
        {find("&spectrum 1"), "&spectrum 2", "no valid intro to spectrum"},
        {find("&spectrum 1"), "&spectrum", "no valid intro to spectrum"},
        {find("2 300"), "two 300", "no valid header in spectrum"},
        {find("1.0 10"), "1.0 10", "bad data line"},
        {find("2.0 20"), "", "bad data line"},
        // counts beyond what the file holds
        {find("2 0"), "2147483647 0", "no valid intro to spectrum"},
        {find("2 300"), "2147483647 300", "bad data line"},
        // "%i" saturates and then keeps the low 32 bits: -1, no points
        {find("2 300"), "99999999999999999999 300", "no valid intro to spectrum"},
        // names and units that no writer could carry
        {find("x   energy"), "x   ener\tgy" + std::string(24, ' ') + "meV",
         "tab or control character in x coordinate"},
        {find("y   counts"), Pad("y   counts", 28) + "1/s\r", "tab or control character in y coordinate"},
        {find("z   T"), Pad("z   T\x1b", 28) + "K", "tab or control character in z coordinate"},
        {find("temp"), Pad("te\tmp", 24) + Pad("K", 24) + "300", "tab or control character in rpar line"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> v = good;
        // The line is overwritten in place, so an empty repl leaves an empty line behind. The
        // number of lines and the position of all others stay the same.
        v[c.line] = c.repl;
        const Outcome o = RunText(NFileIO::Load_96, Join(v), "run7.i96");
        EXPECT_EQ(o.error, "!! " + c.error) << c.line << ": " << c.repl;
        EXPECT_TRUE(NOlm::MOM.empty());
    }
    // The last data line without its newline counts as missing.
    std::string cut = Join(good);
    // Join has ended the last line with a newline; this removes it and leaves the data complete.
    cut.pop_back();
    EXPECT_EQ(RunText(NFileIO::Load_96, cut, "run7.i96").error, "!! bad data line");
}

// Doc lines may hold any character but the line end: both writers carry
// them (the y08 writer quotes them).
TEST_F(FileIoTest, DocLinesKeepTheirControlCharacters)
{
    // Holds a tab, a carriage return and two control characters. The blank after \x01 also ends
    // the escape sequence, which would otherwise take in any hexadecimal digits that follow.
    const std::string odd = "a\tb\rc\x01 \x7f";
    ASSERT_EQ(RunText(NFileIO::Load_01, "ASCII-01 KMo\ntyp D\ndoc " + odd + "\neof\n", "d.a01").error, "");
    EXPECT_EQ(Last()->lDoc, std::vector<std::string>{odd});

    std::vector<std::string> v = Lines(Slurp(kData + "/load_good.i96"));
    v[3] = Pad("tit", 24) + odd;
    ASSERT_EQ(RunText(NFileIO::Load_96, Join(v), "run7.i96").error, "");
    EXPECT_EQ(Last()->lDoc.at(0), odd);
}

// A line, or a number of a scan body, longer than the bound of the readers
// is refused instead of being held whole; a line at the bound is read.
TEST_F(FileIoTest, LinesBeyondTheBoundAreRefused)
{
    const std::size_t max = mystd::max_line;
    const std::string head = "ASCII-01 KMo\ntyp D\n";
    // Exactly max characters long: four for "doc " and max - 4 for the text. The newline does not
    // count, so one more "d" in the table below crosses the bound.
    const std::string at = "doc " + std::string(max - 4, 'd');
    ASSERT_EQ(RunText(NFileIO::Load_01, head + at + "\neof\n", "l.a01").error, "");
    EXPECT_EQ(Last()->lDoc.at(0).size(), max - 4);
    // The first load has succeeded and left an entry, which would spoil the checks for an empty
    // registry below.
    ResetRegistry();

    // The bound is spelled out here, so a change of mystd::max_line needs a change of this text as
    // well.
    const std::string tooLong = "!! line longer than 16777216 characters";
    struct Case {
        ReaderFn reader;
        std::string text, error;
    } cases[] = {
        {NFileIO::Load_01, head + at + "d\neof\n", tooLong},
        {NFileIO::Load_01, std::string(max + 1, 'A'), tooLong},
        {NFileIO::Load_96, "ASCII-96\n" + std::string(max + 1, '('), tooLong},
        {NFileIO::Load_01, head + "scn 0\nZ   0\nXY  1\n" + std::string(max + 1, '1'),
         "!! ! expecting xy pair, found 0 entries\n"},
    };
    for (const Case& c : cases) {
        // The texts have more than 16 million characters, so a failure shows just their first 40.
        EXPECT_EQ(RunText(c.reader, c.text, "l.a01").error, c.error) << c.text.substr(0, 40);
        EXPECT_TRUE(NOlm::MOM.empty());
    }
}

TEST_F(FileIoTest, I96CountsOfZeroOrLess)
{
    const std::vector<std::string> good = Lines(Slurp(kData + "/load_good.i96"));
    // Counts of zero or less mean none and are not an error: "-3 0" gives no scans, a header of
    // "-4 300" gives a scan without points. The lines that follow are then left unread. "0x2 300"
    // asks for two points, taken from "1 2 3" and "4 5 6".
    struct Case {
        std::string count, header;
        unsigned scans, points;
    } cases[] = {
        {"0 0", "2 300", 0, 0}, {"-3 0", "2 300", 0, 0},  {"1 0", "-4 300", 1, 0},
        {"1 0", "0 300", 1, 0}, {"1 7", "0x2 300", 1, 2}, // "%i" reads hexadecimal
    };
    for (const Case& c : cases) {
        ResetRegistry();
        // Keeps the first 29 lines, the part before the line with the number of spectra. From
        // there on the block is written anew for each row.
        std::vector<std::string> v(good.begin(), good.begin() + 29);
        v.push_back(c.count);
        v.push_back("&spectrum 1");
        v.push_back(c.header);
        v.push_back("1 2 3");
        v.push_back("4 5 6");
        const Outcome o = RunText(NFileIO::Load_96, Join(v), "run7.i96");
        ASSERT_EQ(o.error, "") << c.count << " / " << c.header;
        ASSERT_EQ(Last()->nScan(), c.scans);
        // With no scans there is no VS[0] to look at.
        if (c.scans) {
            EXPECT_EQ(Last()->VS[0].size(), c.points);
        }
        // The head is kept even if the file turns out to hold no scans.
        EXPECT_EQ(Last()->RPar.size(), 2u);
    }
}

// ---------------------------------------------------------------------------
// y08

TEST_F(FileIoTest, Y08StructureCheckPrintsWhatItRecognises)
{
    // One "scalar" is printed per value, at any depth, and none per key: "k: v", "l: [1, [2]]" and
    // "m: {n: }" give four, for v, 1, 2 and the empty value of n. What came before an error stays
    // in the output, so the position of the error can be read from it.
    struct Case {
        std::string text;
        std::string out;
    } cases[] = {
        {"", "yaml read error: syntax error\n"},
        {"a\n", "scalar\nfine\n"},
        {"[]\n", "empty document\nfine\n"},
        {"{}\n", "yaml read error: syntax error\n"},
        {"--- a\n--- b\n", "scalar\nscalar\nfine\n"},
        {"---\n...\n", "scalar\nfine\n"}, // a null scalar
        {"k: v\nl: [1, [2]]\nm: {n: }\n", "scalar\nscalar\nscalar\nscalar\nfine\n"},
        {"a: &x 1\nb: *x\n", "scalar\nempty document\nyaml read error: syntax error\n"},
        {"- *x\n", "empty document\nyaml read error: syntax error\n"},
        {"- &x 1\n- *x\n", "scalar\nyaml read error: syntax error\n"},
        {"a: 1\nb: [2\n", "scalar\nscalar\nparser error\nyaml read error: syntax error\n"},
        {"a: 1\n b: 2\n", "scalar\nparser error\nyaml read error: syntax error\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunText(NFileIO::Load_08, c.text, "t.y08");
        // This reader prints its errors and does not throw them, so they have to be looked for in
        // the output.
        EXPECT_EQ(o.error, "");
        EXPECT_EQ(o.out, c.out) << c.text;
    }
    // The structure check adds no file to the registry, also not for texts it calls fine.
    EXPECT_TRUE(NOlm::MOM.empty());
}

TEST_F(FileIoTest, Y08FilesOfTheWriterAreFine)
{
    Outcome o = Run(NFileIO::Load_08, kData + "/load_good.y08");
    std::string expect;
    // The data file holds 16 values, each reported by a line of its own.
    for (int i = 0; i < 16; ++i)
        expect += "scalar\n";
    EXPECT_EQ(o.out, expect + "fine\n");

    const Outcome a = Run(NFileIO::Load_01, kData + "/load_good.a01");
    ASSERT_EQ(a.error, "");
    // The other extreme next to the loaded file: an object with a name and neither coordinates set
    // nor scans. What the writer makes of it must be accepted too.
    COld empty;
    empty.name = "e";
    ASSERT_NE(NOlm::OloAdd(&empty), nullptr);
    // The size is evaluated on every pass but does not grow, since checking a y08 file adds
    // nothing. The final count of 2 confirms it.
    for (size_t k = 0; k < NOlm::MOM.size(); ++k) {
        const std::string path = dir_ + "/w" + strg(k) + ".y08";
        FILE* out = std::fopen(path.c_str(), "w");
        ASSERT_EQ(NOlm::MOM[k].Save(out, "y08"), 0);
        std::fclose(out);
        o = Run(NFileIO::Load_08, path);
        // Guards the subtraction below, where a shorter output would wrap to a huge position. Five
        // is the length of "fine" with its newline.
        ASSERT_GE(o.out.size(), 5u);
        EXPECT_EQ(o.out.substr(o.out.size() - 5), "fine\n") << Slurp(path);
        // One search covers both "parser error" and "yaml read error".
        EXPECT_EQ(o.out.find("error"), std::string::npos) << o.out;
    }
    EXPECT_EQ(NOlm::MOM.size(), 2u);
}

TEST_F(FileIoTest, Y08NestingBeyondTheStackLimit)
{
    // Together with the 3000 levels below, this brackets the limit of the parser: 12000 open
    // brackets must end in a message instead of a crash, 3000 must still be accepted.
    const std::string deep = std::string(12000, '[') + std::string(12000, ']') + "\n";
    const Outcome o = RunText(NFileIO::Load_08, deep, "deep.y08");
    EXPECT_EQ(o.out, "yaml read error: memory exhausted\n");
    const std::string fits = std::string(3000, '[') + "1" + std::string(3000, ']') + "\n";
    EXPECT_EQ(RunText(NFileIO::Load_08, fits, "fits.y08").out, "scalar\nfine\n");
}

// Every truncation of a good file, and the file with any one byte turned
// into a blank or a digit, is loaded or refused with a message; nothing
// else happens (the sanitizer build watches for the rest).
TEST_F(FileIoTest, CutOrDamagedFilesAreRefusedCleanly)
{
    struct Case {
        ReaderFn reader;
        const char* file;
    } cases[] = {
        {NFileIO::Load_01, "load_good.a01"},
        {NFileIO::Load_96, "load_good.i96"},
        {NFileIO::Load_08, "load_good.y08"},
    };
    for (const Case& c : cases) {
        const std::string good = Slurp(kData + "/" + c.file);
        // The last three characters are the extension, which goes into the name of the variant and
        // decides how many entries are allowed below.
        const std::string ext = std::string(c.file).substr(std::string(c.file).size() - 3);
        std::vector<std::string> variants;
        // Starts with the empty file and stops one byte short of the whole. With the replacements
        // below, a file of N bytes yields 3N variants.
        for (size_t n = 0; n < good.size(); ++n)
            variants.push_back(good.substr(0, n));
        for (size_t n = 0; n < good.size(); ++n)
            for (char ch : {' ', '9'}) {
                std::string v = good;
                v[n] = ch;
                variants.push_back(v);
            }
        for (const std::string& v : variants) {
            ResetRegistry();
            const Outcome o = RunText(c.reader, v, "v." + ext);
            // A variant may still be valid, for instance when one digit replaces another, so
            // success is allowed. If there is an error, it must carry the prefix of BadData.
            if (!o.error.empty()) {
                EXPECT_EQ(o.error.compare(0, 3, "!! "), 0) << o.error;
            }
            // The reset at the top of the loop makes this a count per variant: at most one file,
            // and none for y08, which is only checked.
            EXPECT_LE(NOlm::MOM.size(), ext == "y08" ? 0u : 1u);
        }
    }
}

// ---------------------------------------------------------------------------
// fl

class FlCommandTest : public FileIoTest {
  protected:
    // Runs fl with the answer typed.
    static support::Printed Fl(const std::string& answer)
    {
        // The newline ends the typed answer, as the return key would. Output and error stream come
        // back separately, and the tests rely on that.
        return support::Dialogue(answer + "\n", [] { NFile::Load(); });
    }
};

TEST_F(FlCommandTest, LoadsEveryMatchAndReportsFailuresPerFile)
{
    const std::string good = Slurp(kData + "/load_good.a01");
    Write("run1.a01", good);
    // The broken file sits between two good ones, so the order of the messages and the presence of
    // run3 show that one failure does not end the loop.
    Write("run2.a01", Slurp(kData + "/load_broken.a01"));
    Write("run3.a01", good);
    Write("run4.y08", Slurp(kData + "/load_good.y08"));
    Write("runx.y08", "[]\n");
    Write("notes.txt", "x");
    Write("data.A01", good);
    Write("s.i96", Slurp(kData + "/load_good.i96"));

    COld pre;
    ASSERT_NE(NOlm::OloAdd(&pre), nullptr); // file 0, selected

    support::Printed r = Fl(dir_ + "/run*.a01");
    const size_t at1 = r.out.find(".. loading file " + dir_ + "/run1.a01\n");
    const size_t at2 = r.out.find(".. loading file " + dir_ + "/run2.a01\n");
    const size_t at3 = r.out.find(".. loading file " + dir_ + "/run3.a01\n");
    const size_t debug = r.out.find("DEBUG: catched locally\n");
    // find returns npos, the largest value, when a text is absent, and that would pass as an upper
    // bound. The chain of strict comparisons together with the check of at3 against npos proves
    // that all four texts were found, in this order.
    EXPECT_LT(at1, at2) << r.out;
    EXPECT_LT(at2, debug);
    EXPECT_LT(debug, at3);
    EXPECT_NE(at3, std::string::npos);
    // Two newlines: one is part of the reader's message, the other is added when it is reported.
    // The message about an unknown extension below has none of its own and ends with one.
    EXPECT_EQ(r.err, "!! ! expecting xy pair, found 1 entries\n\n");
    ASSERT_EQ(NOlm::MOM.size(), 3u);
    EXPECT_EQ(NOlm::MOM[1].P()->name, "run1");
    EXPECT_EQ(NOlm::MOM[2].P()->name, "run3");
    EXPECT_EQ(NOlm::FSel.V, (std::vector<unsigned>{0, 1, 2})); // appended, no new selection

    // The default extension: y08 only, checked and not added.
    r = Fl(dir_ + "/run*");
    // The check prints its first result directly after the line that names the file, so file name
    // and result can be searched for as one text.
    EXPECT_NE(r.out.find("run4.y08\nscalar\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("runx.y08\nempty document\nfine\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("run1.a01"), std::string::npos);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(NOlm::MOM.size(), 3u);

    struct Case {
        // The text in out has to occur somewhere in the output, while err must match completely.
        // An empty err therefore means that nothing was reported.
        std::string answer, out, err;
    } cases[] = {
        {dir_ + "/nosuch", "files " + dir_ + "/nosuch not found\n", ""},
        {dir_ + "/notes.txt", "DEBUG: catched locally\n", "! unknown file extension [txt]\n"},
        {dir_ + "/data.A01", "DEBUG: catched locally\n", "! unknown file extension [A01]\n"},
        {dir_ + "/s.i96", "warning: file 's' renamed from 'run7'\n", ""},
    };
    for (const Case& c : cases) {
        r = Fl(c.answer);
        EXPECT_NE(r.out.find(c.out), std::string::npos) << c.answer << "\n" << r.out;
        EXPECT_EQ(r.err, c.err) << c.answer;
    }
    // Of the four answers only s.i96 adds a file. The upper-case extension A01 is treated as
    // unknown, although its content is a good a01 file.
    EXPECT_EQ(NOlm::MOM.size(), 4u);
    EXPECT_TRUE(NOlm::MOM[3].P()->as_on_disk);
}

// A fifo without a writer, a device, a directory: each is refused at once
// instead of hanging or being read without end, and the next file loads.
TEST_F(FlCommandTest, WhatIsNoRegularFileIsRefusedWithoutWaiting)
{
    // Opening a fifo for reading normally blocks until a writer appears, so the load command has
    // to find out the file type without such an open.
    ASSERT_EQ(mkfifo((dir_ + "/a1.a01").c_str(), 0600), 0);
    // Opening follows the link to a device that delivers zero bytes without end and without a
    // newline. A reader looking for the end of the first line would not get there by itself.
    ASSERT_EQ(symlink("/dev/zero", (dir_ + "/a2.a01").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir_ + "/a3.i96").c_str()), 0);
    // On Linux fopen can open a directory for reading, and the failure comes with the first read.
    // The refusal must therefore rest on the file type and not on a failed open.
    ASSERT_EQ(mkdir((dir_ + "/a4.a01").c_str(), 0700), 0);
    Write("a5.a01", Slurp(kData + "/load_good.a01"));
    const support::Printed r = Fl(dir_ + "/a*");
    // "a*" means y08 files: none
    EXPECT_NE(r.out.find("not found"), std::string::npos) << r.out;
    std::string err;
    // One command per file, with the error texts joined in order. The good file a5 adds nothing,
    // so exactly four messages are expected.
    for (const char* pattern : {"a1.a01", "a2.a01", "a3.i96", "a4.a01", "a5.a01"})
        err += Fl(dir_ + "/" + pattern).err;
    const std::string why = ": not a regular file\n";
    EXPECT_EQ(err, "! cannot open file " + dir_ + "/a1.a01" + why + "! cannot open file " + dir_ + "/a2.a01" +
                       why + "! cannot open file " + dir_ + "/a3.i96" + why + "! cannot open file " + dir_ +
                       "/a4.a01" + why);
    ASSERT_EQ(NOlm::MOM.size(), 1u);
    EXPECT_EQ(NOlm::MOM[0].P()->name, "a5");
}

TEST_F(FlCommandTest, FileThatCannotBeOpenedIsReportedBeforeItsExtension)
{
    // A link to nothing matches the pattern but cannot be opened.
    const std::string path = dir_ + "/dangling.txt";
    // The extension txt is unknown as well, so this file has two reasons to be refused. The exact
    // comparison of err shows that the failed open is reported and the extension is not mentioned.
    ASSERT_EQ(symlink((dir_ + "/nowhere").c_str(), path.c_str()), 0);
    const support::Printed r = Fl(dir_ + "/dang*.txt");
    EXPECT_EQ(r.err, "! cannot open file " + path + "\n");
    EXPECT_NE(r.out.find("DEBUG: catched locally\n"), std::string::npos);
    // The loading line is printed after the file has been opened, so it must be absent here.
    EXPECT_EQ(r.out.find(".. loading"), std::string::npos);
}

} // namespace
