// Whole-scan evaluation of an expression tree against the same formula as a
// compiled loop, over 10^7 points. The last line is the ratio of the two
// times, measured in this run: "ratio <tree time / loop time>". The line
// before it is the ratio of the command oy with that expression (a new file
// with the new y values) to the same loop: "oy ratio <oy time / loop time>".
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "expr.h"
#include "func.h"
#include "grid.h"
#include "olm.h"
#include "opr.h"
#include "readln.h"
#include "scan.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

} // namespace

int main()
{
    constexpr unsigned n = 10000000;
    constexpr int rounds = 3;
    NOlm::KeepFreedMemory();  // as the program does at start-up
    NFunctions::Register();

    std::vector<double> x(n), y(n);
    for (unsigned i = 0; i < n; ++i) {
        x[i] = 0.001 * i - 20;
        y[i] = std::cos(0.0007 * i) * 50;
    }
    COld d;
    d.VS.push_back(CScan(CGrid(x), y, {}));

    const char* expr = "y*2+sin(x)/(x+1)";
    CTree T;
    if (user_xaxparse(expr, &T)) return 1;

    std::vector<double> tree_out, loop_out(n);
    double t_tree = 1e300, t_loop = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        if (T.tree_vals(&tree_out, &d, 0, 0, n)) return 1;
        t_tree = std::min(t_tree, seconds_since(t0));

        t0 = Clock::now();
        const double* xs = x.data();
        const double* ys = y.data();
        double* out = loop_out.data();
        for (unsigned i = 0; i < n; ++i) {
            double den = xs[i] + 1;
            out[i] = ys[i] * 2 + (den == 0 ? 0 : std::sin(xs[i]) / den);
        }
        t_loop = std::min(t_loop, seconds_since(t0));
    }

    unsigned differ = 0;
    for (unsigned i = 0; i < n; ++i)
        if (tree_out[i] != loop_out[i]) ++differ;
    printf("points %u, values that differ %u\n", n, differ);

    // oy through its handler, the expression given as pending input, on the
    // data file as online file 0; the copy it adds is dropped each round.
    NOlm::MOM.emplace_back(std::make_unique<COld>(d));
    double t_oy = 1e300;
    unsigned oy_differ = 0;
    for (int r = 0; r < rounds; ++r) {
        NOlm::FSel = CList("0", CLimits(1));
        NRead::halfline = expr;
        auto t0 = Clock::now();
        NOperate::Pointwise("y");
        t_oy = std::min(t_oy, seconds_since(t0));
        if (NOlm::MOM.size() != 2) return 1;
        const std::vector<double>& oy_out = NOlm::MOM[1].D()->VS[0].y;
        oy_differ = 0;
        for (unsigned i = 0; i < n; ++i)
            if (oy_out[i] != loop_out[i]) ++oy_differ;
        NOlm::MOM.pop_back();
    }
    printf("oy: values that differ %u\n", oy_differ);
    printf("oy ratio %.1f\n", t_oy / t_loop);
    printf("ratio %.1f\n", t_tree / t_loop);
    return 0;
}
