// parallel.cpp: pieces of a large task on threads of their own.
#include "parallel.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace NParallel {

unsigned Threads()
{
    static const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
    return n;
}

void ForEach(std::size_t n, const std::function<void(std::size_t)>& piece)
{
    std::vector<std::exception_ptr> fault(n);
    auto run = [&](std::size_t k) {
        try {
            piece(k);
        } catch (...) {
            fault[k] = std::current_exception();
        }
    };
    std::vector<std::thread> pool;
    std::size_t started = 1;  // pieces 1 .. started-1 run on threads
    try {
        pool.reserve(n > 0 ? n - 1 : 0);
        for (; started < n; ++started)
            pool.emplace_back(run, started);
    } catch (const std::exception&) {
        // No thread (or no memory for one) to be had: the rest run here.
    }
    if (n > 0)
        run(0);
    for (std::size_t k = started; k < n; ++k)
        run(k);
    for (std::thread& t : pool)
        t.join();
    for (const std::exception_ptr& e : fault)
        if (e)
            std::rethrow_exception(e);
}

}  // namespace NParallel
