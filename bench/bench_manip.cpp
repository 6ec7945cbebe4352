// The point and scan manipulations mpa, mpo and msa through their command
// handlers, on one file of 1000 scans of 10^4 points, each against a plain
// loop that computes the same result from the same vectors:
//   mpa 0-*.4    means of groups of 4 points, appended to result vectors
//   mpo -y       gsl_sort_index of -y and the permuted x and y per scan
//   msa 0-*.10   sums of y and z over groups of 10 scans, then the means
// Each time is the shortest of a few runs in this process. For each command
// it prints its time and "<word> ratio <command time / loop time>"; the last
// line is "ratio <the largest of the three>".
//
// The y values are distinct; with the argument "counts" they are whole
// numbers with many repeats, as counts are, and mpo then keeps the order of
// equal values that gsl_sort_index gives them (the slower way).
#include <gsl/gsl_sort.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "coord.h"
#include "func.h"
#include "grid.h"
#include "list.h"
#include "manip.h"
#include "olm.h"
#include "readln.h"
#include "scan.h"

namespace {

constexpr unsigned kScans = 1000;
constexpr unsigned kPoints = 10000;
constexpr int kRounds = 3;

// The shortest time in seconds of kRounds calls of f, prepare() untimed
// before each.
template <class P, class F> double shortest(P prepare, F f)
{
    double best = 1e300;
    for (int r = 0; r < kRounds; ++r) {
        prepare();
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const std::chrono::duration<double> d = std::chrono::steady_clock::now() - t0;
        best = std::min(best, d.count());
    }
    return best;
}

// Online file 0 alone, selected, with the answer typed for the next
// question.
std::istringstream typed;
void fresh(const std::string& answer)
{
    NOlm::MOM.resize(1);
    NOlm::FSel = CList("0", CLimits(1));
    NOlm::FJSel = CList();
    typed.str(answer + "\n");
    typed.clear();
    NRead::clear();
    NRead::set_source(&typed);
}

// Times the command word's handler against the loop; prints both and the
// ratio, and returns the ratio (0 when the handler added no file).
template <class F, class L> double measure(const char* word, const std::string& answer, F handler, L loop)
{
    bool added = true;
    const double t_cmd = shortest([&] { fresh(answer); },
                                  [&] {
                                      handler();
                                      added = added && NOlm::MOM.size() == 2;
                                  });
    const double t_loop = shortest([] {}, loop);
    std::printf("\n%s: %.3f s, loop %.3f s\n", word, t_cmd, t_loop);
    if (!added) {
        std::printf("%s added no file\n", word);
        return 0;
    }
    std::printf("%s ratio %.2f\n", word, t_cmd / t_loop);
    return t_cmd / t_loop;
}

} // namespace

int main(int argc, char** argv)
{
    const bool counts = argc > 1 && std::string(argv[1]) == "counts";
    NFunctions::Register();
    COld d;
    d.name = "bench";
    d.xco = CCoord("t", "s");
    d.yco = CCoord("I", "cts");
    d.ZCo = {CCoord("T", "K"), CCoord("B", "T")};
    d.VS.reserve(kScans);
    for (unsigned j = 0; j < kScans; ++j) {
        std::vector<double> y(kPoints);
        for (unsigned i = 0; i < kPoints; ++i)
            y[i] = counts ? std::floor(std::sin(0.001 * i * (j + 1)) * 100 + 100)
                          : std::sin(0.001 * i * (j + 1)) * 100 + j;
        d.VS.emplace_back(CGrid(kPoints, 0.0, 0.01), y, std::vector<double>{double(j), 1.5});
    }
    NOlm::MOM.emplace_back(std::make_unique<COld>(d));
    const COld& in = *NOlm::MOM[0].D();

    std::vector<double> rx, ry;
    const double r_mpa = measure("mpa", "0-*.4", NManip::PtsAvge, [&] {
        for (const CScan& s : in.VS) {
            rx.clear();
            ry.clear();
            for (unsigned i = 0; i < kPoints; i += 4) {
                double sx = 0, sy = 0;
                for (unsigned q = i; q < i + 4; ++q) {
                    sx += s.x[q];
                    sy += s.y[q];
                }
                rx.push_back(sx / 4);
                ry.push_back(sy / 4);
            }
        }
    });

    std::vector<double> key(kPoints), px(kPoints), py(kPoints);
    std::vector<size_t> p(kPoints);
    const double r_mpo = measure("mpo", "-y", NManip::PtsSort, [&] {
        for (const CScan& s : in.VS) {
            for (unsigned i = 0; i < kPoints; ++i)
                key[i] = -s.y[i];
            gsl_sort_index(p.data(), key.data(), 1, kPoints);
            for (unsigned i = 0; i < kPoints; ++i) {
                px[i] = s.x[p[i]];
                py[i] = s.y[p[i]];
            }
        }
    });

    std::vector<double> sum(kPoints);
    std::vector<std::vector<double>> means;
    const double r_msa = measure("msa", "0-*.10", NManip::ScaAvge, [&] {
        means.clear();
        for (unsigned j0 = 0; j0 < kScans; j0 += 10) {
            sum = in.VS[j0].y;
            double z0 = in.VS[j0].z[0];
            for (unsigned j = j0 + 1; j < j0 + 10; ++j) {
                const std::vector<double>& y = in.VS[j].y;
                for (unsigned i = 0; i < kPoints; ++i)
                    sum[i] += y[i];
                z0 += in.VS[j].z[0];
            }
            for (double& v : sum)
                v /= 10;
            means.push_back(sum);
            means.back().push_back(z0 / 10);
        }
    });

    NRead::set_source(nullptr);
    std::printf("ratio %.2f\n", std::max({r_mpa, r_mpo, r_msa}));
    return r_mpa > 0 && r_mpo > 0 && r_msa > 0 ? 0 : 1;
}
