// taks_cmd.cpp: the raw scan and series commands (rx, rx2, rx4, rx8, rxd,
// rs, rs2).
#include <cstdio>
#include <ctime>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "mystd.h"
#include "olm.h"
#include "scan.h"
#include "taks.h"

namespace NTAKS {

namespace {

// The data files of one raw file, by index: the four single spectra, the
// two chopper histograms, the two averages over both halfspaces.
struct ScanFile {
    const char* suffix; // appended to the short name
    const char* kind;   // the second doc line
    bool energy;        // x is the energy (else the chopper phase)
};
constexpr ScanFile kScanFiles[8] = {
    {"left", "refl, left halfspace", true},           {"right", "refl, right halfspace", true},
    {"open_left", "open, left halfspace", true},      {"open_right", "open, right halfspace", true},
    {"chop_elast", "elastic region", false},          {"chop_inela", "inelastic region", false},
    {"", "refl, average over both halfspaces", true}, {"open", "open, average over both halfspaces", true},
};
constexpr int kRefl = 6, kOpen = 7;

// The files a flag of ReadScan adds, in the order they are added.
std::vector<int> FilesOf(int flag)
{
    std::vector<int> v;
    v.reserve(8);
    auto add = [&](int a, int b) {
        v.push_back(a);
        v.push_back(b);
    };
    if (flag & 2)
        add(4, 5);
    if ((flag & 2) && (flag & 4))
        add(2, 3);
    if (flag & 4)
        add(0, 1);
    if (flag & 1)
        v.push_back(kOpen);
    if (!(flag & 8))
        v.push_back(kRefl);
    return v;
}

// A data file of rates without scans.
COld RateFile(const std::string& name, const std::string& doc1, const char* doc2, bool energy,
              std::vector<CCoord> z)
{
    COld d;
    d.name = name;
    d.lDoc = {doc1, doc2};
    d.xco = energy ? CCoord("E", "ueV") : CCoord("phase", "deg");
    d.yco = CCoord("cts", "sec-1");
    d.ZCo = std::move(z);
    return d;
}

// The local time of t as "%F %b %H:%M:%S" ("" when it has none).
std::string LocalTime(time_t t)
{
    struct tm tm {};
    char buf[31];
    if (!localtime_r(&t, &tm) || std::strftime(buf, sizeof buf, "%F %b %H:%M:%S", &tm) == 0)
        return "";
    return buf;
}

// The series of prefix: read, checked, its increments undone, its files
// added (flag as for ReadSeries).
void Series(const std::string& prefix, int flag)
{
    std::vector<TaksRawFile> series;
    for (unsigned long i = 0;; ++i) {
        series.emplace_back();
        const int rc = series.back().ReadRaw(prefix + "c" + std::to_string(i));
        if (rc == 1)
            break;
        if (rc)
            return;
    }
    std::printf("ignore the above warning\n");
    series.pop_back();
    const std::size_t nsub = series.size();
    if (nsub == 0)
        return;
    if (nsub == 1) {
        std::printf("series contains just one scan -> use a simpler method\n");
        return;
    }
    std::printf("successfully read %zu files\n", nsub);

    // The mean time between the ends of two files, in whole seconds.
    const TaksRawFile& first = series.front();
    const long long span = static_cast<long long>(series.back().measured_until) - first.measured_until;
    const long long mean = span / static_cast<long long>(nsub - 1);
    std::printf("mean measuring time %g seconds per file\n", static_cast<double>(mean));
    std::printf("measurement times relative to start time %s\n",
                LocalTime(static_cast<time_t>(first.measured_until - mean)).c_str());

    const std::size_t nd = first.nDet();
    const std::size_t len = nd + 2;
    const std::size_t nE = first.rawdata[0].size() / len;
    for (const TaksRawFile& f : series) {
        if (f.nDet() != nd || f.daq_time_step != first.daq_time_step || f.incremental != first.incremental ||
            f.rawdata[0].size() / len != nE || f.TimePerDetector() != first.TimePerDetector()) {
            std::printf("SEVERE essential parameters are inconsistent\n");
            return;
        }
    }
    if (first.maj_outform >= 3) {
        std::printf("series / format080303 not yet implemented\n");
        return;
    }
    // The subtraction and the rates read nE records of every slot 0 to 3
    // (numbers after the last whole record are left alone).
    for (const TaksRawFile& f : series) {
        for (unsigned s = 0; s < 4; ++s) {
            if (f.rawdata[s].size() / len != nE) {
                std::printf("inconsistent raw array sizes\n");
                return;
            }
        }
    }

    if (first.incremental) {
        std::printf("reversing incrementation\n");
        for (std::size_t i = nsub - 1; i >= 1; --i) {
            for (unsigned s = 0; s < 4; ++s) {
                std::vector<double>& cur = series[i].rawdata[s];
                const std::vector<double>& prev = series[i - 1].rawdata[s];
                for (std::size_t e = 0; e < nE; ++e)
                    for (std::size_t c = 1; c <= nd + 1; ++c)
                        cur[e * len + c] -= prev[e * len + c];
            }
        }
    }

    std::string nshort;
    mystd::fname_divide(prefix, nullptr, &nshort, nullptr);
    const std::string doc1 = "acquire data from series" + prefix;
    const std::vector<CCoord> z = {CCoord("T0", "K"), CCoord("T1", "K"), CCoord("det", "")};
    COld out[2] = {RateFile(nshort, doc1, kScanFiles[kRefl].kind, true, z),
                   RateFile(nshort + "open", doc1, kScanFiles[kOpen].kind, true, z)};
    for (COld& d : out)
        d.VS.resize(nsub * nd);
    for (std::size_t i = 0; i < nsub; ++i) {
        // The averages of both pairs of slots, increments undone.
        const TaksRawFile& f = series[i];
        TaksRates rates;
        rates.want[kRefl] = rates.want[kOpen] = true;
        rates.MakeFrom(f);
        for (int o = 0; o < 2; ++o) {
            std::vector<CScan>& made = rates.files[o == 0 ? kRefl : kOpen];
            CScan* scans = out[o].VS.data() + i * nd;
            for (std::size_t j = 0; j < nd; ++j) {
                scans[j] = std::move(made[j]);
                scans[j].z = {f.temp0, f.temp1, f.angles[j]};
            }
        }
    }

    NOlm::SelNew();
    if (flag & 1)
        NOlm::OloAdd(std::move(out[1]));
    NOlm::OloAdd(std::move(out[0]));
}

} // namespace

void ReadScan(int flag)
{
    const std::string fnam = wask("Read TALBERN data from xml file");
    // A file of very many detectors may not fit the memory: that must not
    // end the program.
    try {
        // The reader makes the rates of the files asked for while it reads,
        // where it can; otherwise they are made from the slots.
        TaksRates rates;
        for (int k : FilesOf(flag))
            rates.want[k] = true;
        TaksRawFile raw;
        const int rc = raw.ReadRaw(fnam, &rates);
        if (rc == 1) {
            std::fprintf(stderr, "Data file not parsed successfully.\n");
            return;
        }
        if (rc)
            return;
        if (rates.slot_sizes[0] != rates.slot_sizes[1] || rates.slot_sizes[2] != rates.slot_sizes[3]) {
            std::printf("inconsistent raw array sizes\n");
            return;
        }
        if (!rates.made)
            rates.MakeFrom(raw);
        std::string nshort;
        mystd::fname_divide(fnam, nullptr, &nshort, nullptr);
        const std::string doc1 = "acquire data from " + fnam;

        std::vector<COld> files;
        for (int k : FilesOf(flag)) {
            const ScanFile& sf = kScanFiles[k];
            COld& d = files.emplace_back(
                RateFile(nshort + sf.suffix, doc1, sf.kind, sf.energy, {CCoord("det", "")}));
            d.VS = std::move(rates.files[k]);
            for (unsigned j = 0; j < raw.nDet(); ++j)
                d.VS[j].z = {raw.angles[j]};
        }
        NOlm::SelNew();
        for (COld& d : files)
            NOlm::OloAdd(std::move(d));
    } catch (const std::bad_alloc&) {
        std::printf("! not enough memory for the spectra of %s\n", fnam.c_str());
    }
}

void ReadSeries(int flag)
{
    const std::string prefix = wask("Read TALBERN data from series");
    try {
        Series(prefix, flag);
    } catch (const std::bad_alloc&) {
        std::printf("! not enough memory for the series %s\n", prefix.c_str());
    }
}

} // namespace NTAKS
