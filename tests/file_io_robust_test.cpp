// Robustness of the file readers: on random and mutated files the a01 and
// i96 readers either refuse with BadData and add nothing or add one whole
// data file; the y08 check throws nothing, adds nothing and ends with its
// verdict.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "file_io.h"
#include "myexception.h"
#include "olm.h"
#include "scan.h"
#include "support/capture.h"
#include "support/disk.h"
#include "support/robust.h"
#include "support/state.h"

namespace {

using support::Findings;
using support::Mutate;
using support::Now;
using support::Quiet;
using support::Repeat;
using support::Rng;

using ReaderFn = void (*)(FILE*, std::string);

class RobustFiles : public testing::Test {
  protected:
    void SetUp() override { support::ResetRegistry(); }
    void TearDown() override { support::ResetRegistry(); }

    // Runs the reader on bytes and checks: a01 and i96 either throw BadData
    // and add nothing, or add one whole data file; y08 throws nothing, adds
    // nothing and ends with its verdict. The bytes are read from memory, or,
    // with on_disk, from a file fz.<ext> (file operations are slow where
    // system calls are, so most cases stay in memory).
    void Read(ReaderFn reader, const char* ext, const std::string& bytes, Findings* bad, bool on_disk = false)
    {
        const std::string path = dir_ / (std::string("fz.") + ext);
        FILE* f = nullptr;
        if (on_disk || bytes.empty()) { // fmemopen takes no empty buffer
            ASSERT_EQ(dir_.Write(std::string("fz.") + ext, bytes), path);
            f = std::fopen(path.c_str(), "r");
        } else {
            f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
        }
        ASSERT_NE(f, nullptr);
        const size_t before = NOlm::MOM.size();
        const bool y08 = std::strcmp(ext, "y08") == 0;
        support::StdoutInMemory out;
        std::string thrown;
        bool baddata = false;
        try {
            reader(f, path);
        } catch (const BadData& e) {
            baddata = true;
            thrown = e.what();
        } catch (const std::exception& e) {
            thrown = std::string("unexpected exception ") + e.what();
        }
        std::fclose(f);
        const size_t added = NOlm::MOM.size() - before;
        if (y08) {
            const std::string text = out.text();
            if (!thrown.empty() || added != 0)
                bad->add("y08 check threw or added a file", bytes);
            const bool fine = text.size() >= 5 && text.compare(text.size() - 5, 5, "fine\n") == 0;
            if (!fine && text.find("yaml read error: ") == std::string::npos)
                bad->add("y08 check ended without a verdict: " +
                             support::Escaped(text.substr(text.size() > 80 ? text.size() - 80 : 0)),
                         bytes);
            return;
        }
        if (!thrown.empty() && !baddata)
            bad->add(thrown, bytes);
        if (!thrown.empty() ? added != 0 : added != 1) {
            bad->add(std::string(ext) + " reader added " + std::to_string(added) + " files", bytes);
            return;
        }
        if (added == 1)
            CheckLoaded(*NOlm::MOM.back().D(), std::strcmp(ext, "i96") == 0, bytes, bad);
        support::ResetRegistry();
    }

    static void CheckLoaded(const COld& d, bool i96, const std::string& bytes, Findings* bad)
    {
        if (!d.as_on_disk || d.name != "fz")
            bad->add("loaded file not marked or named", bytes);
        if (i96 && d.nZ() != 1)
            bad->add("i96 file without its one z coordinate", bytes);
        for (const CScan& s : d.VS)
            if (s.x.size() != s.y.size() || s.z.size() != d.nZ()) {
                bad->add("loaded scan with mismatched sizes", bytes);
                return;
            }
    }

    support::ScratchDir dir_{"robust_files"};
};

const std::vector<std::string> kFileTokens = {"\n",         " ",
                                              "\t",         "\r\n",
                                              "eof\n",      "scn 0\n",
                                              "Z   1\n",    "Z   0\n",
                                              "XY  2\n",    "XY  4294967295\n",
                                              "z0  a\tb\n", "rpa  1 n\tu\n",
                                              "doc x\n",    "#j  9\n",
                                              "&eob 4\n",   "&spectrum 1\n",
                                              "nan",        "inf",
                                              "0x1p3",      "-",
                                              "1e999",      "99999999999999999999",
                                              "4294967295", "2147483647 0\n",
                                              "- a\n",      "[",
                                              "]",          "{",
                                              "}",          ": ",
                                              "&a ",        "*a",
                                              "---\n",      "...\n",
                                              "'q'",        "\"",
                                              "|\n",        "? ",
                                              "!t ",        "%YAML 1.1\n"};

TEST_F(RobustFiles, A01ReaderOnRandomAndMutatedFiles)
{
    const std::string good = support::DataFile("load_good.a01");
    const std::string broken = support::DataFile("load_broken.a01");
    ASSERT_FALSE(good.empty());
    Findings bad;
    Rng r(601);
    {
        Quiet q;
        Now("a01 fixture", good);
        Read(NFileIO::Load_01, "a01", good, &bad, true); // the fixture itself loads
        if (!bad.empty())
            bad.add("the fixture does not load", good);
        for (int n = 0; n < 600; ++n) {
            std::string bytes;
            switch (n % 5) {
            case 0: bytes = r.bytes(200, "ASCII-01 KMo\ntyp D\nZXY 0123456789.e-"); break;
            case 1: bytes = "ASCII-01 KMo\ntyp D\n" + r.soup(20, kFileTokens); break;
            case 2: bytes = Mutate(r, broken, kFileTokens); break;
            default: bytes = Mutate(r, good, kFileTokens); break;
            }
            Now("a01 file", bytes);
            Read(NFileIO::Load_01, "a01", bytes, &bad, n % 8 == 0);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

// A z coordinate announced after a scan leaves the scans read before it
// without a value for it: the file loads with fewer z values per scan than
// z coordinates, is saved that way, and the saved file does not load again
// ("found 0 Z entries, expecting 1"). Disabled until the reader refuses
// such a file or completes its scans.
// A z coordinate after a scan would leave that scan without its z value
// (and the file unreadable once saved): the file is refused.
TEST_F(RobustFiles, A01ZCoordinateAfterAScan)
{
    const std::string text =
        "ASCII-01 KMo\ntyp D\nfil fz\nx   E\tmeV\ny   I\t\nscn 0\nZ   0\nXY  1\n1 2\nz0  T\tK\neof\n";
    Findings bad;
    const size_t before = NOlm::MOM.size();
    {
        Quiet q;
        Now("a01 z after a scan", text);
        Read(NFileIO::Load_01, "a01", text, &bad);
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
    EXPECT_EQ(NOlm::MOM.size(), before);
}

TEST_F(RobustFiles, A01ScanBodyWithAnyZCount)
{
    const std::string good = "Z   2\n 300\n 0.5\nXY  3\n 0 1\n 1 2\n 2 3\n";
    const int counts[] = {0, 1, 2, -1, INT_MAX, INT_MIN};
    Findings bad;
    Rng r(602);
    {
        Quiet q;
        for (int n = 0; n < 400; ++n) {
            const std::string bytes = n % 3 ? Mutate(r, good, kFileTokens) : r.soup(10, kFileTokens);
            const int nz = r.pick(counts);
            Now("a01 scan body", bytes + " with nz " + std::to_string(nz));
            FILE* f = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
            if (!f) // fmemopen refuses an empty buffer
                continue;
            CScan s;
            s.push_back(9, 9);
            try {
                NFileIO::LoadScan_01(f, &s, nz);
                if (s.z.size() != static_cast<size_t>(nz) || s.x.size() != s.y.size())
                    bad.add("scan read with " + std::to_string(s.z.size()) + " z values for nz " +
                                std::to_string(nz),
                            bytes);
            } catch (const BadData&) {
            } catch (const std::exception& e) {
                bad.add(std::string("unexpected exception ") + e.what(), bytes);
            }
            std::fclose(f);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustFiles, I96ReaderOnRandomAndMutatedFiles)
{
    const std::string good = support::DataFile("load_good.i96");
    ASSERT_FALSE(good.empty());
    Findings bad;
    Rng r(603);
    {
        Quiet q;
        Now("i96 fixture", good);
        Read(NFileIO::Load_96, "i96", good, &bad, true);
        if (!bad.empty())
            bad.add("the fixture does not load", good);
        for (int n = 0; n < 600; ++n) {
            std::string bytes;
            switch (n % 4) {
            case 0: bytes = r.bytes(200, "ASCII-96\n(a24,a56)fil &eob 0123456789"); break;
            case 1: { // the fixture cut before block 7 and continued at random
                const size_t b7 = good.find("(i16,i16)");
                bytes = good.substr(0, b7) + r.soup(14, kFileTokens);
                break;
            }
            default: bytes = Mutate(r, good, kFileTokens); break;
            }
            Now("i96 file", bytes);
            Read(NFileIO::Load_96, "i96", bytes, &bad, n % 8 == 0);
        }
        // Counts of spectra and points far beyond what the file holds.
        const size_t b7 = good.find("2 0\n&spectrum 1");
        for (const char* tail :
             {"2147483647 0\n&spectrum 1\n2147483647 300\n1 2 3\n", "-5 0\n", "0x7fffffff 0\n",
              "1 0\n&spectrum 1\n-2147483648 1\n", "1 0\n&spectrum 1\n99999999999999999999 nan\n1 2 3\n"}) {
            const std::string bytes = good.substr(0, b7) + tail;
            Now("i96 counts", bytes);
            Read(NFileIO::Load_96, "i96", bytes, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

TEST_F(RobustFiles, Y08CheckOnRandomMutatedAndDeepFiles)
{
    const std::string good = support::DataFile("load_good.y08");
    const std::string broken = support::DataFile("load_bad.y08");
    ASSERT_FALSE(good.empty());
    const std::vector<std::string> yaml = {
        "[",     "]",           "{",  "}",  "- ",           ": ",   "a",   "b: ", "&x ", "*x",
        "---\n", "...\n",       "\n", "  ", "#c",           "'q'",  "\"",  "|\n", ">\n", "? ",
        "!t ",   "%YAML 1.1\n", ",",  "\t", "\xef\xbb\xbf", "\xff", "\x01"};
    Findings bad;
    Rng r(604);
    {
        Quiet q;
        const support::RandomText texts{yaml, 20, "[]{}-: a\n#&*'\"", 100, {broken, good}};
        for (unsigned n = 0; n < 800; ++n) {
            const std::string bytes = texts(r, n);
            Now("y08 file", bytes);
            Read(NFileIO::Load_08, "y08", bytes, &bad, n % 8 == 0);
        }
        for (const std::string& bytes :
             {Repeat("[", 12000), Repeat("[", 3000) + Repeat("]", 3000), Repeat("- ", 3000) + "a",
              Repeat("{a: ", 3000) + "b" + Repeat("}", 3000), Repeat("a: ", 20000), Repeat("---\n", 20000),
              Repeat("- a\n", 30000), std::string()}) {
            Now("y08 deep file", bytes.substr(0, 40));
            Read(NFileIO::Load_08, "y08", bytes, &bad);
        }
    }
    EXPECT_TRUE(bad.empty()) << bad.str();
}

} // namespace
