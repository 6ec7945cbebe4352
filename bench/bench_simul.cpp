// Speed of the simulation _km with its initial sizes (100 steps of 1000
// layers over 40 bins: 4,000,000 trace lines, about 330 MB), its output sent
// to /dev/null, to a regular file and into a pipe, beside the same
// simulation without a trace, all measured in this run.
//
//   bench_simul [steps] [repeats]      (defaults 100 and 3)
//
// Each time is the shortest of the repeated runs.
// The lines "file ratio" and "pipe ratio" give the time with the output
// written against the time with it sent to /dev/null; "format ratio" the
// time with the output sent to /dev/null against the simulation without a
// trace (the cost of making the lines).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "olm.h"
#include "readln.h"
#include "rng.h"
#include "special1.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Runs _km with every answer taken from its default, standard output on fd.
double RunKmOnce(int fd, int steps)
{
    std::fflush(stdout);
    const int saved = dup(1);
    dup2(fd, 1);
    NSpecial::special1_answers = {};
    NSpecial::special1_answers.nMC = steps;
    gsl_rng_set(NRNG::r, 0);
    std::istringstream in(std::string(15, '\n'));
    NRead::clear();
    NRead::set_source(&in);
    const auto t0 = std::chrono::steady_clock::now();
    NSpecial::SimulateTaks();
    std::fflush(stdout);
    const double t = Seconds(t0);
    NRead::set_source(nullptr);
    dup2(saved, 1);
    close(saved);
    NOlm::MOM.clear();
    return t;
}

int repeats = 3;

double RunKm(int fd, int steps)
{
    double best = 0;
    for (int i = 0; i < repeats; ++i) {
        // A regular file starts empty each time.
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
            (lseek(fd, 0, SEEK_SET) != 0 || ftruncate(fd, 0) != 0))
            std::perror("emptying the output file");
        const double t = RunKmOnce(fd, steps);
        if (i == 0 || t < best)
            best = t;
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    const int steps = argc > 1 ? std::atoi(argv[1]) : 100;
    if (argc > 2)
        repeats = std::max(1, std::atoi(argv[2]));
    NRNG::init();

    // The simulation alone.
    NSpecial::Special1Answers p;
    p.nMC = steps;
    double tBare = 0;
    for (int i = 0; i < repeats; ++i) {
        gsl_rng_set(NRNG::r, 0);
        const auto t0 = std::chrono::steady_clock::now();
        COld f;
        NSpecial::Simulate(p, nullptr, &f);
        const double t = Seconds(t0);
        if (i == 0 || t < tBare)
            tBare = t;
    }

    const int null = open("/dev/null", O_WRONLY);
    const double tNull = RunKm(null, steps);
    close(null);

    char path[] = "/tmp/bench_simul.XXXXXX";
    const int file = mkstemp(path);
    if (file < 0) {
        std::perror("mkstemp");
        return 1;
    }
    const double tFile = RunKm(file, steps);
    const off_t bytes = lseek(file, 0, SEEK_END);
    close(file);
    unlink(path);

    // A pipe read by a child that throws everything away.
    int pfd[2];
    if (pipe(pfd)) {
        std::perror("pipe");
        return 1;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pfd[1]);
        static char buf[1 << 16];
        while (read(pfd[0], buf, sizeof buf) > 0)
            ;
        _exit(0);
    }
    close(pfd[0]);
    const double tPipe = RunKm(pfd[1], steps);
    close(pfd[1]);
    waitpid(child, nullptr, 0);

    std::printf("steps %d, %.0f MB of output\n", steps, bytes / 1e6);
    std::printf("no trace    %8.3f s\n", tBare);
    std::printf("/dev/null   %8.3f s\n", tNull);
    std::printf("file        %8.3f s\n", tFile);
    std::printf("pipe        %8.3f s\n", tPipe);
    std::printf("format ratio %.2f\n", tNull / tBare);
    std::printf("file ratio %.2f\n", tFile / tNull);
    std::printf("pipe ratio %.2f\n", tPipe / tNull);
    return 0;
}
