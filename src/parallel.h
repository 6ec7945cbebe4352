// parallel.h: large tasks cut into pieces that run at the same time.
//
// What a piece may touch: a piece writes only what belongs to it (its own
// slots of a result, its own part of a file's scans or parameter sets, its
// own buffers), so that the result is the same however many threads there
// are and in whichever order they finish. A piece does not print, does not
// change the registry of online files (no NOlm::Changed, OloAdd, SelNew ...)
// and does not read or keep a remembered answer; it asks nothing and reads
// no input. What a piece would print it collects with Collect and Print
// below, and the calling thread prints it (ForEachInOrder).
//
// How many threads: the machine's hardware threads (those the process may
// run on), or the value of the environment variable TOVRA2_THREADS when it
// is a positive decimal number (nothing else in it; a value that is not
// such a number is ignored, values beyond MaxThreads count as MaxThreads).
// With one thread everything runs on the calling thread and no thread is
// started. The threads are started when first needed and kept for the run.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace NParallel {

// The most threads that TOVRA2_THREADS can ask for.
inline constexpr unsigned MaxThreads = 256;

// The threads that one large task may use (the calling thread included):
// at least 1, at most MaxThreads.
unsigned Threads();

// The count that TOVRA2_THREADS with the text value (null: not set) gives
// on a machine of hardware threads: how Threads() reads the variable.
unsigned ThreadsFrom(const char* value, unsigned hardware);

// Sets the count that Threads() gives from now on, clamped to 1 ..
// MaxThreads: for tests and benchmarks that compare one thread with many in
// one run. Not while pieces run.
void SetThreads(unsigned n);

// Whether the calling thread is running a piece. A ForEach or
// ForEachInOrder called from a piece runs all its pieces there, one after
// the other, so that pieces never wait for pieces.
bool OnPiece();

// Runs piece(k) for k = 0 .. n-1 at the same time, piece(0) on this thread,
// on at most Threads() threads (pieces beyond them wait for a free one).
// Returns when every piece has ended; the exception of the first piece (by
// k) that threw is thrown again here. Where no more threads can be
// started, the remaining pieces run here, one after the other.
void ForEach(std::size_t n, const std::function<void(std::size_t)>& piece);

// As ForEach, and done(k) on the calling thread (not as a piece) for k = 0,
// 1, ... in order, each once pieces 0 .. k have ended: the place to print
// what piece k collected. Pieces are taken in order of k; the calling
// thread takes pieces too and calls done between them, so done(k) comes at
// most one piece's time after piece k and those before it ended. After a
// piece that threw, done is not called again; its exception (or the first
// one that done threw) is thrown again once every piece has ended.
void ForEachInOrder(std::size_t n, const std::function<void(std::size_t)>& piece,
                    const std::function<void(std::size_t)>& done);

// Large vectors of doubles. Fresh memory is made present by the system a
// page at a time as a thread first writes it, which for a vector of
// millions of values costs more than the writing itself; these make the
// pages of a large vector present in pieces at the same time (where the
// system can) and copy in pieces. The values are those of the plain
// vector operations.

// As v->resize(n) (new values 0).
void Resize(std::vector<double>* v, std::size_t n);
// As to->assign(from, from + n).
void Copy(const double* from, std::size_t n, std::vector<double>* to);

// While a Collect lives, what Print and VPrint print on its thread is
// appended to *into instead of going to the standard output. Collects on
// one thread nest; the innermost collects.
class Collect {
  public:
    explicit Collect(std::string* into);
    ~Collect();
    Collect(const Collect&) = delete;
    Collect& operator=(const Collect&) = delete;

  private:
    std::string* outer_;
};

// printf on the standard output, or into the text of this thread's Collect.
void Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void VPrint(const char* fmt, va_list ap);

} // namespace NParallel
