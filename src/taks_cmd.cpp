// taks_cmd.cpp: the raw scan and series commands (rx, rx2, rx4, rx8, rxd,
// rs, rs2).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "mystd.h"
#include "olm.h"
#include "parallel.h"
#include "scan.h"
#include "taks.h"

namespace NTAKS {

namespace {

// The data files of one raw file, by index: the four single spectra, the
// two chopper histograms, the two averages over both halfspaces.
struct ScanFile {
    const char* suffix;  // appended to the short name
    const char* kind;    // the second doc line
    bool energy;         // x is the energy (else the chopper phase)
};
constexpr ScanFile kScanFiles[8] = {
    {"left", "refl, left halfspace", true},
    {"right", "refl, right halfspace", true},
    {"open_left", "open, left halfspace", true},
    {"open_right", "open, right halfspace", true},
    {"chop_elast", "elastic region", false},
    {"chop_inela", "inelastic region", false},
    {"", "refl, average over both halfspaces", true},
    {"open", "open, average over both halfspaces", true},
};
constexpr int kRefl = 6, kOpen = 7;

// The files a flag of ReadScan adds, in the order they are added.
std::vector<int> FilesOf(int flag)
{
    std::vector<int> v;
    if (flag & 2)
        v.insert(v.end(), {4, 5});
    if ((flag & 2) && (flag & 4))
        v.insert(v.end(), {2, 3});
    if (flag & 4)
        v.insert(v.end(), {0, 1});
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

// Two lanes of doubles: the rates of two detectors at once, each lane
// computed as the same operations on one double would compute it.
using Lanes = double __attribute__((vector_size(16)));
Lanes Load2(const double* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The numbers at column c of record ra, or of ra and rb added, two at once.
Lanes Sum2(const double* ra, const double* rb, std::size_t c) { return rb ? Load2(ra + c) + Load2(rb + c) : Load2(ra + c); }

// The rates of detectors j0 .. j0+m-1 in the record ra (or ra and rb added):
// put(i, y, t) for detector j0 + i, with its rate y = count / t /
// daq_time_step and its counting time t (with one time for all, shared).
// Two detectors at a time, the last one alone.
template <class Put>
void RecordRates(const double* ra, const double* rb, std::size_t c0, std::size_t t0, bool perdet, double shared,
                 std::size_t m, double dts, Put put)
{
    const Lanes dts2 = {dts, dts};
    std::size_t i = 0;
    for (; i + 2 <= m; i += 2) {
        const Lanes c = Sum2(ra, rb, c0 + i);
        const Lanes t = perdet ? Sum2(ra, rb, t0 + i) : Lanes{shared, shared};
        const Lanes y = c / t / dts2;
        put(i, y[0], t[0]);
        put(i + 1, y[1], t[1]);
    }
    if (i < m) {
        const double c = rb ? ra[c0 + i] + rb[c0 + i] : ra[c0 + i];
        const double t = perdet ? (rb ? ra[t0 + i] + rb[t0 + i] : ra[t0 + i]) : shared;
        put(i, c / t / dts, t);
    }
}

// Fills the empty scans[j], for the detectors j of j0 .. j1-1, with the
// rates of the whole records of slot a, or of the slots a and b record by
// record (counts and times added before dividing), where the counting time
// is at least one tick. b has at least as many whole records as a.
//
// The records are taken in blocks: the points of a block go into buffers,
// one run per detector, that are then appended to the scans at once. With
// one time for all detectors every scan gets the same x values, so their
// grid is built once.
void AppendRatesOf(const TaksRawFile& f, const std::vector<double>& a, const std::vector<double>* b, CScan* scans,
                   std::size_t j0, std::size_t j1)
{
    const std::size_t nd = f.nDet(), len = f.RecordLength(), m = j1 - j0;
    const std::size_t nrec = a.size() / len;
    if (m == 0 || nrec == 0)
        return;
    const double dts = f.daq_time_step;
    const bool perdet = f.TimePerDetector();
    const double* A = a.data();
    const double* B = b ? b->data() : nullptr;

    // Records per block: the buffers stay small whatever the number of
    // detectors. Run i of a buffer holds detector j0 + i.
    const std::size_t kb = std::min<std::size_t>(nrec, std::max<std::size_t>(1, 16384 / m));
    std::vector<double> ys(m * kb), xs(perdet ? m * kb : kb);
    std::vector<std::size_t> got(perdet ? m : 1);
    CGrid shared;  // the grid of every scan, with one time for all

    const std::size_t tcol = nd + 1;  // the column of the first (or only) time
    const std::size_t c0 = 1 + j0, t0 = tcol + j0;  // the columns of the first count and time
    for (std::size_t r0 = 0; r0 < nrec; r0 += kb) {
        const std::size_t r1 = std::min(nrec, r0 + kb);
        std::fill(got.begin(), got.end(), 0);
        for (std::size_t r = r0; r < r1; ++r) {
            const double* ra = A + r * len;
            const double* rb = B ? B + r * len : nullptr;
            const double x = ra[0];
            if (!perdet) {
                const double t = rb ? ra[tcol] + rb[tcol] : ra[tcol];
                if (!(t >= 1))
                    continue;
                const std::size_t k = got[0]++;
                xs[k] = x;
                RecordRates(ra, rb, c0, t0, false, t, m, dts,
                            [&](std::size_t i, double y, double) { ys[i * kb + k] = y; });
                continue;
            }
            RecordRates(ra, rb, c0, t0, true, 0, m, dts, [&](std::size_t i, double y, double t) {
                if (t >= 1) {
                    const std::size_t k = got[i]++;
                    xs[i * kb + k] = x;
                    ys[i * kb + k] = y;
                }
            });
        }
        if (!perdet)
            shared.append(xs.data(), got[0]);
        for (std::size_t i = 0; i < m; ++i) {
            const double* yi = ys.data() + i * kb;
            CScan& s = scans[j0 + i];
            if (perdet)
                s.append(xs.data() + i * kb, yi, got[i]);
            else
                s.y.insert(s.y.end(), yi, yi + got[0]);
        }
    }
    if (!perdet)
        for (std::size_t j = j0; j < j1; ++j)
            scans[j].x = shared;
}

// The same for every detector: a large file in pieces of detectors at the
// same time.
void AppendRates(const TaksRawFile& f, const std::vector<double>& a, const std::vector<double>* b, CScan* scans)
{
    const std::size_t nd = f.nDet();
    if (nd == 0)
        return;
    const std::size_t nrec = a.size() / f.RecordLength(), points = nrec * nd;
    // Room made here, where the memory of files dropped before is at hand
    // (a thread allocates from an arena of its own).
    for (std::size_t j = 0; j < nd; ++j)
        scans[j].y.reserve(scans[j].y.size() + nrec);
    const std::size_t n = std::clamp<std::size_t>(points >> 14, 1, std::min<std::size_t>(nd, NParallel::Threads()));
    NParallel::ForEach(n, [&](std::size_t k) { AppendRatesOf(f, a, b, scans, nd * k / n, nd * (k + 1) / n); });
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
    for (int o = 0; o < 2; ++o) {
        out[o].VS.resize(nsub * nd);
        for (std::size_t i = 0; i < nsub; ++i) {
            const TaksRawFile& f = series[i];
            CScan* scans = out[o].VS.data() + i * nd;
            for (std::size_t j = 0; j < nd; ++j)
                scans[j].z = {f.temp0, f.temp1, f.angles[j]};
            AppendRates(f, f.rawdata[2 * o], &f.rawdata[2 * o + 1], scans);
        }
    }

    NOlm::SelNew();
    if (flag & 1)
        NOlm::OloAdd(std::move(out[1]));
    NOlm::OloAdd(std::move(out[0]));
}

}  // namespace

void ReadScan(int flag)
{
    const std::string fnam = wask("Read TALBERN data from xml file");
    // A file of very many detectors may not fit the memory: that must not
    // end the program.
    try {
        TaksRawFile raw;
        const int rc = raw.ReadRaw(fnam);
        if (rc == 1) {
            std::fprintf(stderr, "Data file not parsed successfully.\n");
            return;
        }
        if (rc)
            return;
        if (raw.rawdata[0].size() != raw.rawdata[1].size() || raw.rawdata[2].size() != raw.rawdata[3].size()) {
            std::printf("inconsistent raw array sizes\n");
            return;
        }
        std::string nshort;
        mystd::fname_divide(fnam, nullptr, &nshort, nullptr);
        const std::string doc1 = "acquire data from " + fnam;

        std::vector<COld> files;
        for (int k : FilesOf(flag)) {
            const ScanFile& sf = kScanFiles[k];
            COld& d = files.emplace_back(RateFile(nshort + sf.suffix, doc1, sf.kind, sf.energy, {CCoord("det", "")}));
            d.VS.resize(raw.nDet());
            for (unsigned j = 0; j < raw.nDet(); ++j)
                d.VS[j].z = {raw.angles[j]};
            if (k < 6)
                AppendRates(raw, raw.rawdata[k], nullptr, d.VS.data());
            else
                AppendRates(raw, raw.rawdata[k == kRefl ? 0 : 2], &raw.rawdata[k == kRefl ? 1 : 3], d.VS.data());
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


}  // namespace NTAKS
