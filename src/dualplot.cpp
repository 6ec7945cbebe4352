// dualplot.cpp: the plot axes (CAxis) and the gnuplot half of the plot
// channel (NPlot): the run's private directory, the pipe, gnuplot itself,
// the commands sent to it and the data files of the scans. The PostScript
// half is in dualplot_ps.cpp.
#include "dualplot.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "asi.h"
#include "dualplot_ps.h"
#include "gar.h"
#include "mystd.h"

// ---------------------------------------------------------------- CAxis

CAxis::CAxis() : R(), AlternateR(), C(), log(false), force(false) {}

double CAxis::pc(double v) const { return 10 * R.relval(log ? 1 : 0, v); }

void CAxis::SetLog(unsigned on)
{
    const bool want = on != 0;
    if (log == want)
        return;
    log = want;
    std::swap(R, AlternateR);
}

void CAxis::Ask(const std::string& quest)
{
    for (;;) {
        const std::string def = std::string(log ? "log " : "") + R.str();
        std::string answer = sask(quest, def);
        if (answer == def)
            return;
        std::string word, rest;
        mystd::string_extract_word(answer, &word, &rest);
        // The word may carry the leading blanks of the answer.
        const std::size_t b = word.find_first_not_of(" \t");
        if (b != std::string::npos)
            word.erase(0, b);
        if (word == "l") {
            SetLog(log ? 0 : 1);
            answer = rest;
        } else if (word == "i") {
            SetLog(0);
            answer = rest;
        } else if (word == "g") {
            SetLog(1);
            answer = rest;
        }
        if (answer.find_first_not_of(" \t") == std::string::npos)
            continue;
        const CRange in(answer);
        if (!in.valid)
            continue;
        if (log && in.inf <= 0) {
            std::printf("! log scale requires range above 0\n");
            continue;
        }
        R = in;
        return;
    }
}

// ---------------------------------------------------------------- NPlot state

namespace NPlot {

CAxis X, Y;
int gp_fifo = -1;
unsigned gp_fno = 0;
std::string gp_fnames;
unsigned maxpoints = 12000;

} // namespace NPlot

namespace {

// How long start-up waits for gnuplot to open its end of the pipe, how long
// one command may wait for room in the pipe, and how long the end of the
// run waits for gnuplot to finish; in milliseconds.
constexpr int open_wait_ms = 5000;
constexpr int write_wait_ms = 5000;
constexpr int stalled_wait_ms = 200;
constexpr int close_wait_ms = 3000;
// Most text held back for a gnuplot that does not read.
constexpr std::size_t max_pending = 1 << 20;

std::string run_dir; // the private directory, once made
bool run_dir_tried = false;
pid_t gp_pid = -1;       // the gnuplot we started
std::string gp_pending;  // command text gnuplot has not taken yet
bool gp_stalled = false; // the stall has been reported
// The plot command of the current plot after its newest scan, while it
// waits for gnuplot to take everything sent before: it names every data
// file of the plot, so it is built only once gnuplot can take it, and a
// plot of many scans costs as many builds as gnuplot takes plots.
bool plot_due = false;
std::string plot_ranges; // the ranges of the due plot command
bool cleanup_registered = false;

void sleep_ms(int ms)
{
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {}
}

long long now_ms()
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A directory usable as the base of the private one: absolute, and free of
// characters that would need quoting inside gnuplot's double quotes.
bool usable_base(const char* d)
{
    if (!d || d[0] != '/')
        return false;
    for (const char* p = d; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\\')
            return false;
    }
    return true;
}

std::string base_dir()
{
    const char* t = std::getenv("TMPDIR");
    return usable_base(t) ? std::string(t) : std::string("/tmp");
}

// Removes the private directory with the files in it.
void remove_run_dir()
{
    if (run_dir.empty())
        return;
    if (DIR* d = opendir(run_dir.c_str())) {
        while (const struct dirent* e = readdir(d)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
                continue;
            const std::string p = run_dir + "/" + e->d_name;
            ::unlink(p.c_str());
        }
        closedir(d);
    }
    ::rmdir(run_dir.c_str());
    run_dir.clear();
}

void report_gone(int err)
{
    std::printf("SEVERE SYSTEM ERROR gnuplot no longer reads gp_fifo (%s) - will not be able to print\n",
                std::strerror(err));
    std::fflush(stdout);
    ::close(NPlot::gp_fifo);
    NPlot::gp_fifo = -1;
    gp_pending.clear();
}

// Writes as much of the pending text as gnuplot takes within wait_ms.
// SIGPIPE is held back during the write, so that a gnuplot that has gone
// away shows as EPIPE instead of ending the program.
void flush_pending(int wait_ms)
{
    if (NPlot::gp_fifo < 0 || gp_pending.empty())
        return;
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_set, &old_set);
    sigset_t pending_before;
    sigpending(&pending_before);
    const bool had_sigpipe = sigismember(&pending_before, SIGPIPE) == 1;

    const long long deadline = now_ms() + wait_ms;
    int gone = 0;
    std::size_t done = 0;
    while (done < gp_pending.size()) {
        const ssize_t n = ::write(NPlot::gp_fifo, gp_pending.data() + done, gp_pending.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            gone = errno;
            break;
        }
        const long long left = deadline - now_ms();
        if (left <= 0)
            break;
        struct pollfd p = {NPlot::gp_fifo, POLLOUT, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno != EINTR)
            break;
        // POLLERR (no reader left) makes the next write report EPIPE.
    }
    gp_pending.erase(0, done);

    if (gone && !had_sigpipe) {
        // Take the SIGPIPE of the failed write, if one came.
        sigset_t p;
        sigpending(&p);
        if (sigismember(&p, SIGPIPE) == 1) {
            struct timespec zero = {0, 0};
            sigtimedwait(&pipe_set, nullptr, &zero);
        }
    }
    sigprocmask(SIG_SETMASK, &old_set, nullptr);

    if (gone) {
        report_gone(gone);
        return;
    }
    if (gp_pending.empty()) {
        gp_stalled = false;
        return;
    }
    if (wait_ms == 0)
        return; // not waited for: sent with the next command or gp_flush
    if (!gp_stalled) {
        std::printf("SEVERE gnuplot does not read its commands - they are held back until it does\n");
        std::fflush(stdout);
        gp_stalled = true;
    }
    if (gp_pending.size() > max_pending) {
        // Keep the rest of a command already begun, drop the whole ones.
        const std::size_t nl = gp_pending.find('\n');
        gp_pending.erase(nl == std::string::npos ? gp_pending.size() : nl + 1);
        std::printf("SEVERE gnuplot does not read its commands - commands dropped\n");
        std::fflush(stdout);
    }
}

// The child of start_gnuplot: becomes gnuplot reading from the pipe, or
// writes its errno into status_fd and ends.
[[noreturn]] void exec_gnuplot(const std::string& pipe, int status_fd)
{
    // gnuplot's own signal dispositions are the defaults.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGINT, SIG_DFL);
    mystd::child_signal_defaults();
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    int err = 0;
    const int fd = ::open(pipe.c_str(), O_RDONLY);
    if (fd < 0) {
        err = errno;
    } else {
        if (fd != 0) {
            dup2(fd, 0);
            ::close(fd);
        }
        char arg0[] = "gnuplot";
        char arg1[] = "-noraise";
        char* argv[] = {arg0, arg1, nullptr};
        execvp(argv[0], argv);
        err = errno;
    }
    const ssize_t w = ::write(status_fd, &err, sizeof err);
    (void)w;
    _exit(127);
}

// Forks the child that becomes gnuplot; its pid (also in gp_pid), or -1.
// *status_fd becomes the read end of a pipe that closes without data once
// gnuplot runs, and carries the child's errno when it could not start it.
pid_t spawn_gnuplot(const std::string& pipe, int* status_fd)
{
    int status_pipe[2];
    if (pipe2(status_pipe, O_CLOEXEC) != 0)
        return -1;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ::close(status_pipe[0]);
        ::close(status_pipe[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(status_pipe[0]);
        exec_gnuplot(pipe, status_pipe[1]);
    }
    ::close(status_pipe[1]);
    gp_pid = pid;
    *status_fd = status_pipe[0];
    return pid;
}

// Opens the write end of the pipe without blocking, which succeeds once
// gnuplot's side is opening it for reading; gives up when the child ends or
// the wait is over. The descriptor, or -1.
int open_write_end(const std::string& pipe, pid_t pid)
{
    const long long deadline = now_ms() + open_wait_ms;
    for (;;) {
        const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO)
            return fd;
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            gp_pid = -1;
            return -1;
        }
        if (now_ms() >= deadline)
            return -1;
        sleep_ms(10);
    }
}

// Whether the child reported through the status pipe that it could not
// become gnuplot; closes the pipe.
bool exec_failed(int status_fd)
{
    bool failed = false;
    struct pollfd p = {status_fd, POLLIN, 0};
    if (poll(&p, 1, open_wait_ms) > 0) {
        int err = 0;
        if (::read(status_fd, &err, sizeof err) > 0)
            failed = true;
    }
    ::close(status_fd);
    return failed;
}

// A child that never became gnuplot is waiting in open (still_waiting) or
// has ended: end it and collect it.
void abandon_child(bool still_waiting)
{
    if (gp_pid <= 0)
        return;
    if (still_waiting)
        kill(gp_pid, SIGKILL);
    waitpid(gp_pid, nullptr, 0);
    gp_pid = -1;
}

// Starts gnuplot with the pipe as its standard input and opens the write
// end; the descriptor (non-blocking), or -1.
int start_gnuplot(const std::string& pipe)
{
    int status_fd = -1;
    const pid_t pid = spawn_gnuplot(pipe, &status_fd);
    if (pid < 0)
        return -1;
    const int fd = open_write_end(pipe, pid);
    if (fd < 0) {
        ::close(status_fd);
        abandon_child(true);
        return -1;
    }
    if (exec_failed(status_fd)) {
        ::close(fd);
        abandon_child(false);
        return -1;
    }
    return fd;
}

void close_at_exit() { NPlot::Close(); }

// Whether axis A leaves v out of the plot (outside its range, and the axis
// not forced); counts it below (*low) or above (*high) the range.
bool left_out(const CAxis& A, double v, unsigned* low, unsigned* high)
{
    if (A.force || A.R.contained(v))
        return false;
    if (v <= A.R.inf)
        ++*low;
    if (v >= A.R.sup)
        ++*high;
    return true;
}

} // namespace

namespace NPlot {

std::string User()
{
    std::string u;
    const char* ln = std::getenv("LOGNAME");
    if (ln && *ln) {
        u = ln;
    } else if (const struct passwd* pw = getpwuid(getuid())) {
        if (pw->pw_name && *pw->pw_name)
            u = pw->pw_name;
    }
    if (u.empty())
        u = "user";
    for (char& c : u) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok)
            c = '_';
    }
    return u;
}

std::string RunDir()
{
    if (!run_dir_tried) {
        run_dir_tried = true;
        std::string templ = base_dir() + "/tovra2-XXXXXX";
        std::vector<char> buf(templ.begin(), templ.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) {
            run_dir = buf.data();
            ::chmod(run_dir.c_str(), 0700);
        }
        if (!cleanup_registered) {
            cleanup_registered = true;
            std::atexit(close_at_exit);
        }
    }
    return run_dir;
}

void Open()
{
    const std::string user = User();
    const std::string dir = RunDir();
    const std::string pipe = (dir.empty() ? base_dir() + "/tovra2-XXXXXX" : dir) + "/gnuplot-" + user;

    ::unlink(pipe.c_str());
    if (dir.empty() || mkfifo(pipe.c_str(), 0600) != 0) {
        std::printf("SEVERE SYSTEM ERROR cannot make fifo %s - will not be able to print\n", pipe.c_str());
        return;
    }
    const int fd = start_gnuplot(pipe);
    if (fd < 0) {
        std::printf("SEVERE SYSTEM ERROR cannot open gp_fifo - will not be able to print\n");
        return;
    }
    gp_fifo = fd;
    gp_write("set terminal x11");
    ps_tmp = dir + "/pzo-" + user + ".ps";
    ps_fnum = 0;
}

void Close()
{
    if (psout) {
        std::fclose(psout);
        psout = nullptr;
    }
    if (gp_fifo >= 0) {
        flush_pending(stalled_wait_ms);
        if (gp_fifo >= 0)
            ::close(gp_fifo);
        gp_fifo = -1;
    }
    gp_pending.clear();
    if (gp_pid > 0) {
        // gnuplot ends at the end of its input; give it the time to read
        // the data files of its last commands before they are removed.
        const long long deadline = now_ms() + close_wait_ms;
        while (waitpid(gp_pid, nullptr, WNOHANG) == 0 && now_ms() < deadline)
            sleep_ms(10);
        gp_pid = -1;
    }
    remove_run_dir();
}

void Tekx() {}

} // namespace NPlot

namespace {

// The due plot command goes behind the text gnuplot has not taken yet.
void queue_due_plot()
{
    if (plot_due && !NPlot::gp_fnames.empty()) {
        gp_pending += "plot ";
        gp_pending += plot_ranges;
        gp_pending += NPlot::gp_fnames;
        gp_pending += '\n';
    }
    plot_due = false;
}

// The plot command after a new scan: sent at once when gnuplot has taken
// everything before it, else due until then.
void send_plot(const std::string& ranges)
{
    plot_ranges = ranges;
    plot_due = NPlot::gp_fifo >= 0;
    if (!plot_due)
        return;
    flush_pending(0);
    if (gp_pending.empty()) {
        plot_due = false;
        NPlot::gp_write("plot " + plot_ranges + NPlot::gp_fnames);
    }
}

} // namespace

namespace NPlot {

void gp_write(const std::string& cmd)
{
    if (gp_fifo < 0)
        return;
    queue_due_plot();
    if (cmd.rfind("plot ", 0) == 0) {
        // Every scan of a plot sends the whole plot anew. While gnuplot is
        // still busy with an earlier one, a newer plot supersedes the plot
        // commands that wait at the end of the text it has not taken yet
        // (never the first line, which may be half sent), and the program
        // does not wait for it: a plot of many scans then costs gnuplot
        // one drawing instead of one per scan. gp_flush sends what is left.
        for (;;) {
            const std::size_t first_nl = gp_pending.find('\n');
            if (first_nl == std::string::npos || first_nl + 1 == gp_pending.size())
                break;
            const std::size_t start = gp_pending.rfind('\n', gp_pending.size() - 2) + 1;
            if (start <= first_nl || gp_pending.compare(start, 5, "plot ") != 0)
                break;
            gp_pending.erase(start);
        }
        gp_pending += cmd;
        gp_pending += '\n';
        flush_pending(0);
        return;
    }
    gp_pending += cmd;
    gp_pending += '\n';
    flush_pending(gp_stalled ? stalled_wait_ms : write_wait_ms);
}

void gp_flush()
{
    if (gp_fifo < 0)
        return;
    queue_due_plot();
    flush_pending(gp_stalled ? stalled_wait_ms : write_wait_ms);
}

void Dialog()
{
    std::printf("entering mygnuplot - to leave, type q\n");
    for (;;) {
        const std::string line = sask("mygnuplot> ");
        if (!line.empty() && line[0] == 'q')
            return;
        gp_write(line);
    }
}

void Multiask()
{
    // A count: negative answers are refused.
    static const CLimits nonneg(0, INT_MAX);
    const VConstraints vc = {
        CConstraints(iask_lim_check, &nonneg, "value must be within limits " + nonneg.str())};
    const int def = maxpoints > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(maxpoints);
    maxpoints = static_cast<unsigned>(myask<int>("Max # points in plot", kAskDefault | kAskWord, def,
                                                 iask_helptext, iask_decode, nullptr, &vc));
    X.force = bask("Force x points into frame", X.force);
    Y.force = bask("Force y points into frame", Y.force);
}

void Line(int lstyle, const CGrid& x, const std::vector<double>& y, const std::vector<double>* z,
          const std::string& xco, const std::string& yco)
{
    const unsigned np = x.size();
    if (np != y.size()) {
        std::printf("PROG ERR NPLot::Line x.size<>y.size\n");
        return;
    }

    // Filter by the ranges, then decimate: the first maxpoints points that
    // pass are kept in full, from then on every (maxpoints+1)-th index is
    // looked at.
    std::vector<unsigned> kept;
    unsigned left = 0, right = 0, below = 0, above = 0;
    for (std::size_t i = 0; i < np; ++i) {
        const double xi = x[static_cast<unsigned>(i)], yi = y[i];
        if (left_out(X, xi, &left, &right) || left_out(Y, yi, &below, &above))
            continue;
        if (kept.size() == maxpoints && np > maxpoints)
            std::printf("reached maxpoints at %g\n", xi);
        kept.push_back(static_cast<unsigned>(i));
        if (kept.size() > maxpoints)
            i += maxpoints; // the next maxpoints indices are skipped
    }
    if (kept.empty()) {
        std::printf("no points in data range:\nof %d points are\n %d left and %d right of the x range,\n"
                    " %d below and %d above of the y range\n",
                    static_cast<int>(np), static_cast<int>(left), static_cast<int>(right),
                    static_cast<int>(below), static_cast<int>(above));
        return;
    }

    char num[16];
    std::snprintf(num, sizeof num, "%03u", gp_fno);
    ++gp_fno;
    const std::string dir = RunDir();
    const std::string fname = (dir.empty() ? base_dir() : dir) + "/" + User() + "-" + num + ".gnu";
    if (!gp_fnames.empty())
        gp_fnames += ", ";
    gp_fnames += "\"" + fname + "\" notitle";
    if (lstyle < 0)
        gp_fnames += " with lines";

    // The file of an earlier plot is removed rather than emptied: a file
    // system may write an emptied and rewritten file out at once.
    if (!dir.empty())
        ::unlink(fname.c_str());
    FILE* df = dir.empty() ? nullptr : std::fopen(fname.c_str(), "w");
    if (!df) {
        std::printf("cannot save gnuplot data to %s", fname.c_str());
        return;
    }
    for (unsigned i : kept)
        std::fprintf(df, "%20.12g %20.12g\n", x[i], y[i]);
    // A file cut short (a full disk, the file-size limit) would show a plot
    // without some of its points: it counts as not saved.
    const bool written = std::fflush(df) == 0 && !std::ferror(df);
    if (std::fclose(df) != 0 || !written) {
        std::printf("cannot save gnuplot data to %s", fname.c_str());
        return;
    }

    char ranges[128];
    std::snprintf(ranges, sizeof ranges, "[%20.12g:%20.12g] [%20.12g:%20.12g] ", X.R.inf, X.R.sup, Y.R.inf,
                  Y.R.sup);
    send_plot(ranges);

    ps_scan(lstyle, x, y, kept, z, xco, yco);
}

} // namespace NPlot
