// parallel.cpp: pieces of a large task on a pool of threads kept for the
// run, and the collected text of pieces.
//
// A task is a job in the pool's queue: the calling thread and the pool's
// threads take its pieces in order of k from one counter, so that at most
// the job's share of threads works on it. The calling thread takes part
// until no piece is left, then waits for the pieces still running. Pool
// threads are started when a task first needs them and never end; the pool
// is never destroyed, so that nothing of it goes away under a thread at
// exit.
#include "parallel.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace NParallel {

namespace {

thread_local bool on_piece = false;
thread_local std::string* collect_into = nullptr;

unsigned HardwareThreads()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(std::thread::hardware_concurrency(), 1u);
}

std::atomic<unsigned>& Count()
{
    static std::atomic<unsigned> n{ThreadsFrom(std::getenv("TOVRA2_THREADS"), HardwareThreads())};
    return n;
}

// One task: its pieces, who takes part and what has ended.
struct Job {
    const std::function<void(std::size_t)>* piece = nullptr;
    std::size_t n = 0;
    std::atomic<std::size_t> next{0}; // the next piece to be taken
    unsigned helpers_left = 0;        // pool threads that may still join (pool lock)

    std::mutex m;
    std::condition_variable cv;
    unsigned inside = 0;         // pool threads in the job (m)
    std::size_t ended = 0;       // pieces ended (m)
    std::vector<char> has_ended; // per piece (m)
    std::vector<std::exception_ptr> fault;

    // Runs piece k as a piece and records its end.
    void Run(std::size_t k)
    {
        const bool was = on_piece;
        on_piece = true;
        try {
            (*piece)(k);
        } catch (...) {
            fault[k] = std::current_exception();
        }
        on_piece = was;
        std::lock_guard<std::mutex> lock(m);
        has_ended[k] = 1;
        ++ended;
        cv.notify_all();
    }

    // Takes and runs pieces until none is left.
    void Work()
    {
        for (std::size_t k; (k = next.fetch_add(1)) < n;)
            Run(k);
    }
};

class Pool {
  public:
    // Offers job to up to helpers pool threads, starting threads as far as
    // needed and possible.
    void Offer(Job* job, unsigned helpers)
    {
        std::lock_guard<std::mutex> lock(m_);
        while (started_ < helpers) {
            try {
                std::thread(&Pool::Serve, this).detach();
            } catch (const std::exception&) {
                break; // no thread to be had: fewer helpers
            }
            ++started_;
        }
        job->helpers_left = std::min(helpers, started_);
        if (job->helpers_left == 0)
            return;
        jobs_.push_back(job);
        cv_.notify_all();
    }

    // Takes job out of the queue (when it is still there): no pool thread
    // joins it from now on.
    void Withdraw(Job* job)
    {
        std::lock_guard<std::mutex> lock(m_);
        const auto it = std::find(jobs_.begin(), jobs_.end(), job);
        if (it != jobs_.end())
            jobs_.erase(it);
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<Job*> jobs_;
    unsigned started_ = 0;

    [[noreturn]] void Serve()
    {
        on_piece = true;
        for (;;) {
            Job* job;
            {
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait(lock, [this] { return !jobs_.empty(); });
                job = jobs_.front();
                if (--job->helpers_left == 0)
                    jobs_.pop_front();
                // Counted inside before the pool's lock goes, so that the
                // job is not left while this thread may still touch it.
                std::lock_guard<std::mutex> jl(job->m);
                ++job->inside;
            }
            job->Work();
            std::lock_guard<std::mutex> jl(job->m);
            --job->inside;
            job->cv.notify_all();
        }
    }
};

Pool& ThePool()
{
    static Pool* pool = new Pool; // never destroyed, see above
    return *pool;
}

// Runs the n pieces on the calling thread, one after the other, done after
// each as long as none threw.
void Inline(std::size_t n, const std::function<void(std::size_t)>& piece,
            const std::function<void(std::size_t)>* done)
{
    std::exception_ptr first;
    // A task of one piece is the caller's own work: what it cuts into pieces
    // may still run at the same time.
    const bool was = on_piece;
    for (std::size_t k = 0; k < n; ++k) {
        on_piece = was || n > 1;
        try {
            piece(k);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        on_piece = was;
        if (done && !first) {
            try {
                (*done)(k);
            } catch (...) {
                first = std::current_exception();
            }
        }
    }
    if (first)
        std::rethrow_exception(first);
}

void Run(std::size_t n, const std::function<void(std::size_t)>& piece,
         const std::function<void(std::size_t)>* done)
{
    const unsigned threads = Threads();
    if (n <= 1 || threads <= 1 || on_piece) {
        Inline(n, piece, done);
        return;
    }

    Job job;
    job.piece = &piece;
    job.n = n;
    job.next = 1; // piece 0 is this thread's
    job.has_ended.assign(n, 0);
    job.fault.resize(n);
    ThePool().Offer(&job, static_cast<unsigned>(std::min<std::size_t>(n - 1, threads - 1)));

    // done for every piece that has ended after the ones reported so far.
    std::size_t reported = 0;
    std::exception_ptr done_fault;
    auto report = [&] {
        while (done && !done_fault && reported < n) {
            {
                std::lock_guard<std::mutex> lock(job.m);
                if (!job.has_ended[reported] || job.fault[reported])
                    return;
            }
            try {
                (*done)(reported);
            } catch (...) {
                done_fault = std::current_exception();
            }
            ++reported;
        }
    };

    job.Run(0);
    report();
    for (std::size_t k; (k = job.next.fetch_add(1)) < n;) {
        job.Run(k);
        report();
    }
    ThePool().Withdraw(&job);
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(job.m);
            const auto reportable = [&] {
                return done && !done_fault && reported < n && job.has_ended[reported] && !job.fault[reported];
            };
            job.cv.wait(lock, [&] { return (job.ended == n && job.inside == 0) || reportable(); });
            if (!reportable() && job.ended == n && job.inside == 0)
                break;
        }
        report();
    }
    for (const std::exception_ptr& e : job.fault)
        if (e)
            std::rethrow_exception(e);
    if (done_fault)
        std::rethrow_exception(done_fault);
}

// Vectors from this many values on are made and copied in pieces, each
// piece at least this long, and up to kShares pieces per thread, so that a
// thread that the system holds back leaves its share to the others.
constexpr std::size_t kLargeVector = std::size_t(1) << 18;
constexpr std::size_t kShares = 4;

// Makes the whole pages of the memory [p, p + bytes) present, in pieces at
// the same time, where the system knows how (MADV_POPULATE_WRITE, Linux
// 5.14); the contents stay as they are. Elsewhere nothing happens and the
// pages come as they are written.
void Populate(void* p, std::size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    static std::atomic<bool> unknown{false};
    if (unknown.load(std::memory_order_relaxed))
        return;
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t b = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
    if (e <= b)
        return;
    const std::size_t pages = (e - b) / page;
    const std::size_t n =
        std::clamp<std::size_t>(bytes / (kLargeVector * sizeof(double)), 1, kShares * Threads());
    ForEach(n, [&](std::size_t k) {
        const std::uintptr_t from = b + pages * k / n * page;
        const std::uintptr_t to = b + pages * (k + 1) / n * page;
        if (to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0 &&
            errno == EINVAL)
            unknown = true;
    });
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace

void Resize(std::vector<double>* v, std::size_t n)
{
    if (n <= v->capacity() || n < kLargeVector || Threads() <= 1 || on_piece) {
        v->resize(n);
        return;
    }
    std::vector<double> fresh;
    fresh.reserve(n);
    Populate(fresh.data(), n * sizeof(double));
    fresh.assign(v->begin(), v->end());
    fresh.resize(n);
    v->swap(fresh);
}

void Copy(const double* from, std::size_t n, std::vector<double>* to)
{
    if (n < kLargeVector || Threads() <= 1 || on_piece) {
        to->assign(from, from + n);
        return;
    }
    to->clear();
    Resize(to, n);
    double* out = to->data();
    const std::size_t pieces = std::clamp<std::size_t>(n / kLargeVector, 1, kShares * Threads());
    ForEach(pieces, [&](std::size_t k) {
        const std::size_t b = n * k / pieces, e = n * (k + 1) / pieces;
        std::copy(from + b, from + e, out + b);
    });
}

unsigned ThreadsFrom(const char* value, unsigned hardware)
{
    const unsigned fallback = std::clamp(hardware, 1u, MaxThreads);
    if (!value || !*value)
        return fallback;
    const char* end = value + std::strlen(value);
    unsigned long long v = 0;
    const auto [p, ec] = std::from_chars(value, end, v);
    if (p != end || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return fallback; // not wholly a decimal number
    if (ec == std::errc::result_out_of_range || v > MaxThreads)
        return MaxThreads;
    return v == 0 ? fallback : static_cast<unsigned>(v);
}

unsigned Threads() { return Count().load(std::memory_order_relaxed); }

void SetThreads(unsigned n) { Count().store(std::clamp(n, 1u, MaxThreads)); }

bool OnPiece() { return on_piece; }

void ForEach(std::size_t n, const std::function<void(std::size_t)>& piece) { Run(n, piece, nullptr); }

void ForEachInOrder(std::size_t n, const std::function<void(std::size_t)>& piece,
                    const std::function<void(std::size_t)>& done)
{
    Run(n, piece, &done);
}

Collect::Collect(std::string* into) : outer_(collect_into) { collect_into = into; }

Collect::~Collect() { collect_into = outer_; }

void VPrint(const char* fmt, va_list ap)
{
    if (!collect_into) {
        std::vprintf(fmt, ap);
        return;
    }
    char small[256];
    va_list again;
    va_copy(again, ap);
    const int len = std::vsnprintf(small, sizeof small, fmt, ap);
    if (len < 0) {
        va_end(again);
        return;
    }
    if (static_cast<std::size_t>(len) < sizeof small) {
        collect_into->append(small, static_cast<std::size_t>(len));
    } else {
        const std::size_t at = collect_into->size();
        collect_into->resize(at + static_cast<std::size_t>(len) + 1);
        std::vsnprintf(collect_into->data() + at, static_cast<std::size_t>(len) + 1, fmt, again);
        collect_into->resize(at + static_cast<std::size_t>(len));
    }
    va_end(again);
}

void Print(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    VPrint(fmt, ap);
    va_end(ap);
}

} // namespace NParallel
