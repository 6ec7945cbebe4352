// Curve fitting through the program against GSL's nonlinear least squares
// with the model compiled in, on the same problem in the same run.
//
//   bench_fit [scans] [points] [data]   (default 200 scans of 2000 points)
//
// The data: a Lorentzian on a flat background with Gaussian noise, slightly
// different in each scan. The program fits it as a user types "cc" with the
// curve expression and "cf", with the threads it has and, in the same run,
// with one thread (the thread count set to 1); both must give the same
// result lines and parameter sets, bit for bit ("values that differ 0").
// GSL (gsl_multifit_nlinear, Levenberg-Marquardt trust region,
// forward-difference Jacobian) fits the same scans from the same starting
// values (1 for every parameter, as cc sets them). Both must reach the same
// minimum: the sums of squares agree to 1e-6 relative on every scan. The
// last line is the ratio of the program's time to GSL's, "ratio 0.05"; the
// line before it the same with one thread. Each time is the best of a few
// rounds. With data, the scans are also written to that file for the peer
// bench/peers/fit_curve_fit.py: two 32-bit counts (scans, points), the x
// values, then the y values of each scan, all as native doubles.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include "asi.h"
#include "commands.h"
#include "curve.h"
#include "func.h"
#include "olm.h"
#include "parallel.h"
#include "readln.h"
#include "scan.h"

namespace {

using Clock = std::chrono::steady_clock;

// Rounds of each measurement; the best time counts.
constexpr int kRounds = 3;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// The model, compiled: p0 + p1 / (1 + ((x - p2) / p3)^2).
struct Scan {
    const std::vector<double>* x;
    const std::vector<double>* y;
    long* nfev;
};

int LorentzResiduals(const gsl_vector* p, void* data, gsl_vector* f)
{
    const Scan* s = static_cast<const Scan*>(data);
    const double p0 = gsl_vector_get(p, 0), p1 = gsl_vector_get(p, 1);
    const double p2 = gsl_vector_get(p, 2), p3 = gsl_vector_get(p, 3);
    const size_t n = s->x->size();
    for (size_t i = 0; i < n; ++i) {
        const double u = ((*s->x)[i] - p2) / p3;
        gsl_vector_set(f, i, (*s->y)[i] - (p0 + p1 / (1 + u * u)));
    }
    ++*s->nfev;
    return GSL_SUCCESS;
}

// The program's stdout into a file while alive.
class Capture {
  public:
    explicit Capture(const char* path)
    {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        FILE* f = std::fopen(path, "w");
        if (f) {
            dup2(fileno(f), STDOUT_FILENO);
            std::fclose(f);
        }
    }
    ~Capture()
    {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }

  private:
    int saved_;
};

// The whole file as text.
std::string ReadFile(const char* path)
{
    std::string text;
    if (FILE* f = std::fopen(path, "r")) {
        char buf[65536];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// The scans for the peer, in the layout described at the top.
bool WriteData(const char* path, const std::vector<double>& x, const std::vector<std::vector<double>>& ys)
{
    FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return false;
    }
    const int32_t counts[2] = {static_cast<int32_t>(ys.size()), static_cast<int32_t>(x.size())};
    bool ok = std::fwrite(counts, sizeof counts, 1, f) == 1 &&
              std::fwrite(x.data(), sizeof(double), x.size(), f) == x.size();
    for (const std::vector<double>& y : ys)
        ok = ok && std::fwrite(y.data(), sizeof(double), y.size(), f) == y.size();
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", path);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned nscan = argc > 1 ? static_cast<unsigned>(std::atoi(argv[1])) : 200;
    const unsigned npts = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2000;
    const char* data_path = argc > 3 ? argv[3] : nullptr;
    if (nscan == 0 || npts < 10) {
        std::fprintf(stderr, "usage: bench_fit [scans] [points >= 10] [data file]\n");
        return 2;
    }
    gsl_set_error_handler_off();
    NFunctions::Register();

    // The data file: online file 0, selected.
    std::mt19937 gen(20240613);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<double> x(npts);
    for (unsigned i = 0; i < npts; ++i)
        x[i] = -10 + 20.0 * i / (npts - 1);
    COld d;
    d.name = "peaks";
    d.ZCo.push_back(CCoord("T", "K"));
    std::vector<std::vector<double>> ys(nscan, std::vector<double>(npts));
    for (unsigned j = 0; j < nscan; ++j) {
        const double bg = 2 + 0.001 * j, amp = 10 + 0.01 * j, c = 0.5 + 0.002 * j, w = 1.5;
        for (unsigned i = 0; i < npts; ++i) {
            const double u = (x[i] - c) / w;
            ys[j][i] = bg + amp / (1 + u * u) + noise(gen);
        }
        d.VS.push_back(CScan(CGrid(npts, x[0], x[1] - x[0]), ys[j], {static_cast<double>(j)}));
    }
    NOlm::OloAdd(&d);
    if (data_path && !WriteData(data_path, x, ys))
        return 1;

    // The program: cc as typed makes the curve file; then, a few times, cf
    // as typed from the starting values, its output captured.
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench_fit_XXXXXX";
    std::vector<char> out_path(path.begin(), path.end());
    out_path.push_back('\0');
    const int fd = mkstemp(out_path.data());
    if (fd < 0)
        return 1;
    close(fd);
    NCurve::MakeFitting();
    {
        std::istringstream typed("cc p0+p1/(1+((x-p2)/p3)^2)\n");
        NRead::set_source(&typed);
        Capture cap(out_path.data());
        NCommands::Turn(wask(NCommands::Prompt()));
        NRead::set_source(nullptr);
    }
    if (NOlm::MOM.size() != 2 || !NOlm::MOM[1].C()) {
        std::fprintf(stderr, "no curve file was made\n");
        return 1;
    }
    COlc& fc = *NOlm::MOM[1].C();
    const std::vector<CCurve> start = fc.VC;

    // The best time of the rounds of cf with the given thread count; the
    // output and parameter sets of the last round.
    struct Run {
        double t = 1e300;
        std::string out;
        std::vector<CCurve> sets;
    };
    auto run = [&](unsigned threads) {
        NParallel::SetThreads(threads);
        Run r;
        for (int round = 0; round < kRounds; ++round) {
            fc.VC = start;
            std::istringstream typed("cf\n\n");
            NRead::set_source(&typed);
            {
                Capture cap(out_path.data());
                const auto t0 = Clock::now();
                NCommands::Turn(wask(NCommands::Prompt()));
                r.t = std::min(r.t, Seconds(t0));
            }
            NRead::set_source(nullptr);
            r.out = ReadFile(out_path.data());
        }
        r.sets = fc.VC;
        return r;
    };
    const unsigned threads = NParallel::Threads();
    const Run one = run(1);
    const Run many = run(threads);
    unlink(out_path.data());
    const double t_prog = many.t;

    // nfev per scan from the result lines "%3d [4*n] %4d ...".
    long prog_nfev = 0;
    unsigned lines = 0;
    {
        std::istringstream in(many.out);
        std::string line;
        while (std::getline(in, line)) {
            const char* p = line.c_str();
            if (const char* q = std::strstr(p, "? "))
                p = q + 2;
            int j, a, b, nf;
            if (std::sscanf(p, "%d [%d*%d] %d", &j, &a, &b, &nf) == 4) {
                prog_nfev += nf;
                ++lines;
            }
        }
    }

    // One thread against many: the same lines, the same sets.
    unsigned sets_differ = 0;
    for (unsigned j = 0; j < nscan; ++j)
        if (one.sets[j].P != many.sets[j].P || one.sets[j].Quality != many.sets[j].Quality)
            ++sets_differ;

    // GSL with the compiled model, same starting values.
    long gsl_nfev = 0;
    std::vector<double> gsl_chi2(nscan);
    double t_gsl = 1e300;
    for (int round = 0; round < kRounds; ++round) {
        const gsl_multifit_nlinear_type* T = gsl_multifit_nlinear_trust;
        gsl_multifit_nlinear_parameters params = gsl_multifit_nlinear_default_parameters();
        gsl_multifit_nlinear_workspace* ws = gsl_multifit_nlinear_alloc(T, &params, npts, 4);
        gsl_vector* p0 = gsl_vector_alloc(4);
        gsl_nfev = 0;
        const auto t0 = Clock::now();
        for (unsigned j = 0; j < nscan; ++j) {
            Scan s{&x, &ys[j], &gsl_nfev};
            gsl_multifit_nlinear_fdf fdf;
            fdf.f = LorentzResiduals;
            fdf.df = nullptr; // forward differences
            fdf.fvv = nullptr;
            fdf.n = npts;
            fdf.p = 4;
            fdf.params = &s;
            gsl_vector_set_all(p0, 1.0);
            gsl_multifit_nlinear_init(p0, &fdf, ws);
            int info;
            gsl_multifit_nlinear_driver(200, 1e-8, 1e-8, 0.0, nullptr, nullptr, &info, ws);
            const gsl_vector* f = gsl_multifit_nlinear_residual(ws);
            double chi2 = 0;
            for (unsigned i = 0; i < npts; ++i)
                chi2 += gsl_vector_get(f, i) * gsl_vector_get(f, i);
            gsl_chi2[j] = chi2;
        }
        t_gsl = std::min(t_gsl, Seconds(t0));
        gsl_vector_free(p0);
        gsl_multifit_nlinear_free(ws);
    }

    // The same minimum on every scan.
    double worst = 0, total = 0;
    unsigned differ = 0;
    for (unsigned j = 0; j < nscan; ++j) {
        const double chi2 = fc.VC[j].Quality[2] * npts;
        total += chi2;
        const double rel = std::fabs(chi2 - gsl_chi2[j]) / gsl_chi2[j];
        worst = std::max(worst, rel);
        if (!(rel < 1e-6))
            ++differ;
    }
    std::printf("scans %u of %u points, result lines %u\n", nscan, npts, lines);
    std::printf("evaluations: program %ld, gsl %ld\n", prog_nfev, gsl_nfev);
    std::printf("sums of squares: largest relative difference %.3g, scans beyond 1e-6: %u\n", worst, differ);
    std::printf("sum of the sums of squares %.6g\n", total);
    std::printf("%u threads against one: values that differ %u, output %s\n", threads, sets_differ,
                one.out == many.out ? "the same" : "differs");
    std::printf("times: program %.4f s (%u threads), one thread %.4f s, gsl %.4f s\n", t_prog, threads, one.t,
                t_gsl);
    std::printf("one-thread ratio %.2f\n", one.t / t_gsl);
    std::printf("ratio %.2f\n", t_prog / t_gsl);
    return differ == 0 && lines == nscan && sets_differ == 0 && one.out == many.out ? 0 : 1;
}
