// Whole-scan evaluation of an expression tree against the same formula as a
// compiled loop, over 10^7 points, with the threads the program has and, in
// the same run, with one thread (the thread count set to 1). The last line
// is the ratio of the two times, measured in this run: "ratio <tree time /
// loop time>". The lines before it are the same with one thread ("one-thread
// ratio"), and for the command oy with that expression (a new file with the
// new y values): "oy ratio", "oy one-thread ratio". Every "values that
// differ" line must say 0: the tree against the loop, oy against the loop,
// and the threaded results against the one-thread ones. Each time is the
// best of a few rounds; the times in seconds are printed, too, for the
// peer bench/peers/expr_numpy.py, and those of oy when it keeps the files
// it makes, as a user runs it (each in memory new to the process).
#include <malloc.h>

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
#include "parallel.h"
#include "readln.h"
#include "scan.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0)
{
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// What the C library's stdout receives goes to /dev/null while this lives.
class Quiet {
  public:
    Quiet() : saved_(stdout), null_(std::fopen("/dev/null", "w"))
    {
        std::fflush(stdout);
        if (null_)
            stdout = null_;
    }
    ~Quiet()
    {
        stdout = saved_;
        if (null_)
            std::fclose(null_);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    FILE* saved_;
    FILE* null_;
};

unsigned count_differ(const std::vector<double>& a, const std::vector<double>& b)
{
    if (a.size() != b.size())
        return static_cast<unsigned>(std::max(a.size(), b.size()));
    unsigned differ = 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            ++differ;
    return differ;
}

} // namespace

int main()
{
    constexpr unsigned n = 10000000;
    constexpr int rounds = 5;
    NOlm::KeepFreedMemory(); // as the program does at start-up
    NFunctions::Register();
    const unsigned threads = NParallel::Threads();

    std::vector<double> x(n), y(n);
    for (unsigned i = 0; i < n; ++i) {
        x[i] = 0.001 * i - 20;
        y[i] = std::cos(0.0007 * i) * 50;
    }
    COld d;
    d.VS.push_back(CScan(CGrid(x), y, {}));

    const char* expr = "y*2+sin(x)/(x+1)";
    CTree T;
    if (user_xaxparse(expr, &T))
        return 1;

    // The compiled loop.
    std::vector<double> loop_out(n);
    double t_loop = 1e300;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = Clock::now();
        const double* xs = x.data();
        const double* ys = y.data();
        double* out = loop_out.data();
        for (unsigned i = 0; i < n; ++i) {
            double den = xs[i] + 1;
            out[i] = ys[i] * 2 + (den == 0 ? 0 : std::sin(xs[i]) / den);
        }
        t_loop = std::min(t_loop, seconds_since(t0));
    }

    // The tree, with count threads: the best time and the values.
    auto tree = [&](unsigned count, std::vector<double>* vals) {
        NParallel::SetThreads(count);
        double t = 1e300;
        for (int r = 0; r < rounds; ++r) {
            const auto t0 = Clock::now();
            if (T.tree_vals(vals, &d, 0, 0, n))
                return -1.0;
            t = std::min(t, seconds_since(t0));
        }
        return t;
    };
    std::vector<double> one_out, tree_out;
    const double t_tree1 = tree(1, &one_out);
    const double t_tree = tree(threads, &tree_out);
    if (t_tree1 < 0 || t_tree < 0)
        return 1;
    std::printf("points %u, values that differ %u\n", n, count_differ(tree_out, loop_out));
    std::printf("%u threads against one: values that differ %u\n", threads, count_differ(tree_out, one_out));

    // oy through its handler, the expression given as pending input, on the
    // data file as online file 0; the copy it adds is kept of the last round
    // and dropped before the next. What it prints (unit warnings) is kept
    // out of the way.
    NOlm::MOM.emplace_back(std::make_unique<COld>(d));
    auto oy = [&](unsigned count, std::vector<double>* vals) {
        NParallel::SetThreads(count);
        double t = 1e300;
        for (int r = 0; r < rounds; ++r) {
            NOlm::FSel = CList("0", CLimits(1));
            NRead::halfline = expr;
            if (NOlm::MOM.size() > 1)
                NOlm::MOM.pop_back();
            Quiet quiet;
            const auto t0 = Clock::now();
            NOperate::Pointwise("y");
            t = std::min(t, seconds_since(t0));
        }
        if (NOlm::MOM.size() != 2)
            return -1.0;
        *vals = NOlm::MOM[1].D()->VS[0].y;
        return t;
    };
    std::vector<double> oy_one, oy_out;
    const double t_oy1 = oy(1, &oy_one);
    const double t_oy = oy(threads, &oy_out);
    if (t_oy1 < 0 || t_oy < 0)
        return 1;
    if (NOlm::MOM.size() > 1)
        NOlm::MOM.pop_back();

    // oy as a user runs it, the files it adds kept: each round's copy is in
    // memory that is new to the process. The memory is given back to the
    // system after each count, so that the next count meets new memory too.
    auto oy_kept = [&](unsigned count) {
        NParallel::SetThreads(count);
        malloc_trim(0);
        double t = 1e300;
        for (int r = 0; r < 3; ++r) {
            NOlm::FSel = CList("0", CLimits(1));
            NRead::halfline = expr;
            Quiet quiet;
            const auto t0 = Clock::now();
            NOperate::Pointwise("y");
            t = std::min(t, seconds_since(t0));
        }
        NOlm::MOM.resize(1);
        return t;
    };
    const double t_kept1 = oy_kept(1);
    const double t_kept = oy_kept(threads);
    std::printf("oy: values that differ %u\n", count_differ(oy_out, loop_out));
    std::printf("oy, %u threads against one: values that differ %u\n", threads, count_differ(oy_out, oy_one));
    std::printf("times: loop %.4f s, tree %.4f s (%u threads), %.4f s (one), oy %.4f s (%u threads), "
                "%.4f s (one)\n",
                t_loop, t_tree, threads, t_tree1, t_oy, threads, t_oy1);
    std::printf("times: oy keeping its files (new memory) %.4f s (%u threads), %.4f s (one)\n", t_kept,
                threads, t_kept1);
    std::printf("oy one-thread ratio %.2f\n", t_oy1 / t_loop);
    std::printf("oy ratio %.2f\n", t_oy / t_loop);
    std::printf("one-thread ratio %.2f\n", t_tree1 / t_loop);
    std::printf("ratio %.2f\n", t_tree / t_loop);
    return 0;
}
