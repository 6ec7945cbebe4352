// manip_fil.cpp: joining whole data files (mfj scan-wise, mfjp pointwise)
// and histograms of y values (mhm).
#include "manip.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "grid.h"
#include "olm.h"
#include "range.h"
#include "scan.h"

namespace {

// The selected data files, and the position of each in the selection
// (curve files counted). Makes the iterator, then starts a new selection.
struct Inputs {
    std::vector<const COld*> f;
    std::vector<unsigned> pos;
};

Inputs inputs_then_new_selection()
{
    Inputs in;
    NOlm::IterateD it;
    NOlm::SelNew();
    while (COld* f = it()) {
        in.f.push_back(f);
        in.pos.push_back(it.index());
    }
    return in;
}

// Whether the files agree in what mfj needs; the first disagreement is
// printed. *rdiff: per r parameter, whether its value differs between the
// files (exactly; a NaN always differs).
bool joinable(const std::vector<const COld*>& f, std::vector<char>* rdiff)
{
    auto refuse = [](const char* msg) {
        std::printf("%s\n", msg);
        return false;
    };
    const COld& a = *f[0];
    for (const COld* b : f)
        if (b->xco != a.xco)
            return refuse("! different x coordinates");
    for (const COld* b : f)
        if (b->yco != a.yco)
            return refuse("! different y coordinates");
    for (const COld* b : f) {
        if (b->nZ() != a.nZ())
            return refuse("! different numer of z coordinates");
        for (unsigned iz = 0; iz < a.nZ(); ++iz)
            if (b->ZCo[iz] != a.ZCo[iz]) {
                std::printf("! different z%u coordinate\n", iz);
                return false;
            }
    }
    rdiff->assign(a.RPar.size(), 0);
    for (const COld* b : f) {
        if (b->RPar.size() != a.RPar.size())
            return refuse("! different numer of r parameters");
        for (size_t ir = 0; ir < a.RPar.size(); ++ir) {
            if (b->RPar[ir].Co != a.RPar[ir].Co)
                return refuse("! different r parameter");
            if (!(b->RPar[ir].val == a.RPar[ir].val))
                (*rdiff)[ir] = 1;
        }
    }
    return true;
}

// The proposed name of a join: what the names have in common, position by
// position, up to the shortest; blanks removed. Empty when nothing is.
std::string common_name(const std::vector<const COld*>& f)
{
    std::string name = f[0]->name;
    for (size_t k = 1; k < f.size(); ++k) {
        const std::string& other = f[k]->name;
        if (name.size() > other.size())
            name.resize(other.size());
        for (size_t i = 0; i < name.size(); ++i)
            if (name[i] != other[i])
                name[i] = ' ';
    }
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
}

// The grid point nearest to a value, as CGrid::pos_force gives it, for the
// many values of a histogram: an explicit grid whose values ascend is
// searched by halving among the midpoints between neighbours (the same
// midpoints pos compares with); other grids ask pos_force.
class Nearest {
  public:
    explicit Nearest(const CGrid& g) : g_(g)
    {
        if (g.kind != CGrid::_VEC || g.v.size() < 2)
            return;
        for (size_t i = 1; i < g.v.size(); ++i)
            if (!(g.v[i] >= g.v[i - 1]))
                return; // not ascending (or not a number): pos decides
        mid_.resize(g.v.size() - 1);
        for (size_t i = 0; i + 1 < g.v.size(); ++i)
            mid_[i] = (g.v[i] + g.v[i + 1]) / 2;
    }

    unsigned operator()(double x) const
    {
        if (mid_.empty())
            return g_.pos_force(x);
        return static_cast<unsigned>(std::upper_bound(mid_.begin(), mid_.end(), x) - mid_.begin());
    }

  private:
    const CGrid& g_;
    std::vector<double> mid_;
};

// What mhm starts each output from: the common part and the z values of
// every scan; grids and y values are replaced.
COld without_points(const COld& in)
{
    COld out = NOlm::WithoutScans(in);
    out.VS.resize(in.nScan());
    for (unsigned j = 0; j < in.nScan(); ++j)
        out.VS[j].z = in.VS[j].z;
    return out;
}

// The weight file of mhm for the input in: null for unit weights; false
// after the message when k1 names no usable file.
bool weight_file(int k1, const COld& in, const COld** w)
{
    *w = nullptr;
    if (k1 < 0)
        return true;
    if (static_cast<size_t>(k1) >= NOlm::MOM.size()) {
        std::printf("invalid weight file number %i\n", k1);
        return false;
    }
    *w = NOlm::MOM[k1].D();
    if (!*w) {
        std::printf("! weight file is not a data file\n");
        return false;
    }
    if ((*w)->nScan() != in.nScan()) {
        std::printf("! weight file differs in number of scans\n");
        return false;
    }
    return true;
}

} // namespace

namespace NManip {

FilAnswers fil_answers;

void FilMerge()
{
    const Inputs in = inputs_then_new_selection();
    if (in.f.empty()) {
        std::printf("! no input files given\n");
        return;
    }
    std::vector<char> rdiff;
    if (!joinable(in.f, &rdiff))
        return;

    const COld& first = *in.f[0];
    COld out;
    out.xco = first.xco;
    out.yco = first.yco;
    out.ZCo = first.ZCo;
    out.ZCo.emplace_back("no-in-merge", "");
    for (size_t ir = 0; ir < rdiff.size(); ++ir)
        if (rdiff[ir])
            out.ZCo.push_back(first.RPar[ir].Co);

    std::string fnam = common_name(in.f);
    if (fnam.empty()) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "merge%03u", fil_answers.callNo++);
        fnam = buf;
    }
    out.name = wask("Joined file name", fnam);
    if (out.name.empty())
        return;

    out.lDoc.push_back(out.name + " is merger of:");
    size_t nscan = 0;
    for (const COld* f : in.f) {
        out.lDoc.push_back("> " + f->name);
        for (const std::string& d : f->lDoc)
            out.lDoc.push_back("> > " + d);
        nscan += f->VS.size();
    }
    out.VS.reserve(nscan);
    for (size_t k = 0; k < in.f.size(); ++k) {
        const COld& f = *in.f[k];
        for (const CScan& s : f.VS) {
            out.VS.push_back(s);
            std::vector<double>& z = out.VS.back().z;
            z.push_back(in.pos[k]);
            for (size_t ir = 0; ir < rdiff.size(); ++ir)
                if (rdiff[ir])
                    z.push_back(f.RPar[ir].val);
        }
    }
    NOlm::OloAdd(std::move(out));
}

void FilMergePointwise()
{
    const Inputs in = inputs_then_new_selection();
    if (in.f.empty()) {
        std::printf("! no input files given\n");
        return;
    }
    auto refuse = [](const char* msg) { std::printf("%s\n", msg); };
    COld out = *in.f[0];
    for (size_t k = 1; k < in.f.size(); ++k) {
        const COld& f = *in.f[k];
        if (f.nScan() != out.nScan())
            return refuse("!! different # scans");
        if (f.xco != out.xco || f.yco != out.yco)
            return refuse("! different x/y coordinates");
        for (unsigned j = 0; j < f.nScan(); ++j) {
            const CScan& s = f.VS[j];
            CScan& t = out.VS[j];
            if (s.z.size() != t.z.size())
                return refuse("!! different # z entries");
            for (size_t iz = 0; iz < s.z.size(); ++iz)
                if (!(s.z[iz] == t.z[iz]))
                    return refuse("!! different # z values");
            const unsigned np = s.size();
            for (unsigned i = 0; i < np; ++i)
                t.push_back(s.x[i], s.y[i]);
        }
        out.lDoc.push_back("appended pointwise " + f.name);
    }
    NOlm::OloAdd(std::move(out));
}

void HistoMake()
{
    FilAnswers& A = fil_answers;
    CRange R(2);
    {
        NOlm::IterateD it;
        while (COld* f = it())
            for (const CScan& s : f->VS)
                R *= s.get_yrange(false);
    }
    std::printf("Input y data range from %g to %g\n", R.inf, R.sup);

    A.G.Ask("data (input y, output x)", 0);
    std::printf("DEBUG 1 grid [%s]\n", A.G.c_str());
    const CGrid& G = A.G;
    const unsigned nout = G.size();
    if (nout == 0) {
        std::printf("! histogram grid has no points\n");
        return;
    }
    // Refused before anything is asked more: a grid that makes a file too big.
    {
        NOlm::IterateD check;
        while (COld* f = check()) {
            if (static_cast<long long>(f->nScan()) * nout > max_points) {
                std::printf(
                    "! %u scans of %u histogram points are too many: a file holds at most %lld points\n",
                    f->nScan(), nout, max_points);
                return;
            }
        }
    }
    A.modeN = iask("Normalize to unity (+1), to dx (+2) to center (+4)", A.modeN);
    const int mode = A.modeN;
    if (mode & 4) {
        std::printf("mode desactivated\n");
        return;
    }
    const double dx = (G[nout - 1] - G[0]) / nout;
    if ((mode & 2) && dx == 0) {
        std::printf("! histogram bin width is zero\n");
        return;
    }
    A.k1 = iask("Weight from file (-1: unit weight)", A.k1);
    const int k1 = A.k1;

    const Nearest nearest(G);
    unsigned long nan_values = 0;
    NOlm::OperateD(
        [&](unsigned, COld* in, COld* out) {
            out->xco = in->yco;
            out->yco = CCoord("h(" + in->yco.name + ")", in->yco.unit + "-1");
            const COld* w;
            if (!weight_file(k1, *in, &w))
                return NOlm::OpRes::Failed;
            for (unsigned j = 0; j < in->nScan(); ++j) {
                const CScan& s = in->VS[j];
                const unsigned np = s.size();
                if (w && w->VS[j].size() != np) {
                    std::printf("! weight scan differs in length\n");
                    return NOlm::OpRes::Spoiled;
                }
                CScan& h = out->VS[j];
                h.x = G;
                h.y.assign(nout, 0.0);
                double sum = 0;
                for (unsigned i = 0; i < np; ++i) {
                    const double y = s.y[i];
                    if (std::isnan(y)) {
                        ++nan_values; // no grid point is nearest
                        continue;
                    }
                    const double wgt = w ? w->VS[j].y[i] : 1.0;
                    h.y[nearest(y)] += wgt;
                    sum += wgt;
                }
                if (sum <= 0) {
                    std::printf("sum of weights <= 0\n");
                    return NOlm::OpRes::Spoiled;
                }
                for (double& v : h.y) {
                    if (mode & 1)
                        v /= sum;
                    if (mode & 2)
                        v /= dx;
                }
            }
            return NOlm::OpRes::Done;
        },
        NOlm::kCopies, without_points);
    if (nan_values)
        std::printf("! %lu values that are not numbers counted nowhere\n", nan_values);
}

} // namespace NManip
