// r-temp_stream.cpp: record streams (CRStream, rdc), the jump listings of
// position lists (pzo, rca) and histogram files (rh).

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "asi.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"
#include "r-temp.h"

namespace NR_Stream {
StreamAnswers stream_answers;
}

namespace {

// Little-endian fields, decoded byte by byte whatever the host's order.
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t le32(const unsigned char* p)
{
    // Each byte is widened before its shift, since p[3] << 24 as an int would reach the sign bit
    // from 0x80 on. The bytes 01 02 00 80 give 0x80000201.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

using mystd::FilePtr;

void cannot_open(const std::string& fname) { std::printf("! cannot open file %s\n", fname.c_str()); }

// Writes v as printf's "%6i" does, with its line end; returns the end.
char* put_line6(char* p, int v)
{
    // Room for the ten digits of the largest int and a sign.
    char tmp[12];
    int n = 0;
    // Negated as unsigned, so that the lowest int, which has no positive counterpart, keeps its
    // magnitude.
    unsigned u = v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
    do {
        tmp[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    if (v < 0)
        tmp[n++] = '-';
    // Digits and sign stand in tmp last character first: -42 is held as "24-", gets three blanks
    // and is then copied backwards. A number wider than 6 is not cut.
    for (int i = n; i < 6; ++i)
        *p++ = ' ';
    while (n)
        *p++ = tmp[--n];
    *p++ = '\n';
    return p;
}

// Both lists of rdc: the Doppler and the chopper positions.
bool write_lists(CRStream* s)
{
    // The lists can be made again from their stream at any time, so they
    // are replaced without a question: a question here would take the
    // lines typed after rdc as its answers.
    mystd::ReplacingFile dopp(s->name + ".dopp"), chop(s->name + ".chop");
    for (mystd::ReplacingFile* l : {&dopp, &chop}) {
        if (!l->open()) {
            cannot_open(l->target());
            return false;
        }
    }

    // The lines go out in blocks of many records; a failed write ends the
    // writing, and closing the list says so.
    constexpr std::size_t kBlock = std::size_t(1) << 16;
    std::vector<char> bd(kBlock + 16), bc(kBlock + 16);
    char* pd = bd.data();
    char* pc = bc.data();
    auto flush = [&] {
        const std::size_t nd = pd - bd.data(), nc = pc - bc.data();
        pd = bd.data();
        pc = bc.data();
        return std::fwrite(bd.data(), 1, nd, dopp.file()) == nd &&
               std::fwrite(bc.data(), 1, nc, chop.file()) == nc;
    };
    bool ok = true;
    std::int16_t idopp, ichop;
    std::uint32_t cnt[kStreamDetectors];
    while (ok && s->getrec(idopp, ichop, cnt) == 0) {
        pd = put_line6(pd, idopp);
        pc = put_line6(pc, ichop);
        if (static_cast<std::size_t>(pd - bd.data()) >= kBlock)
            ok = flush();
    }
    if (ok)
        flush();
    // Each list knows whether its own writing failed: the message names the
    // list that failed. The lists take their targets' places one after the
    // other once both are complete.
    const bool dopp_ok = dopp.close();
    const bool chop_ok = chop.close();
    const mystd::ReplacingFile* failed = nullptr;
    if (!dopp_ok)
        failed = &dopp;
    else if (!chop_ok)
        failed = &chop;
    else if (!dopp.commit())
        failed = &dopp;
    else if (!chop.commit())
        failed = &chop;
    if (failed) {
        std::printf("! cannot write to file %s\n", failed->target().c_str());
        return false;
    }
    return true;
}

// pzo and rca: the steps between the values of a list that exceed
// threshold.
void analyse_list(const char* quest, const char* ext, int* maxtim, int threshold, bool odd_column)
{
    const std::string fname = sask(quest) + ext;
    FilePtr f(mystd::fopen_regular(fname));
    if (!f) {
        cannot_open(fname);
        return;
    }
    *maxtim = iask("maximum number of points to read (0: read all)", *maxtim);

    NNumRead::FileScan in(f.get(), mystd::max_line);
    // A negative limit never equals itim, so it reads the whole list, as 0 does.
    const long long max = *maxtim;
    long long itim = 0, iold = 0;
    int ipos;
    // The values are ints; their steps are taken in a wider type.
    for (; max == 0 || itim != max; ++itim) {
        if (in.Int(&ipos) != 1)
            break;
        const long long diff = ipos - iold;
        // The first value has no predecessor, iold being only a placeholder then, so it is never
        // listed.
        if (itim > 0 && (diff > threshold || diff < -threshold)) {
            // The last column compares the positions with bit 0 set in both: from 10 to 17 the
            // step is 7, but 17 - 11 = 6.
            if (odd_column)
                std::printf("%6lld  %5d %5lld %5lld\n", itim, ipos, diff, (ipos | 1LL) - (iold | 1LL));
            else
                std::printf("%6lld  %5d %5lld\n", itim, ipos, diff);
        }
        // Kept for unlisted values too: steps are between neighbours, so a slow drift is not
        // reported however far it goes.
        iold = ipos;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// CRStream

CRStream::~CRStream()
{
    if (fd)
        std::fclose(fd);
}

int CRStream::ask()
{
    NR_Stream::StreamAnswers& a = NR_Stream::stream_answers;
    name = wask("Read data from stream (.strm)");
    if (name.empty())
        return -1;
    fname = name + ".strm";
    maxsis = a.maxsisdef = iask("maximum number of blocks to read (0: read all)", a.maxsisdef);
    heal_dopp_jumps = a.heal_dopp_jumps_def = bask("try to correct dopp pos jumps", a.heal_dopp_jumps_def);
    doc = (maxsis ? strg(maxsis) : std::string("All")) + " blocks from " + fname + ", " +
          (heal_dopp_jumps ? "with" : "without") + " doppler position correction";
    return 0;
}

int CRStream::open()
{
    // An object may be opened again; the stream it still owns is closed first.
    if (fd) {
        std::fclose(fd);
        fd = nullptr;
    }
    std::string why;
    fd = mystd::fopen_regular(fname, &why);
    if (!fd) {
        std::printf("! cannot open file %s:\n", fname.c_str());
        // Flushed so that the message comes before its reason when both streams go to the same
        // place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", why.c_str());
        return -1;
    }
    // Records are read one by one: a large buffer keeps that cheap.
    std::setvbuf(fd, nullptr, _IOFBF, std::size_t(1) << 20);
    reset();
    return 0;
}

void CRStream::reset()
{
    nsis = 0;
    nrec = 0;
    ijump = 0;
    // This 0 is never taken for a position: getrec corrects nothing in block 0, and by block 1 it
    // holds a real one.
    idoppold = 0;
}

void CRStream::rewind()
{
    if (fd)
        std::rewind(fd);
    reset();
}

int CRStream::getrec(std::int16_t& idoppout, std::int16_t& ichop, std::uint32_t cnt[kStreamDetectors])
{
    if (!fd)
        return kEnd;
    if (nrec == 0) {
        // Tested before the head is read, so that the limit takes no bytes of the next block. A
        // negative maxsis never matches.
        if (maxsis != 0 && nsis == maxsis)
            return kBlockLimit;
        nread = static_cast<int>(std::fread(buf.data(), 1, kStreamHeadBytes, fd));
        if (nread == 0)
            return kEnd;
        if (nread < kStreamHeadBytes) {
            std::printf("failed reading block head (%i)\n", nread);
            return kNoHead;
        }
        std::printf("%s %7i\n", name.c_str(), nsis);
    }

    unsigned char rec[kStreamRecordBytes];
    // The record is fetched in one read, and the byte count then tells which field is incomplete:
    // 50 bytes hold both positions and (50 - 4) / 4 = 11 whole counters.
    nread = static_cast<int>(std::fread(rec, 1, sizeof rec, fd));
    if (nread < 2) {
        std::printf("failed reading doppler\n");
        return kNoDoppler;
    }
    if (nread < 4) {
        std::printf("failed reading chopper\n");
        return kNoChopper;
    }
    if (nread < kStreamRecordBytes) {
        std::printf("failed reading counters (%i)\n", (nread - 4) / 4);
        return kNoCounters;
    }
    const auto raw = static_cast<std::int16_t>(le16(rec));
    ichop = static_cast<std::int16_t>(le16(rec + 2));
    for (int d = 0; d < kStreamDetectors; ++d)
        cnt[d] = le32(rec + 4 + 4 * d);

    if (!heal_dopp_jumps) {
        idoppout = raw;
    } else {
        // Old minus new, so that adding it brings the position back to its former level. The cast
        // wraps: from 32760 to -32766 is a step of 10 through the end of the range, not a jump.
        const auto diff = static_cast<std::int16_t>(idoppold - raw);
        // Adding 8 and clearing the low four bits rounds to a multiple of 16, for negative steps
        // too. From 100 to 67, diff is 33, ijump grows by 32 and 99 is given out.
        if (nsis != 0 && nrec != 0 && (diff > 12 || diff < -12))
            ijump = static_cast<std::int16_t>(ijump + ((diff + 8) & ~15));
        // The raw position is kept, not the corrected one; otherwise a jump already healed would
        // be counted again at the next record. ijump itself carries over into later blocks.
        idoppold = raw;
        idoppout = static_cast<std::int16_t>(ijump + raw);
    }

    // Back at 0, nrec makes the next call read a block head. Records cut short return earlier and
    // are not counted.
    if (++nrec == kStreamRecords) {
        nrec = 0;
        ++nsis;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The commands

void NR_Stream::Stream2DoppChop()
{
    CRStream s;
    if (s.ask() != 0 || s.open() != 0)
        return;
    stream_answers.save_here = bask("save as online file", stream_answers.save_here);
    if (!stream_answers.save_here) {
        write_lists(&s);
        return;
    }

    COld f;
    f.name = s.name;
    f.xco = CCoord("chop", "");
    f.yco = CCoord("dopp", "");
    f.lDoc.push_back(s.doc);
    CScan sc;
    std::int16_t idopp, ichop;
    std::uint32_t cnt[kStreamDetectors];
    while (s.getrec(idopp, ichop, cnt) == 0)
        sc.push_back(ichop, idopp);
    f.VS.push_back(std::move(sc));
    NOlm::SelNew();
    NOlm::OloAdd(std::move(f));
}

void NR_Temp::AnalyseDopp()
{
    analyse_list("analyse data from file (.dopp)", ".dopp", &NR_Stream::stream_answers.maxtim_dopp, 4, true);
}

void NR_Temp::AnalyseChop()
{
    analyse_list("analyse data from file (.chop)", ".chop", &NR_Stream::stream_answers.maxtim_chop, 1, false);
}

void NR_Temp::ReadHisto()
{
    const std::string fname = wask("Read data from histogram file");
    FilePtr in(mystd::fopen_regular(fname));
    if (!in) {
        cannot_open(fname);
        return;
    }
    // The whole file, and one byte more to tell a file that is too long.
    std::vector<unsigned char> bytes(kHistoBytes + 1);
    std::size_t n = 0;
    // Reads until the buffer is full or nothing more comes, since one fread may give less than
    // asked.
    while (n < bytes.size()) {
        const std::size_t got = std::fread(bytes.data() + n, 1, bytes.size() - n, in.get());
        if (got == 0)
            break;
        n += got;
    }
    if (n > static_cast<std::size_t>(kHistoBytes)) {
        std::printf("!! histogram file %s is longer than %ld bytes\n", fname.c_str(), kHistoBytes);
        return;
    }

    COld f;
    mystd::fname_divide(fname, nullptr, &f.name, nullptr);
    f.lDoc.push_back("data from histogram " + fname);
    f.xco = CCoord("t", "");
    f.yco = CCoord("cts", "");
    f.ZCo.push_back(CCoord("det", ""));
    for (int i = 0; i < kStreamDetectors; ++i) {
        CScan sc;
        sc.z.push_back(i);
        const std::size_t first = static_cast<std::size_t>(i) * kStreamRecords * 4;
        for (int c = 0; c < kStreamRecords; ++c) {
            const std::size_t at = first + 4 * static_cast<std::size_t>(c);
            // Offsets count from the start of the file, so a cut also stops every later detector
            // at channel 0. With 200010 bytes, detector 1 starts at 200000, gets channels 0 and 1,
            // and stops at channel 2, whose four bytes would end at 200012.
            if (at + 4 > n) {
                std::printf("failed reading detector %i channel %i\n", i, c);
                break;
            }
            sc.push_back(c, le32(bytes.data() + at));
        }
        f.VS.push_back(std::move(sc));
    }
    NOlm::SelNew();
    NOlm::OloAdd(std::move(f));
}
