// dualplot.cpp: the plot channel (NPlot) and the plot axes (CAxis).
#include "dualplot.h"

#include <cerrno>
#include <climits>
#include <cmath>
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
#include "gar.h"
#include "mystd.h"
#include "plotaux.h"
#include "readln.h"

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
std::vector<std::string> ps_Doc;
std::string ps_header;
std::string ps_tmp;
FILE* psout = nullptr;
unsigned ps_fnum = 0;
unsigned ps_snum = 0;
unsigned ps_pnum = 0;

} // namespace NPlot

namespace {

// Text for a PostScript string "(...)". Balanced parentheses are legal
// there and stay as they are; a text with a backslash or an unbalanced
// parenthesis gets all three escaped, so that it shows as it is and can
// never end the string early and run as PostScript.
std::string ps_text(const std::string& s)
{
    int depth = 0;
    bool plain = true;
    for (char c : s) {
        if (c == '\\' || (c == ')' && --depth < 0))
            plain = false;
        else if (c == '(')
            ++depth;
    }
    if (plain && depth == 0)
        return s;
    std::string out;
    out.reserve(s.size() + 8);
    for (char c : s) {
        if (c == '\\' || c == '(' || c == ')')
            out += '\\';
        out += c;
    }
    return out;
}

// Text for a PostScript comment: a line end in it would end the comment and
// let the rest run as PostScript, so line ends become blanks.
std::string comment_text(std::string s)
{
    for (char& c : s)
        if (c == '\n' || c == '\r' || c == '\f')
            c = ' ';
    return s;
}

// How long start-up waits for gnuplot to open its end of the pipe, how long
// one command may wait for room in the pipe, and how long the end of the
// run waits for gnuplot to finish; in milliseconds.
constexpr int open_wait_ms = 5000;
constexpr int write_wait_ms = 5000;
constexpr int stalled_wait_ms = 200;
constexpr int close_wait_ms = 3000;
// Most text held back for a gnuplot that does not read.
constexpr std::size_t max_pending = 1 << 20;

std::string run_dir;          // the private directory, once made
bool run_dir_tried = false;
pid_t gp_pid = -1;            // the gnuplot we started
std::string gp_pending;       // command text gnuplot has not taken yet
bool gp_stalled = false;      // the stall has been reported
bool cleanup_registered = false;

void sleep_ms(int ms)
{
    struct timespec ts;
    ts.tv_sec = ms / 1000;
    ts.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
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

// A leading "~" or "~/" of a user's path means the home directory.
std::string expand_home(const std::string& path)
{
    if (path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        if (const struct passwd* pw = getpwuid(getuid()))
            home = pw->pw_dir;
    }
    return home ? std::string(home) + path.substr(1) : path;
}

// Copies the file from into the file to (made or emptied); 0 or -1.
int copy_file(const std::string& from, const std::string& to)
{
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in)
        return -1;
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    FILE* out = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!out) {
        if (fd >= 0)
            ::close(fd);
        std::fclose(in);
        return -1;
    }
    char buf[65536];
    bool ok = true;
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) {
        if (std::fwrite(buf, 1, n, out) != n) {
            ok = false;
            break;
        }
    }
    if (std::ferror(in))
        ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0)
        ok = false;
    return ok ? 0 : -1;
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
        return;  // not waited for: sent with the next command or gp_flush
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

// Starts gnuplot with the pipe as its standard input and opens the write
// end; the descriptor (non-blocking), or -1.
int start_gnuplot(const std::string& pipe)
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
        // The child: gnuplot's own signal dispositions are the defaults.
        signal(SIGPIPE, SIG_DFL);
        signal(SIGINT, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        ::close(status_pipe[0]);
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
        const ssize_t w = ::write(status_pipe[1], &err, sizeof err);
        (void)w;
        _exit(127);
    }
    ::close(status_pipe[1]);
    gp_pid = pid;

    // Opening the write end without blocking succeeds once gnuplot's side
    // is opening the pipe for reading.
    int fd = -1;
    const long long deadline = now_ms() + open_wait_ms;
    for (;;) {
        fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != ENXIO)
            break;
        int st;
        if (waitpid(pid, &st, WNOHANG) == pid) {
            gp_pid = -1;
            break;
        }
        if (now_ms() >= deadline)
            break;
        sleep_ms(10);
    }

    bool exec_failed = false;
    if (fd >= 0) {
        // The status pipe closes without data when gnuplot was started.
        struct pollfd p = {status_pipe[0], POLLIN, 0};
        if (poll(&p, 1, open_wait_ms) > 0) {
            int err = 0;
            if (::read(status_pipe[0], &err, sizeof err) > 0)
                exec_failed = true;
        }
    }
    ::close(status_pipe[0]);

    if (fd < 0 || exec_failed) {
        if (fd >= 0)
            ::close(fd);
        if (gp_pid > 0) {
            // Our child never became gnuplot: it is waiting in open or has
            // ended; end it and collect it.
            if (!exec_failed)
                kill(gp_pid, SIGKILL);
            waitpid(gp_pid, nullptr, 0);
            gp_pid = -1;
        }
        return -1;
    }
    return fd;
}

void close_at_exit() { NPlot::Close(); }

// Writes one PostScript frame definition; false when the ticks failed.
bool frame(const char* name, const CAxis& A, const char* block)
{
    FILE* f = NPlot::psout;
    std::fprintf(f, "\n/%s {", name);
    std::vector<double> tack;
    int ntpt = 0;
    double ticklim[2] = {0, 0};
    if (plotaux::calc_ticks(A.log ? 1 : 0, A.R.inf, A.R.sup, &tack, &ntpt, ticklim) != 0) {
        std::printf("PROGRAM ERROR/ Ticks\n");
        return false;
    }
    NPlot::ps_ticktack(tack, ntpt, ticklim, A);
    std::fprintf(f, "   {(%s)}\n", ps_text(A.C.ps_str()).c_str());
    std::fputs(block, f);
    return true;
}

const char* const x_block =
    "   schoolstyle 1 eq {\n"
    "      0 10   0  0 wy  0  90 ArrAxx Axx xTacC % xNumL % low x axis\n"
    "   } {\n"
    "      0 10   0  0     0  90 OneAxx Axx Tic xTacL xNumL % low x axis\n"
    "      0 10   0 10     0 270 OneAxx Axx Tic xTacH       % top x axis\n"
    "      xCL\n"
    "   } ifelse\n"
    "} def\n";

const char* const y_block =
    "   schoolstyle 1 eq {\n"
    "      0 10   0 wx 0  90   0 ArrAxx Axx yTacC % yNumL % left y axis\n"
    "   } {\n"
    "      0 10   0  0    90   0 OneAxx Axx Tic yTacL yNumL % left y axis\n"
    "      0 10  10  0    90 180 OneAxx Axx Tic yTacH % yNumH % right y axis\n"
    "      yCL\n"
    "   } ifelse\n"
    "} def\n";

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

void gp_write(const std::string& cmd)
{
    if (gp_fifo < 0)
        return;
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
    if (gp_fifo >= 0)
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
    maxpoints = static_cast<unsigned>(
        myask<int>("Max # points in plot", 1 | 4, def, iask_helptext, iask_decode, nullptr, &vc));
    X.force = bask("Force x points into frame", X.force);
    Y.force = bask("Force y points into frame", Y.force);
}

void Clear()
{
    gp_fno = 0;
    gp_fnames.clear();
    if (psout) {
        std::fclose(psout);
        psout = nullptr;
    }
    std::string head;
    if (NRead::wofmac("\\pshead", &head) != 0) {
        std::printf("! please define \\pshead\n");
        return;
    }
    // The macro's value as one word.
    std::string rest;
    mystd::string_extract_word(head, &head, &rest);
    const std::size_t b = head.find_first_not_of(" \t");
    head = b == std::string::npos ? std::string() : head.substr(b);
    ps_header = head;
    const std::string from = expand_home(ps_header);
    if (ps_tmp.empty() || from.empty() || copy_file(from, ps_tmp) != 0) {
        std::printf("! command [cp -f %s %s] failed\n", ps_header.c_str(), ps_tmp.c_str());
        return;
    }
    if (FILE* chk = std::fopen(ps_tmp.c_str(), "r")) {
        std::fclose(chk);
    } else {
        std::printf("copy has not created %s\n", ps_tmp.c_str());
        return;
    }
    psout = std::fopen(ps_tmp.c_str(), "a");
    if (!psout) {
        std::printf("cannot write (append) to %s\n", ps_tmp.c_str());
        return;
    }
    std::fprintf(psout, "\n%% output created by pzo\n");
    ps_snum = 0;
    ps_pnum = 0;
    ps_Doc.clear();
}

void Box()
{
    std::string w;
    if (X.log)
        w += "x";
    if (Y.log)
        w += "y";
    gp_write(w.empty() ? "set nologscale" : "set logscale " + w);

    if (!psout)
        return;
    std::fprintf(psout, "\n%d %f %f xSetCoord\n", X.log ? 1 : 0, X.R.inf, X.R.sup);
    std::fprintf(psout, "%d %f %f ySetCoord\n", Y.log ? 1 : 0, Y.R.inf, Y.R.sup);
    std::fprintf(psout, "%% %d %f %f %d zSetCoord\n\n", 0, 0.0, 0.0, 0);
    if (!frame("xPlotFrame", X, x_block))
        return;
    if (!frame("yPlotFrame", Y, y_block))
        return;
    std::fprintf(psout, "\n%% modeDD\nplotbefore\n");
}

void ps_ticktack(const std::vector<double>& tack, int ntpt, const double* ticklim, const CAxis& A)
{
    FILE* f = psout;
    if (!f)
        return;
    std::fprintf(f, "[\n");
    const std::size_t n = tack.size();
    const bool powers = A.log && n >= 1 && (tack[0] < 0.001 || tack[n - 1] > 1000);
    for (double t : tack) {
        const double shown = static_cast<double>(static_cast<float>(t));
        if (powers)
            std::fprintf(f, "   %9.6f {(10)(%d)sp()} %%{(%g)}\n", A.pc(t), mystd::nint(std::log10(t)),
                         shown);
        else
            std::fprintf(f, "   %9.6f {(%g)}\n", A.pc(t), shown);
    }
    std::fprintf(f, "   ] SetTacVec\n");
    std::fprintf(f, "   %g %g %d %d SetTicVec%s\n", A.pc(ticklim[0]), A.pc(ticklim[1]),
                 static_cast<int>(n) + 2, ntpt, A.log ? "Log" : "Lin");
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
            i += maxpoints;  // the next maxpoints indices are skipped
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

    FILE* df = dir.empty() ? nullptr : std::fopen(fname.c_str(), "w");
    if (!df) {
        std::printf("cannot save gnuplot data to %s", fname.c_str());
        return;
    }
    for (unsigned i : kept)
        std::fprintf(df, "%20.12g %20.12g\n", x[i], y[i]);
    std::fclose(df);

    char ranges[128];
    std::snprintf(ranges, sizeof ranges, "[%20.12g:%20.12g] [%20.12g:%20.12g] ", X.R.inf, X.R.sup,
                  Y.R.inf, Y.R.sup);
    gp_write("plot " + std::string(ranges) + gp_fnames);

    if (!psout) {
        std::printf("internal file psout currently not open\n");
        return;
    }
    ++ps_snum;
    std::fprintf(psout, "\n%3u [", ps_snum);
    if (z)
        for (double zv : *z)
            std::fprintf(psout, " %12g", zv);
    std::fprintf(psout, " ] zValues\n");
    if (lstyle >= 0)
        std::fprintf(psout, "%2d pstyle", static_cast<int>(++ps_pnum));
    else
        std::fprintf(psout, "%2d cstyle", 1);
    std::fprintf(psout, " %% (%s -> %s)\n", comment_text(xco).c_str(), comment_text(yco).c_str());
    const std::size_t nk = kept.size();
    for (std::size_t k = 0; k < nk; ++k) {
        const double xi = x[kept[k]], yi = y[kept[k]];
        const char* mark = k == 0 ? "i" : (k + 1 == nk ? "f" : " ");
        std::fprintf(psout, "%7.3f%7.3f%7.3f t%s", X.pc(xi), Y.pc(yi), 0.0, mark);
        std::fprintf(psout, "%% %- 12.6g wx %- 12.6g wy\n", xi, yi);
    }
}

void Doc(const std::vector<std::string>& lDoc) { ps_Doc.insert(ps_Doc.end(), lDoc.begin(), lDoc.end()); }

void Save()
{
    if (!psout) {
        std::printf("internal file psout currently not open\n");
        return;
    }
    std::fclose(psout);
    psout = nullptr;

    std::string prefix = NRead::exemac("\\psdir");
    if (!prefix.empty())
        prefix += "/";

    std::string name;
    bool found = false;
    while (ps_fnum < 999) {
        ++ps_fnum;
        name = prefix + "l" + strg(ps_fnum) + ".psa";
        // Any file of that name is kept, also one that cannot be read.
        std::string match;
        if (mystd::glob_one_file(name, "", "", &match) > 0)
            continue;
        found = true;
        break;
    }
    if (!found) {
        std::printf("graph file number overflow\n");
    } else {
        std::printf("save plot in %s\n", name.c_str());
        std::string match;
        FILE* copy = nullptr;
        if (copy_file(ps_tmp, expand_home(name)) != 0)
            std::printf("cannot copy to %s\n", name.c_str());
        else if (mystd::glob_one_file(name, "", "", &match) < 1)
            std::printf("copy has not created file %s\n", name.c_str());
        else if (!(copy = std::fopen(match.c_str(), "a+")))
            std::printf("cannot write (append) to  file %s\n", name.c_str());
        else {
            std::fprintf(copy, "\nblack 0 -4 13 newlist\n");
            for (const std::string& l : ps_Doc)
                std::fprintf(copy, "{(%s)} infline\n", ps_text(l).c_str());
            std::fprintf(copy, "\n{(%s)}  /filename exch def 10 -2.8 18 showfilename\n\nEndFrame\n",
                         ps_text(name).c_str());
            std::fclose(copy);
        }
    }
    // The scratch file goes on collecting the current plot, also after a
    // save that failed.
    psout = std::fopen(ps_tmp.c_str(), "a");
    if (!psout)
        std::printf("cannot reopen internal file psout [%s]\n", ps_tmp.c_str());
}

} // namespace NPlot
