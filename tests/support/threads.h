// The thread count of the pieces that run at the same time (NParallel), set
// for a while: for tests that hold the results of many threads and of one
// equal.
//
//     for (unsigned n : {1u, 8u}) {
//         support::Threads threads(n);
//         ... the same work, its results kept per n ...
//     }
#pragma once

#include "parallel.h"

namespace support {

// NParallel::Threads() gives n while this lives; afterwards what it gave
// before.
class Threads {
  public:
    explicit Threads(unsigned n) : saved_(NParallel::Threads()) { NParallel::SetThreads(n); }
    ~Threads() { NParallel::SetThreads(saved_); }
    Threads(const Threads&) = delete;
    Threads& operator=(const Threads&) = delete;

  private:
    unsigned saved_;
};

} // namespace support
