// Fuzz target: the reader of the spectrometer's raw XML files and the
// commands rx8 and rs2 over it.
//
// The input is the text of a raw file; a line "----" splits it into two
// files of a series (without one, both are the input). The reader must
// give the same from the file (parsed in place) and from memory, parsed in
// place and from libxml2's own buffer, whose text goes to the number
// readers in small batches (so that items are cut and carried over at many
// places); a file it accepts must keep its promises: finite numbers, counts
// and times not negative in its whole records. The rates it makes while
// reading are those made from the slots afterwards, to the last bit. rx8
// reads the first file, rs2 the series; every file they add goes through
// the round trip.
#include <libxml/xmlerror.h>

#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "taks.h"

namespace {

void NoMessage(void*, const char*, ...) {}

// What a file accepted by the reader promises.
void CheckRaw(const TaksRawFile& f, const std::string& where)
{
    const std::size_t len = f.RecordLength();
    if (!(f.daq_time_step > 0) || !std::isfinite(f.daq_time_step))
        fuzz::Fail(where + ": time step not a positive number");
    for (unsigned s = 0; s < f.rawdata.size(); ++s) {
        const std::vector<double>& v = f.rawdata[s];
        for (std::size_t k = 0; k < v.size() / len * len; ++k)
            if (!std::isfinite(v[k]) || (k % len != 0 && v[k] < 0))
                fuzz::Fail(where + ": slot " + std::to_string(s) + " holds a bad number");
    }
}

// n doubles the same to the last bit.
bool SameBits(const double* a, const double* b, std::size_t n)
{
    return n == 0 || std::memcmp(a, b, n * sizeof(double)) == 0;
}
// (Angles are not checked, and the numbers after the last whole record of
// a slot neither: they may be NaN.)
bool SameBits(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && SameBits(a.data(), b.data(), a.size());
}

bool Same(const TaksRawFile& a, const TaksRawFile& b)
{
    for (std::size_t s = 0; s < a.rawdata.size(); ++s)
        if (!SameBits(a.rawdata[s], b.rawdata[s]))
            return false;
    return SameBits(a.angles, b.angles) && a.maj_outform == b.maj_outform && a.min_outform == b.min_outform &&
           a.maj_syntax == b.maj_syntax && a.min_syntax == b.min_syntax && a.incremental == b.incremental &&
           a.measured_until == b.measured_until &&
           (a.daq_time_step == b.daq_time_step ||
            (std::isnan(a.daq_time_step) && std::isnan(b.daq_time_step))) &&
           std::memcmp(&a.temp0, &b.temp0, sizeof a.temp0) == 0 &&
           std::memcmp(&a.temp1, &b.temp1, sizeof a.temp1) == 0 &&
           std::memcmp(&a.final_setp, &b.final_setp, sizeof a.final_setp) == 0;
}

// Two sets of rate files the same to the last bit.
bool SameRates(const TaksRates& a, const TaksRates& b)
{
    for (int o = 0; o < 8; ++o) {
        if (a.files[o].size() != b.files[o].size())
            return false;
        for (std::size_t j = 0; j < a.files[o].size(); ++j) {
            const CScan& p = a.files[o][j];
            const CScan& q = b.files[o][j];
            std::vector<double> px, qx;
            p.x.AsVec(&px);
            q.x.AsVec(&qx);
            if (p.x.kind != q.x.kind || px.size() != qx.size() || p.y.size() != q.y.size() ||
                !SameBits(px.data(), qx.data(), px.size()) || !SameBits(p.y.data(), q.y.data(), p.y.size()))
                return false;
        }
    }
    return a.slot_sizes == b.slot_sizes;
}

// The rates of every file made while the text is read, by file and from
// memory, against those made from the slots of the file read as it is.
void CheckRates(const std::string& name, std::string_view text, std::size_t batch, const TaksRawFile& plain)
{
    TaksRawFile f, m;
    TaksRates read, inmemory, after;
    read.want.fill(true);
    inmemory.want.fill(true);
    after.want.fill(true);
    int rf, rm;
    try {
        rf = f.ReadRaw(name, &read);
        rm = m.ReadRawMemory(text.data(), text.size(), name, batch, true, &inmemory);
        after.MakeFrom(plain);
        if (!read.made && rf == 0)
            read.MakeFrom(f);
        if (!inmemory.made && rm == 0)
            inmemory.MakeFrom(m);
    } catch (const std::bad_alloc&) {
        return;
    }
    if (rf != 0 || rm != 0)
        fuzz::Fail(name + ": reading with rates gives another result");
    if (read.made != inmemory.made)
        fuzz::Fail(name + ": the rates are made while reading by file and not from memory, or the other way");
    if (!SameRates(read, after) || !SameRates(inmemory, after))
        fuzz::Fail(name + ": the rates made while reading are not those made from the slots");
}

void CheckAdded(const char* where)
{
    // The round trip appends the files it reads back.
    const std::size_t added = NOlm::MOM.size();
    for (std::size_t k = 0; k < added; ++k)
        fuzz::CheckRoundTrip(static_cast<unsigned>(k), where);
    fuzz::ResetRegistry();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::SetUpOnce();
    if (!fuzz::Verbose()) {
        xmlSetGenericErrorFunc(nullptr, NoMessage);
        xmlSetStructuredErrorFunc(nullptr, nullptr);
    }
    fuzz::InScratch here;
    fuzz::Silence quiet;
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = in.find("\n----\n");
    const std::string_view first = cut == std::string_view::npos ? in : in.substr(0, cut + 1);
    const std::string_view second = cut == std::string_view::npos ? in : in.substr(cut + 6);
    fuzz::ClearScratch();
    fuzz::WriteFile("serc0", first);
    fuzz::WriteFile("serc1", second);

    for (int i = 0; i < 2; ++i) {
        const std::string_view text = i == 0 ? first : second;
        const std::string name = "serc" + std::to_string(i);
        const std::size_t batch = 1 + size % 7;
        TaksRawFile fromfile, inplace, frombuffer;
        int rf, ri, rb;
        try {
            rf = fromfile.ReadRaw(name);
            ri = inplace.ReadRawMemory(text.data(), text.size(), name, batch, false);
            rb = frombuffer.ReadRawMemory(text.data(), text.size(), name, batch, true);
        } catch (const std::bad_alloc&) {
            continue;
        }
        if (rf != ri || rf != rb)
            fuzz::Fail(name + ": the file and memory give different results");
        if (rf == 0) {
            if (!Same(fromfile, inplace) || !Same(fromfile, frombuffer))
                fuzz::Fail(name + ": the file and memory give different contents");
            CheckRaw(fromfile, name);
            CheckRates(name, text, batch, fromfile);
        }
    }

    {
        fuzz::Typed typed("serc0\n");
        typed.Run([] { NTAKS::ReadScan(7); });
    }
    CheckAdded("rx8");
    {
        fuzz::Typed typed("ser\n");
        typed.Run([] { NTAKS::ReadSeries(1); });
    }
    CheckAdded("rs2");
    return 0;
}
