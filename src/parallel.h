// parallel.h: large tasks cut into pieces that run at the same time.
//
// A piece writes only what belongs to it, so that the result is the same
// however many threads there are and in whichever order they finish.
#pragma once

#include <cstddef>
#include <functional>

namespace NParallel {

// The threads that one large task may use: the machine's, at most 8.
unsigned Threads();

// Runs piece(k) for k = 0 .. n-1 at the same time, piece(0) on this thread.
// Returns when every piece has ended; the exception of the first piece (by
// k) that threw is thrown again here. Where no more threads can be
// started, the remaining pieces run here, one after the other.
void ForEach(std::size_t n, const std::function<void(std::size_t)>& piece);

}  // namespace NParallel
