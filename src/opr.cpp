// opr.cpp: expression-driven edits and listings (ox, oy, oz<n>, oz+, md, mr,
// dp, dy).
//
// Expressions are evaluated a whole scan at a time (CTree::tree_vals), which
// gives the numbers and the messages of a loop over the points that stops
// at the first failure. ox, oy, oz<n> and oz+ change the selected files
// through the registry's copy-or-in-place loop (NOlm::OperateD).
#include "opr.h"

#include <cstdio>
#include <string>
#include <vector>

#include "asi.h"
#include "coord.h"
#include "expr.h"
#include "grid.h"
#include "olm.h"
#include "parallel.h"
#include "scan.h"

namespace {

// The value test of the selections and listings: a NaN counts as nonzero.
inline bool nonzero(double v) { return v != 0; }

// One row of a listing: the scans and the values where the condition holds
// at point i.
class ShowRow {
  public:
    explicit ShowRow(bool xy) : xy_(xy) {}

    void add(unsigned j, const CScan& s, unsigned i)
    {
        scans_ += std::to_string(j);
        scans_ += ' ';
        char buf[64];
        if (xy_)
            std::snprintf(buf, sizeof buf, "%- 12.5g %- 12.5g", s.x[i], s.y[i]);
        else
            std::snprintf(buf, sizeof buf, "%- 12.5g", s.y[i]);
        vals_ += buf;
        vals_ += ' ';
    }

    // Prints the row when any scan matched, and starts the next one.
    void flush(unsigned i)
    {
        if (!scans_.empty()) {
            scans_.pop_back();
            vals_.pop_back();
            std::printf("%5i [%s] %s\n", static_cast<int>(i), scans_.c_str(), vals_.c_str());
        }
        scans_.clear();
        vals_.clear();
    }

  private:
    bool xy_;
    std::string scans_, vals_;
};

// The listing of one data file as a walk of the condition over the points
// (i, j), point numbers outside, scans inside. Returns false when an
// evaluation failed (after its messages).
bool walk_file(const CTree& T, COld* f, unsigned k, bool xy, const std::vector<unsigned>& np, unsigned ni)
{
    ShowRow row(xy);
    for (unsigned i = 0; i < ni; ++i) {
        for (unsigned j = 0; j < np.size(); ++j) {
            if (np[j] <= i)
                continue;
            double v;
            if (T.tree_val(&v, f, k, j, i))
                return false;
            if (nonzero(v))
                row.add(j, f->VS[j], i);
        }
        row.flush(i);
    }
    return true;
}

// The same listing from whole-scan evaluations, which are made quietly
// first: the walk fails at the failing point with the lowest point number,
// the lowest scan number among equals, so the rows before it are printed,
// then that point is evaluated once more for its messages. A condition that
// draws random numbers is walked point by point, so that the numbers are
// drawn in the order of the listing.
bool show_file(const CTree& T, COld* f, unsigned k, bool xy)
{
    const unsigned nj = f->nScan();
    std::vector<unsigned> np(nj);
    unsigned ni = 0;
    for (unsigned j = 0; j < nj; ++j) {
        np[j] = f->VS[j].size();
        if (np[j] > ni)
            ni = np[j];
    }

    if (T.draws_random())
        return walk_file(T, f, k, xy, np, ni);

    std::vector<std::vector<double>> vals(nj);
    unsigned ifail = ni, jfail = nj;
    // No scan needs evaluating beyond the earliest failure known.
    for (unsigned j = 0; j < nj; ++j) {
        const unsigned n = np[j] < ifail ? np[j] : ifail;
        if (T.tree_vals(&vals[j], f, k, j, n, true)) {
            ifail = static_cast<unsigned>(vals[j].size());
            jfail = j;
        }
    }

    ShowRow row(xy);
    for (unsigned i = 0; i < ifail; ++i) {
        for (unsigned j = 0; j < nj; ++j)
            if (i < np[j] && nonzero(vals[j][i]))
                row.add(j, f->VS[j], i);
        row.flush(i);
    }
    if (jfail == nj)
        return true;
    double v;
    T.tree_val(&v, f, k, jfail, ifail);
    return false;
}

// A copy of grid g; the values of a long explicit grid are copied in
// pieces at the same time.
CGrid copy_grid(const CGrid& g)
{
    CGrid c;
    c.kind = g.kind;
    c.gi = g.gi;
    c.gf = g.gf;
    c.ng = g.ng;
    NParallel::Copy(g.v.data(), g.v.size(), &c.v);
    return c;
}

// A copy of in whose x values (var _X) or y values (var _Y) are left out,
// since they are about to be replaced; any other var copies everything.
// Long scans are copied in pieces at the same time.
COld copy_but(const COld& in, CRef::TVar var)
{
    COld out = NOlm::WithoutScans(in);
    out.VS.resize(in.nScan());
    for (unsigned j = 0; j < in.nScan(); ++j) {
        const CScan& s = in.VS[j];
        out.VS[j].z = s.z;
        if (var != CRef::_X)
            out.VS[j].x = copy_grid(s.x);
        if (var != CRef::_Y)
            NParallel::Copy(s.y.data(), s.y.size(), &out.VS[j].y);
    }
    return out;
}

// Asks the function of ox, oy, oz<n> and oz+ and parses it into *T; false
// (after any message) when there is nothing to do.
bool ask_function(std::string* expr, CTree* T)
{
    *expr = sask("Function ?");
    return !expr->empty() && parse_expression(*expr, T);
}

} // namespace

namespace NOperate {

OprAnswers opr_answers;

void Pointwise(const std::string& llabel)
{
    const CRef lhs(llabel, nullptr, nullptr, nullptr);
    if (lhs.var != CRef::_X && lhs.var != CRef::_Y && lhs.var != CRef::_Z) {
        std::printf("! invalid left-hand side %s\n", llabel.c_str());
        return;
    }
    std::string expr;
    CTree T;
    if (!ask_function(&expr, &T))
        return;

    std::vector<double> vals;
    auto op = [&](unsigned k, COld* fin, COld* fout) {
        fout->lDoc.push_back(lhs.ref_info() + " := " + expr);
        CCoord co;
        const bool named = T.coord(&co, fin, k) == 0;
        if (lhs.var == CRef::_Z && lhs.num >= fin->nZ()) {
            std::printf("no such z coordinate to operate onto\n");
            return NOlm::OpRes::Spoiled;
        }
        if (named) {
            if (lhs.var == CRef::_X)
                fout->xco = co;
            else if (lhs.var == CRef::_Y)
                fout->yco = co;
            else
                fout->ZCo[lhs.num] = co;
        }

        for (unsigned j = 0; j < fin->nScan(); ++j) {
            if (lhs.var == CRef::_Z) {
                double v;
                if (T.tree_val(&v, fin, k, j, NoIndex))
                    return NOlm::OpRes::Spoiled;
                std::vector<double>& z = fout->VS[j].z;
                if (z.size() <= lhs.num)
                    z.resize(fout->nZ(), 0.0);
                z[lhs.num] = v;
                continue;
            }
            // All points of the scan first, then the scan is replaced whole.
            if (T.tree_vals(&vals, fin, k, j, fin->VS[j].size()))
                return NOlm::OpRes::Spoiled;
            CScan& s = fout->VS[j];
            if (lhs.var == CRef::_X) {
                s.x.clear();
                s.x.kind = CGrid::_VEC;
                s.x.v.swap(vals);
            } else {
                s.y.swap(vals);
            }
        }
        return NOlm::OpRes::Done;
    };
    NOlm::OperateD(op, {}, [&lhs](const COld& in) { return copy_but(in, lhs.var); });
}

void NewZ()
{
    std::string expr;
    CTree T;
    if (!ask_function(&expr, &T))
        return;

    NOlm::OperateD([&](unsigned k, COld* fin, COld* fout) {
        CCoord co;
        T.coord(&co, fin, k);
        // Every value before the file changes, so that a failure leaves
        // each scan with one z value per z coordinate.
        std::vector<double> z(fin->nScan());
        for (unsigned j = 0; j < fin->nScan(); ++j)
            if (T.tree_val(&z[j], fin, k, j, NoIndex))
                return NOlm::OpRes::Failed;

        fout->lDoc.push_back("new z := " + expr);
        const unsigned nz = fout->nZ();
        fout->ZCo.push_back(co);
        for (unsigned j = 0; j < fout->nScan(); ++j) {
            std::vector<double>& zj = fout->VS[j].z;
            zj.resize(nz, 0.0);
            zj.push_back(z[j]);
        }
        return NOlm::OpRes::Done;
    });
}

void Select(bool askdelete)
{
    std::string& expr = opr_answers.select;
    expr = sask(askdelete ? "Delete" : "Retain", expr);
    if (expr.empty())
        return;
    CTree T;
    if (!parse_expression(expr, &T))
        return;

    // With the overwrite flag the results are still new files, appended to
    // the selection as it is.
    const std::string doc = (askdelete ? "delete " : "retain ") + expr;
    std::vector<double> vals;
    NOlm::OperateEle(
        [&](unsigned k, CEle* in, CEle* out) {
            std::printf(".. operate on file %d\n", static_cast<int>(k));
            bool left = false; // whether any point or parameter set is left
            if (COld* fin = in->D()) {
                COld* o = out->D();
                o->lDoc.push_back(doc);
                for (unsigned j = 0; j < fin->nScan(); ++j) {
                    const CScan& s = fin->VS[j];
                    if (T.tree_vals(&vals, fin, k, j, s.size()))
                        return NOlm::OpRes::Failed;
                    CScan kept;
                    kept.z = s.z;
                    for (unsigned i = 0; i < vals.size(); ++i)
                        if (nonzero(vals[i]) != askdelete)
                            kept.push_back(s.x[i], s.y[i]);
                    if (!kept.y.empty())
                        o->VS.push_back(std::move(kept));
                }
                left = !o->VS.empty();
            } else if (COlc* fin = in->C()) {
                COlc* o = out->C();
                o->lDoc.push_back(doc);
                for (unsigned j = 0; j < fin->nScan(); ++j) {
                    double v;
                    if (T.tree_val(&v, fin, k, j, NoIndex))
                        return NOlm::OpRes::Failed;
                    if (nonzero(v) != askdelete)
                        o->VC.push_back(fin->VC[j]);
                }
                left = !o->VC.empty();
            }
            if (!left) {
                std::printf("no data point left\n");
                return NOlm::OpRes::Skipped;
            }
            return NOlm::OpRes::Done;
        },
        NOlm::kAppended, NOlm::WithoutSets);
}

void Show(const std::string& subcmd)
{
    std::string& expr = opr_answers.show;
    expr = sask("Show if", expr);
    if (expr.empty())
        expr.push_back('1');
    CTree T;
    if (!parse_expression(expr, &T))
        return;

    const bool xy = subcmd == "xy";
    NOlm::IterateD it;
    const bool several = it.size() > 1;
    while (COld* f = it()) {
        const unsigned k = it.SelNo();
        if (several)
            std::printf(".. file %d:\n", static_cast<int>(k));
        if (!show_file(T, f, k, xy))
            return;
    }
}

} // namespace NOperate
