// r-temp_text.cpp: the text dumps of the older acquisition program
// (acquire-v0 files, chopper histograms, pre-xml files v0 and v01).
#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asi.h"
#include "mystd.h"
#include "numread.h"
#include "olm.h"
#include "r-temp.h"

namespace {

constexpr int kDet = kStreamDetectors;
constexpr std::size_t kValues = 21; // x, 19 counts, the measuring time
constexpr double kTick = 2e-5;      // seconds per tick of the measuring time

using mystd::FilePtr;

// ---------------------------------------------------------------------------
// Lines

enum class Got { line, empty, end };

// The lines of a dump: each without its line end, a last line without one
// included.
class DumpLines {
  public:
    explicit DumpLines(FILE* f) : in_(f, mystd::max_line) {}

    Got next(std::string* s)
    {
        if (ended_)
            return Got::end;
        const int n = in_.Line(s);
        if (n == -2) {
            // Like the end of the dump, with a word why.
            std::printf("!! line longer than %zu characters, reading ends\n", mystd::max_line);
            ended_ = true;
            return Got::end;
        }
        if (n < 0) {
            ended_ = true;
            return s->empty() ? Got::end : Got::line;
        }
        return n == 0 ? Got::empty : Got::line;
    }

  private:
    NNumRead::FileScan in_;
    bool ended_ = false;
};

// The numbers of a line after its marker character.
void split(const std::string& line, std::vector<double>* v)
{
    mystd::str2vec(std::string_view(line).substr(1), v);
}

bool right_size(const std::vector<double>& v, long line, const std::string* text = nullptr)
{
    if (v.size() == kValues)
        return true;
    if (text)
        std::printf("! line %ld [ %s] has size %zu instead of %zu\n", line, text->c_str(), v.size(), kValues);
    else
        std::printf("! line %ld has size %zu instead of %zu\n", line, v.size(), kValues);
    return false;
}

// A dump and, in difference mode, the earlier dump of the same measurement
// whose lines are subtracted from it, line by line.
class Dump {
  public:
    std::string path, earlier_path;

    // Asks the names and opens both files; false after a message.
    bool open(const char* quest, bool diff)
    {
        path = wask(quest);
        if (diff)
            earlier_path = wask("Subtract data up to and including file");
        f_.reset(mystd::fopen_regular(path));
        if (!f_) {
            std::printf("! cannot open file %s\n", path.c_str());
            return false;
        }
        lines_.emplace(f_.get());
        if (diff) {
            e_.reset(mystd::fopen_regular(earlier_path));
            if (!e_) {
                std::printf("! cannot open file %s\n", earlier_path.c_str());
                return false;
            }
            elines_.emplace(e_.get());
        }
        return true;
    }

    DumpLines& lines() { return *lines_; }

    // A new file of count rates from the dump, named by its last path
    // component without extension (and name_suffix); in difference mode its
    // second doc line names the earlier dump.
    COld new_file(bool energy, const std::string& name_suffix = "") const
    {
        COld f;
        mystd::fname_divide(path, nullptr, &f.name, nullptr);
        f.name += name_suffix;
        f.lDoc.push_back((energy ? "acquire data from " : "chopper histogram from ") + path);
        f.xco = energy ? CCoord("E", "ueV") : CCoord("phase", "");
        f.yco = CCoord("cts", "sec-1");
        if (elines_)
            f.lDoc.push_back(".. subtracted data up to " + earlier_path);
        return f;
    }

    // The next data line with, in difference mode, the earlier line
    // subtracted: its x, counts (19) and time. 1; 0 at the end of the dump;
    // -1 after a message: a line of the wrong size, no line left in the
    // earlier file, or "! inconsistent <what>\n" when its x differs.
    int next_line(double* x, double* c, double* t, long line, const char* what)
    {
        if (lines_->next(&text_) != Got::line)
            return 0;
        split(text_, &v_);
        if (!right_size(v_, line))
            return -1;
        *x = v_[0];
        *t = v_[20];
        for (int d = 0; d < kDet; ++d)
            c[d] = v_[d + 1];
        if (!elines_)
            return 1;

        if (elines_->next(&text_) != Got::line) {
            std::printf("! incongruent initial file length\n");
            return -1;
        }
        split(text_, &ev_);
        if (ev_.size() != kValues) {
            std::printf("! initial file: line %ld has size %zu instead of %zu\n", line, ev_.size(), kValues);
            return -1;
        }
        if (v_[0] != ev_[0]) {
            std::printf("! inconsistent %s\n", what);
            return -1;
        }
        *t -= ev_[20];
        for (int d = 0; d < kDet; ++d)
            c[d] -= ev_[d + 1];
        return 1;
    }

  private:
    FilePtr f_, e_;
    std::optional<DumpLines> lines_, elines_;
    std::string text_;
    std::vector<double> v_, ev_; // the values of the line and of the earlier line
};

// ---------------------------------------------------------------------------
// Files

// n empty scans, scan j with the z values zf(j); the z coordinates names.
template <class F> void make_scans(COld* f, const std::vector<const char*>& names, unsigned n, F zf)
{
    for (const char* c : names)
        f->ZCo.push_back(CCoord(c, ""));
    f->VS.resize(n);
    for (unsigned j = 0; j < n; ++j)
        f->VS[j].z = zf(j);
}

void print_time(double total) { std::printf("effective acquisition time %g sec\n", total); }

void set_time(COld* f, double total) { f->RPar.push_back(CParam("eff. acquisition time", "sec", total)); }

// Prints the time, starts a new selection and adds f.
void add_alone(COld* f, double total)
{
    print_time(total);
    set_time(f, total);
    NOlm::SelNew();
    NOlm::OloAdd(std::move(*f));
}

// ---------------------------------------------------------------------------
// Energy lines, whose ways are kept apart or summed in pairs.

// The points of energy lines: scan first + stride d of detector d.
class EnergyPoints {
  public:
    explicit EnergyPoints(COld* f) : f_(f) {}

    // The line of way `way` with energy x, counts c (19) and measuring time
    // lt. Alone: the line is a point of its own. Else way 0 opens the pair's
    // point and way 1 adds to it. With no_negative, a negative time is an
    // error (false after "! negative measuring time\n").
    bool line(bool alone, int way, unsigned first, unsigned stride, double x, const double* c, double lt,
              bool no_negative, double* total)
    {
        const bool adds = !alone && way == 1 && open_;
        if (!adds)
            t_ = 0;
        t_ += lt;
        if (no_negative && t_ < 0) {
            std::printf("! negative measuring time\n");
            return false;
        }
        if (!(t_ >= 1)) { // below one tick, or no number
            // A pair that lost its second line makes no point.
            if (adds)
                drop();
            open_ = false;
            return true;
        }
        for (int d = 0; d < kDet; ++d) {
            CScan& s = f_->VS[first + stride * d];
            if (adds)
                s.y.back() += c[d];
            else
                s.push_back(x, c[d]);
        }
        if (alone || way == 1) {
            *total += t_ * kTick;
            for (int d = 0; d < kDet; ++d) {
                double& y = f_->VS[first + stride * d].y.back();
                y = y / t_ / kTick;
            }
            open_ = false;
        } else {
            first_ = first;
            stride_ = stride;
            open_ = true;
        }
        return true;
    }

    // At the end of the lines: a way-0 point without its way-1 line goes.
    void finish()
    {
        if (open_)
            drop();
        open_ = false;
    }

  private:
    void drop()
    {
        for (int d = 0; d < kDet; ++d) {
            CScan& s = f_->VS[first_ + stride_ * d];
            s.erase(s.size() - 1, s.size());
        }
    }

    COld* f_;
    double t_ = 0;
    bool open_ = false; // a way-0 point waits for its way-1 line
    unsigned first_ = 0, stride_ = 1;
};

// ---------------------------------------------------------------------------
// Chopper lines

// Scan 2 d + s of detector d and state s has the z values (d, s).
std::vector<double> detector_and_state(unsigned j) { return {double(j / 2), double(j % 2)}; }

// The chopper file's z coordinates and scans: 2 d + s with z (d, s).
void chopper_scans(COld* f, const char* second)
{
    make_scans(f, {"det", second}, 2 * kDet, detector_and_state);
}

// A chopper line of state s: points (x + 0.5, rate) where the time t is
// above 0.
void chopper_line(COld* f, int s, double x, const double* c, double t, double* total)
{
    if (!(t > 0))
        return;
    for (int d = 0; d < kDet; ++d)
        f->VS[2 * d + s].push_back(x + 0.5, c[d] / t / kTick);
    *total += t * kTick;
}

// The chopper lines after the energy part of a pre-xml file, up to the end
// or an empty line; false after a line of the wrong size.
bool read_chopper_part(DumpLines* lines, COld* f, long line, double* total)
{
    std::string text;
    std::vector<double> v;
    for (int s = 0; lines->next(&text) == Got::line; s = (s + 1) % 2, ++line) {
        split(text, &v);
        if (!right_size(v, line))
            return false;
        chopper_line(f, s, v[0], &v[1], v[20], total);
    }
    return true;
}

bool starts_cho(const std::string& s) { return s.compare(0, 3, "cho") == 0; }

} // namespace

// ---------------------------------------------------------------------------

void NR_Temp::ReadAcq0(bool diff, bool per_direction)
{
    Dump dump;
    if (!dump.open("Read data from acquire-v0 file", diff))
        return;
    COld f = dump.new_file(true);
    if (per_direction)
        make_scans(&f, {"det", "way"}, 2 * kDet, detector_and_state);
    else
        make_scans(&f, {"det"}, kDet, [](unsigned j) { return std::vector<double>{double(j)}; });

    EnergyPoints pts(&f);
    double total = 0;
    long line = 0;
    for (int w = 0;; w = (w + 1) % 2, ++line) {
        double x, c[kDet], lt;
        const int got = dump.next_line(&x, c, &lt, line, "energy");
        if (got < 0)
            return;
        if (got == 0)
            break;
        const unsigned first = per_direction ? w : 0;
        const unsigned stride = per_direction ? 2 : 1;
        if (!pts.line(per_direction, w, first, stride, x, c, lt, diff, &total))
            return;
    }
    pts.finish();
    add_alone(&f, total);
}

void NR_Temp::ReadCho0(bool diff)
{
    Dump dump;
    if (!dump.open("Read chopper histogram file", diff))
        return;
    COld f = dump.new_file(false);
    chopper_scans(&f, "E-range");

    double total = 0;
    long line = 0;
    for (int r = 0;; r = (r + 1) % 2, ++line) {
        double x, c[kDet], t;
        const int got = dump.next_line(&x, c, &t, line, "phase");
        if (got < 0)
            return;
        if (got == 0)
            break;
        if (diff && t < 0) {
            std::printf("! negative measuring time\n");
            return;
        }
        chopper_line(&f, r, x, c, t, &total);
    }
    add_alone(&f, total);
}

void NR_Temp::ReadPreX0(bool per_direction)
{
    Dump dump;
    if (!dump.open("Read data from pre-xml file", false))
        return;
    COld f = dump.new_file(true);
    if (per_direction)
        make_scans(&f, {"cho_state", "way", "det"}, 4 * kDet, [](unsigned j) {
            return std::vector<double>{double(j / (2 * kDet)), double(j / kDet % 2), double(j % kDet)};
        });
    else
        make_scans(&f, {"cho_state", "det"}, 2 * kDet, [](unsigned j) {
            return std::vector<double>{double(j / kDet), double(j % kDet)};
        });

    DumpLines& lines = dump.lines();
    EnergyPoints pts(&f);
    double total = 0;
    std::string text;
    std::vector<double> v;
    long line = 0;
    for (int q = 0; lines.next(&text) == Got::line && !starts_cho(text); q = (q + 1) % 4, ++line) {
        split(text, &v);
        if (!right_size(v, line, &text))
            return;
        const unsigned first = per_direction ? q * kDet : q / 2 * kDet;
        pts.line(per_direction, q % 2, first, 1, v[0], &v[1], v[20], false, &total);
    }
    pts.finish();
    add_alone(&f, total);

    COld cho = dump.new_file(false);
    chopper_scans(&cho, "dop_state");
    if (!read_chopper_part(&lines, &cho, line, &total))
        return;
    add_alone(&cho, total);
}

void NR_Temp::ReadPreX01(bool per_direction)
{
    Dump dump;
    if (!dump.open("Read data from pre-xml file", false))
        return;

    // All energy lines first: whole groups of four lines of 21 numbers.
    DumpLines& lines = dump.lines();
    std::vector<std::array<double, kValues>> el;
    std::string text;
    std::vector<double> v;
    bool rectangular = true;
    while (lines.next(&text) == Got::line && !starts_cho(text)) {
        split(text, &v);
        if (v.size() != kValues) {
            rectangular = false;
            break;
        }
        el.emplace_back();
        std::copy(v.begin(), v.end(), el.back().begin());
    }
    if (!rectangular || el.size() % 4 != 0) {
        std::printf("energy histogram not rectangular\n");
        return;
    }

    static const char* const kSuffix[6] = {"way0", "way1", "", "open_way0", "open_way1", "open"};
    static const char* const kDoc[6] = {"way0",       "way1",       "average over both ways",
                                        "open, way0", "open, way1", "open, average over both ways"};
    std::array<COld, 6> files;
    for (int k = 0; k < 6; ++k) {
        files[k] = dump.new_file(true, kSuffix[k]);
        files[k].lDoc.push_back(kDoc[k]);
        make_scans(&files[k], {"det"}, kDet, [](unsigned j) { return std::vector<double>{double(j)}; });
    }

    double total = 0;
    for (std::size_t g = 0; g < el.size(); g += 4) {
        const double x = el[g][0];
        for (int s = 0; s < 2; ++s) {
            const auto& l0 = el[g + 2 * s];
            const auto& l1 = el[g + 2 * s + 1];
            for (int w = 0; w < 2; ++w) {
                const auto& l = w ? l1 : l0;
                const double t = l[20];
                if (t >= 1)
                    for (int d = 0; d < kDet; ++d)
                        files[3 * s + w].VS[d].push_back(x, l[d + 1] / t / kTick);
            }
            const double t = l0[20] + l1[20];
            total += t * kTick;
            if (t >= 1)
                for (int d = 0; d < kDet; ++d)
                    files[3 * s + 2].VS[d].push_back(x, (l0[d + 1] + l1[d + 1]) / t / kTick);
        }
    }

    print_time(total);
    NOlm::SelNew();
    const std::vector<int> order =
        per_direction ? std::vector<int>{0, 1, 3, 4, 2, 5} : std::vector<int>{2, 5};
    for (int k : order) {
        set_time(&files[k], total);
        NOlm::OloAdd(std::move(files[k]));
    }

    COld cho = dump.new_file(false, "chop");
    chopper_scans(&cho, "dop_state");
    if (!read_chopper_part(&lines, &cho, 0, &total))
        return;
    add_alone(&cho, total);
}
