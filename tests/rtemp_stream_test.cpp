// Record streams (CRStream and rdc), the jump listings of position lists
// (pzo, rca) and histogram files (rh), over small binary and text files
// made here.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "olm.h"
#include "r-temp.h"
#include "support/capture.h"
#include "support/disk.h"
#include "support/fixture.h"
#include "support/input.h"

namespace {

constexpr int kRecords = kStreamRecords;

// v as `bytes` little-endian bytes, lowest first, whatever the host.
void PutLE(std::string* s, std::uint64_t v, int bytes)
{
    for (int k = 0; k < bytes; ++k)
        s->push_back(static_cast<char>(v >> (8 * k) & 0xff));
}

// One record: the two positions and the counters cnt0, cnt0 + 1, ...
std::string Record(int dopp, int chop = 0, std::uint32_t cnt0 = 0)
{
    std::string r;
    PutLE(&r, static_cast<std::uint16_t>(dopp), 2);
    PutLE(&r, static_cast<std::uint16_t>(chop), 2);
    for (int d = 0; d < kStreamDetectors; ++d)
        PutLE(&r, cnt0 + d, 4);
    return r;
}

// A whole block: its head, records with the Doppler positions dopp (chopper
// position the record's index), the rest of the block records of the last
// of them (or 0).
std::string Block(const std::vector<int>& dopp = {})
{
    std::string b = "HEADHEAD";
    b.reserve(kStreamHeadBytes + std::size_t(kRecords) * kStreamRecordBytes);
    for (int r = 0; r < kRecords; ++r)
        b += Record(r < int(dopp.size()) ? dopp[r] : dopp.empty() ? 0 : dopp.back(), r % 1000);
    return b;
}

// The files of the scratch directory, sorted.
using support::Names;

// A fresh run in a scratch directory of its own.
class RawFiles : public support::OnlineFiles {
  protected:
    void SetUp() override
    {
        OnlineFiles::SetUp();
        dir_.Enter();
    }

    support::ScratchDir dir_{"rtemp_test"};
};

// ---------------------------------------------------------------------------
// CRStream

// What reading a stream record by record gave.
struct Reading {
    std::vector<int> dopp, chop;
    std::vector<std::array<std::uint32_t, kStreamDetectors>> cnt; // of the first records
    int code = 0;
    support::Printed printed;
};

class Stream : public RawFiles {
  protected:
    // Reads the stream bytes as "s" to its end or limit.
    Reading Read(const std::string& bytes, bool heal = true, int maxsis = 0)
    {
        support::Spit("s.strm", bytes);
        CRStream s;
        s.name = "s";
        s.fname = "s.strm";
        s.heal_dopp_jumps = heal;
        s.maxsis = maxsis;
        Reading r;
        r.printed = support::Capture([&] {
            EXPECT_EQ(s.open(), 0);
            std::int16_t dopp, chop;
            std::uint32_t cnt[kStreamDetectors];
            while ((r.code = s.getrec(dopp, chop, cnt)) == 0) {
                r.dopp.push_back(dopp);
                r.chop.push_back(chop);
                if (r.cnt.size() < 3)
                    r.cnt.emplace_back(std::to_array(cnt));
            }
        });
        return r;
    }
};

// The fields of a record, byte by byte: low byte first, signed positions.
TEST_F(Stream, FieldsAreLittleEndian)
{
    std::string rec = "\x02\x01"
                      "\xfe\xff";              // Doppler 0x0102, chopper -2
    rec += std::string("\x01\x02\x03\x04", 4); // detector 0: 0x04030201
    for (int d = 1; d < kStreamDetectors - 1; ++d)
        rec += std::string(4, '\0');
    rec += std::string(4, '\xff'); // detector 18: the largest count
    const Reading r = Read("HEADHEAD" + rec, false);
    ASSERT_EQ(r.dopp.size(), 1u);
    EXPECT_EQ(r.dopp[0], 0x0102);
    EXPECT_EQ(r.chop[0], -2);
    EXPECT_EQ(r.cnt[0][0], 0x04030201u);
    EXPECT_EQ(r.cnt[0][1], 0u);
    EXPECT_EQ(r.cnt[0][18], 0xffffffffu);
}

TEST_F(Stream, WholeBlocksAndTheBlockLimit)
{
    const std::string two = Block({5}) + Block({7});
    struct Case {
        int maxsis;
        std::size_t records;
        int code;
        const char* out;
    };
    for (const Case& c : {Case{0, 2u * kRecords, CRStream::kEnd, "s       0\ns       1\n"},
                          Case{1, 1u * kRecords, CRStream::kBlockLimit, "s       0\n"},
                          Case{2, 2u * kRecords, CRStream::kBlockLimit, "s       0\ns       1\n"},
                          Case{-1, 2u * kRecords, CRStream::kEnd, "s       0\ns       1\n"}}) {
        const Reading r = Read(two, true, c.maxsis);
        EXPECT_EQ(r.dopp.size(), c.records) << "maxsis " << c.maxsis;
        EXPECT_EQ(r.code, c.code) << "maxsis " << c.maxsis;
        EXPECT_EQ(r.printed.out, c.out) << "maxsis " << c.maxsis;
        EXPECT_EQ(r.dopp.front(), 5);
        EXPECT_EQ(r.dopp.back(), c.records > kRecords ? 7 : 5);
        EXPECT_EQ(r.chop[1001], 1);
    }
}

// The Doppler positions of the first records of the last block, each
// block beginning with the positions given (the rest of a block repeats
// its last one).
TEST_F(Stream, JumpCorrection)
{
    struct Case {
        const char* what;
        std::vector<std::vector<int>> blocks;
        bool heal;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"a step of 16 in the second block", {{}, {101, 85}}, true, {101, 101}},
        {"the correction stays", {{}, {101, 85, 86, 70}}, true, {101, 101, 102, 102}},
        {"a step of 12 is no jump", {{}, {100, 88}}, true, {100, 88}},
        {"a step of 13 adds 16", {{}, {100, 87}}, true, {100, 103}},
        {"a step of -20 takes 16", {{}, {100, 120}}, true, {100, 104}},
        {"halves round upward", {{}, {100, 76, 76, 100}}, true, {100, 108, 108, 116}},
        {"the first block is not corrected", {{101, 85}}, true, {101, 85}},
        {"without correction", {{}, {101, 85}}, false, {101, 85}},
        // The raw counter wraps; so do the correction and the result.
        {"16-bit wrap", {{}, {0, 32000, -32000, -31984, 32767, -32768}}, true, {0, 0, 0, 0, -1, 0}},
        // Not between blocks, though the previous position follows every
        // record: the next step within the block is 0.
        {"not across a block boundary", {{}, {}, {100, 100}}, true, {100, 100}},
    };
    for (const Case& c : cases) {
        std::string bytes;
        for (const auto& b : c.blocks)
            bytes += Block(b);
        const Reading r = Read(bytes, c.heal);
        const std::size_t first = (c.blocks.size() - 1) * kRecords;
        ASSERT_EQ(r.dopp.size(), c.blocks.size() * kRecords) << c.what;
        const std::vector<int> got(r.dopp.begin() + first, r.dopp.begin() + first + c.expected.size());
        EXPECT_EQ(got, c.expected) << c.what;
    }
}

// A stream that ends inside a head or a record says so; what came before
// was read, nothing after the end.
TEST_F(Stream, CutShort)
{
    const std::string head = "HEADHEAD";
    const std::string rec = Record(3, 4, 10);
    struct Case {
        std::string bytes;
        std::size_t records;
        int code;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"", 0, CRStream::kEnd, ""},
        {"HEA", 0, CRStream::kNoHead, "failed reading block head (3)\n"},
        {head, 0, CRStream::kNoDoppler, "s       0\nfailed reading doppler\n"},
        {head + rec + "\x01", 1, CRStream::kNoDoppler, "s       0\nfailed reading doppler\n"},
        {head + rec + rec.substr(0, 3), 1, CRStream::kNoChopper, "s       0\nfailed reading chopper\n"},
        {head + rec + rec.substr(0, 4 + 4 * 5 + 2), 1, CRStream::kNoCounters,
         "s       0\nfailed reading counters (5)\n"},
        {head + rec + rec.substr(0, kStreamRecordBytes - 1), 1, CRStream::kNoCounters,
         "s       0\nfailed reading counters (18)\n"},
        {head + rec + rec, 2, CRStream::kNoDoppler, "s       0\nfailed reading doppler\n"},
        {Block() + "HEADHEA", kRecords, CRStream::kNoHead, "s       0\nfailed reading block head (7)\n"},
    };
    for (const Case& c : cases) {
        const Reading r = Read(c.bytes);
        EXPECT_EQ(r.dopp.size(), c.records) << c.out;
        EXPECT_EQ(r.code, c.code) << c.out;
        EXPECT_EQ(r.printed.out, c.out);
        if (c.records > 0 && c.records < kRecords) { // the records made by Record(3, 4, 10)
            EXPECT_EQ(r.dopp[0], 3);
            EXPECT_EQ(r.cnt[0][18], 28u);
        }
    }
}

TEST_F(Stream, OpenRefusesWhatCannotBeRead)
{
    ASSERT_EQ(mkdir("dir.strm", 0700), 0);
    ASSERT_EQ(mkfifo("fifo.strm", 0600), 0);
    struct Case {
        const char* fname;
        const char* err;
    };
    for (const Case& c :
         {Case{"nosuch.strm", "No such file or directory\n"}, Case{"dir.strm", "not a regular file\n"},
          Case{"fifo.strm", "not a regular file\n"}}) {
        CRStream s;
        s.fname = c.fname;
        int rc = 0;
        const support::Printed p = support::Capture([&] { rc = s.open(); });
        EXPECT_EQ(rc, -1) << c.fname;
        EXPECT_EQ(p.out, std::string("! cannot open file ") + c.fname + ":\n");
        EXPECT_EQ(p.err, c.err) << c.fname;
    }
}

// ---------------------------------------------------------------------------
// rdc

class Rdc : public RawFiles {
  protected:
    // A stream "s" of one block beginning with these Doppler positions.
    void MakeStream(const std::vector<int>& dopp) { support::Spit("s.strm", Block(dopp)); }

    std::string Run(const std::string& answers) { return typed(answers, NR_Stream::Stream2DoppChop); }
};

// The file made from a stream: its coordinates, doc line and points; it
// alone is selected.
TEST_F(Rdc, OnlineFile)
{
    add(COld());
    MakeStream({1, -2, 3});
    const std::string out = Run("s 0 n y\n");
    EXPECT_NE(out.find("s       0\n"), std::string::npos) << out;
    ASSERT_EQ(count(), 2u);
    const COld* f = D(1);
    EXPECT_EQ(f->name, "s");
    EXPECT_EQ(f->xco, CCoord("chop", ""));
    EXPECT_EQ(f->yco, CCoord("dopp", ""));
    EXPECT_EQ(f->lDoc,
              std::vector<std::string>{"All blocks from s.strm, without doppler position correction"});
    EXPECT_TRUE(f->ZCo.empty());
    ASSERT_EQ(f->nScan(), 1u);
    const CScan& sc = f->VS[0];
    ASSERT_EQ(sc.size(), unsigned(kRecords));
    EXPECT_EQ(sc.x[0], 0);
    EXPECT_EQ(sc.y[0], 1);
    EXPECT_EQ(sc.x[1], 1);
    EXPECT_EQ(sc.y[1], -2);
    EXPECT_EQ(sc.x[1999], 999);
    EXPECT_EQ(sc.y[1999], 3);
    EXPECT_EQ(sel(), std::vector<unsigned>{1});
    EXPECT_EQ(NOlm::FSelOld.str(), "0");
}

// The answers are remembered and offered again; a limit and the correction
// show in the doc line.
TEST_F(Rdc, RemembersItsAnswers)
{
    MakeStream({});
    Run("s 2 y y\n");
    EXPECT_EQ(NR_Stream::stream_answers.maxsisdef, 2);
    EXPECT_TRUE(NR_Stream::stream_answers.heal_dopp_jumps_def);
    const std::string out = Run("s\n\n\n\n");
    EXPECT_NE(out.find("maximum number of blocks to read (0: read all) [2] ? "), std::string::npos) << out;
    EXPECT_NE(out.find("try to correct dopp pos jumps [y] ? "), std::string::npos) << out;
    EXPECT_NE(out.find("save as online file [y] ? "), std::string::npos) << out;
    ASSERT_EQ(count(), 2u);
    EXPECT_EQ(P(1)->lDoc[0], "2 blocks from s.strm, with doppler position correction");

    Run("s 0 n n\n");
    EXPECT_FALSE(NR_Stream::stream_answers.save_here);
    EXPECT_FALSE(NR_Stream::stream_answers.heal_dopp_jumps_def);
}

TEST_F(Rdc, PositionLists)
{
    MakeStream({1, -2, 32767, -32768});
    Run("s 0 y n\n");
    EXPECT_TRUE(NOlm::MOM.empty());
    std::string dopp = "     1\n    -2\n 32767\n-32768\n", chop;
    for (int r = 4; r < kRecords; ++r)
        dopp += "-32768\n";
    for (int r = 0; r < kRecords; ++r) {
        char l[16];
        std::snprintf(l, sizeof l, "%6i\n", r % 1000);
        chop += l;
    }
    EXPECT_EQ(support::Slurp("s.dopp"), dopp);
    EXPECT_EQ(support::Slurp("s.chop"), chop);
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"s.chop", "s.dopp", "s.strm"}));
}

// Existing lists are replaced without a question: what is typed after rdc
// stays for the commands that follow.
TEST_F(Rdc, ReplacesListsWithoutAQuestion)
{
    MakeStream({7});
    support::Spit("s.dopp", "old dopp\n");
    support::Spit("s.chop", "old chop\n");
    support::Typed input("s 0 y n\nfm 1 1 mark\n");
    const std::string out = support::Capture(NR_Stream::Stream2DoppChop).out;
    EXPECT_EQ(out.find("Overwrite"), std::string::npos) << out;
    EXPECT_EQ(input.unread(), "fm 1 1 mark\n");
    EXPECT_EQ(support::Slurp("s.dopp").substr(0, 7), "     7\n");
    EXPECT_EQ(support::Slurp("s.chop").substr(0, 14), "     0\n     1\n");
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"s.chop", "s.dopp", "s.strm"}));
}

// A list that cannot be made leaves nothing behind, the other list
// included.
TEST_F(Rdc, ListThatCannotBeMade)
{
    MakeStream({7});
    for (const char* blocked : {"s.dopp", "s.chop"}) {
        // A directory, and a fifo, which is no regular file either.
        for (const bool fifo : {false, true}) {
            ASSERT_EQ(fifo ? mkfifo(blocked, 0600) : mkdir(blocked, 0700), 0);
            support::Typed input("s 0 y n\nnext\n");
            const std::string out = support::Capture(NR_Stream::Stream2DoppChop).out;
            EXPECT_NE(out.find(std::string("! cannot open file ") + blocked + "\n"), std::string::npos)
                << out;
            EXPECT_EQ(out.find("s       0"), std::string::npos) << "nothing read: " << out;
            EXPECT_EQ(input.unread(), "next\n");
            EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{blocked, "s.strm"}));
            ASSERT_EQ(fifo ? unlink(blocked) : rmdir(blocked), 0);
        }
    }
}

// A write that fails (here: beyond the largest file the process may write)
// leaves the lists as they were, and no new file behind.
TEST_F(Rdc, FailedWriteKeepsTheOldLists)
{
    MakeStream({7});
    support::Spit("s.dopp", "old dopp\n");
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const rlimit small{4u * kRecords, old.rlim_max};
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    std::string out;
    {
        support::Typed input("s 0 y n\n");
        support::Captured cap;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        NR_Stream::Stream2DoppChop();
        setrlimit(RLIMIT_FSIZE, &old);
        out = cap.out();
    }
    std::signal(SIGXFSZ, old_handler);
    EXPECT_NE(out.find("! cannot write to file s.dopp\n"), std::string::npos) << out;
    EXPECT_EQ(support::Slurp("s.dopp"), "old dopp\n");
    EXPECT_EQ(Names(dir_.path()), (std::vector<std::string>{"s.dopp", "s.strm"}));
}

TEST_F(Rdc, EndsWithoutAStream)
{
    // The explicitly empty name ends it silently; a missing stream after
    // its message; neither asks more.
    EXPECT_EQ(Run("\\\n"), "Read data from stream (.strm) ");
    EXPECT_EQ(typed("nosuch 0 y\n", NR_Stream::Stream2DoppChop),
              "Read data from stream (.strm) ! cannot open file nosuch.strm:\n");
    EXPECT_TRUE(NOlm::MOM.empty());
}

// ---------------------------------------------------------------------------
// pzo, rca

class Analyse : public RawFiles {};

TEST_F(Analyse, ListsTheJumps)
{
    struct Case {
        void (*cmd)();
        const char* list;
        int maxtim;
        const char* printed;
    };
    const auto pzo = NR_Temp::AnalyseDopp, rca = NR_Temp::AnalyseChop;
    const std::vector<Case> cases = {
        {pzo, "10\n12\n21\n22\n", 0, "     2     21     9     8\n"},
        {rca, "10\n12\n21\n22\n", 0, "     1     12     2\n     2     21     9\n"},
        {pzo, "10\n12\n21\n50\n", 3, "     2     21     9     8\n"},
        {rca, "10 12\t21\n\n22", 0, "     1     12     2\n     2     21     9\n"},
        {pzo, "0\n-5\n", 0, "     1     -5    -5    -6\n"},
        {pzo, "0\n4\n-4\n", 0, "     2     -4    -8    -8\n"},
        {rca, "0x10\n010\n", 0, "     1      8    -8\n"},
        {rca, "1\n20\nx\n40\n", 0, "     1     20    19\n"},
        {rca, "2147483647\n-2147483648\n", 0, "     1  -2147483648 -4294967295\n"},
        {rca, "", 0, ""},
        {rca, "5\n", -1, ""},
    };
    for (const Case& c : cases) {
        const std::string ext = c.cmd == pzo ? ".dopp" : ".chop";
        support::Spit("l" + ext, c.list);
        NR_Stream::ResetAnswers();
        const std::string out = typed("l\n" + std::to_string(c.maxtim) + "\n", c.cmd);
        const std::string prompts =
            "analyse data from file (" + ext + ") maximum number of points to read (0: read all) [0] ? ";
        EXPECT_EQ(out, prompts + c.printed) << c.list;
    }
}

TEST_F(Analyse, EachRemembersItsOwnLimit)
{
    support::Spit("l.dopp", "1\n");
    support::Spit("l.chop", "1\n");
    typed("l\n7\n", NR_Temp::AnalyseDopp);
    const std::string out = typed("l\n\n", NR_Temp::AnalyseChop);
    EXPECT_NE(out.find("(0: read all) [0] ? "), std::string::npos) << out;
    EXPECT_EQ(NR_Stream::stream_answers.maxtim_dopp, 7);
    EXPECT_EQ(NR_Stream::stream_answers.maxtim_chop, 0);
}

TEST_F(Analyse, MissingListEndsIt)
{
    EXPECT_EQ(typed("nosuch\n", NR_Temp::AnalyseChop),
              "analyse data from file (.chop) ! cannot open file nosuch.chop\n");
}

// ---------------------------------------------------------------------------
// rh

class Histo : public RawFiles {
  protected:
    // The first `bytes` bytes of a histogram whose count of detector i,
    // channel c is i * 65536 + c.
    static std::string Bytes(std::size_t bytes)
    {
        std::string s;
        s.reserve(NR_Temp::kHistoBytes);
        for (int i = 0; i < kStreamDetectors; ++i)
            for (int c = 0; c < kRecords; ++c)
                PutLE(&s, std::uint32_t(i) * 65536 + c, 4);
        s.resize(bytes);
        return s;
    }
    std::string Run(const std::string& name) { return typed(name + "\n", NR_Temp::ReadHisto); }
};

TEST_F(Histo, WholeFile)
{
    add(COld());
    dir_.Write("d.x/h.bin", Bytes(NR_Temp::kHistoBytes));
    EXPECT_EQ(Run("d.x/h.bin"), "Read data from histogram file ");
    ASSERT_EQ(count(), 2u);
    const COld* f = D(1);
    EXPECT_EQ(f->name, "h");
    EXPECT_EQ(f->lDoc, std::vector<std::string>{"data from histogram d.x/h.bin"});
    EXPECT_EQ(f->xco, CCoord("t", ""));
    EXPECT_EQ(f->yco, CCoord("cts", ""));
    EXPECT_EQ(f->ZCo, std::vector<CCoord>{CCoord("det", "")});
    ASSERT_EQ(f->nScan(), 19u);
    for (unsigned i = 0; i < 19; ++i) {
        const CScan& s = f->VS[i];
        EXPECT_EQ(s.z, std::vector<double>{double(i)});
        ASSERT_EQ(s.size(), unsigned(kRecords));
        for (unsigned c : {0u, 1u, 49999u}) {
            EXPECT_EQ(s.x[c], c);
            EXPECT_EQ(s.y[c], i * 65536.0 + c);
        }
    }
    EXPECT_EQ(sel(), std::vector<unsigned>{1});
}

// A file cut short fills its detectors up to the cut and says where each
// detector after it ends; the file is added all the same.
TEST_F(Histo, CutShort)
{
    struct Case {
        std::size_t bytes;
        std::vector<unsigned> points; // of detectors 0, 1, ... (0 for the rest)
    };
    const std::vector<Case> cases = {
        {1800000, {50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000, 50000}},
        {4 * 50000 * 2 + 4 * 10 + 2, {50000, 50000, 10}},
        {0, {}},
    };
    for (const Case& c : cases) {
        dir_.Write("h", Bytes(c.bytes));
        NOlm::MOM.clear();
        const std::string out = Run("h");
        std::string expected = "Read data from histogram file ";
        for (unsigned i = 0; i < 19; ++i)
            if (i >= c.points.size() || c.points[i] < 50000)
                expected += "failed reading detector " + std::to_string(i) + " channel " +
                            std::to_string(i < c.points.size() ? c.points[i] : 0) + "\n";
        EXPECT_EQ(out, expected) << c.bytes;
        ASSERT_EQ(count(), 1u);
        const COld* f = D(0);
        ASSERT_EQ(f->nScan(), 19u);
        for (unsigned i = 0; i < 19; ++i)
            EXPECT_EQ(f->VS[i].size(), i < c.points.size() ? c.points[i] : 0) << c.bytes << " detector " << i;
    }
}

TEST_F(Histo, Refusals)
{
    dir_.Write("big", Bytes(NR_Temp::kHistoBytes) + "x");
    EXPECT_EQ(Run("big"),
              "Read data from histogram file !! histogram file big is longer than 3800000 bytes\n");
    EXPECT_EQ(Run("nosuch"), "Read data from histogram file ! cannot open file nosuch\n");
    EXPECT_TRUE(NOlm::MOM.empty());
}

} // namespace
