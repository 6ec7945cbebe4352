// Tests of the pieces of a large task run at the same time: the thread
// count and TOVRA2_THREADS, which piece runs where, the order of ForEachInOrder,
// faults, the text a piece collects, and the large vectors made in pieces.
#include "parallel.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "support/capture.h"
#include "support/threads.h"

namespace {

// The threads of this process.
unsigned ProcessThreads()
{
    unsigned n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

TEST(Parallel, TheCountFromTheEnvironment)
{
    constexpr unsigned M = NParallel::MaxThreads;
    struct Case {
        const char* value;
        unsigned hardware, threads;
    };
    const Case cases[] = {
        {nullptr, 15, 15}, // not set: the machine's
        {"", 15, 15},
        {"1", 15, 1}, // everything on the calling thread
        {"4", 15, 4},
        {"40", 15, 40}, // more than the machine has
        {"256", 15, 256},
        {"257", 15, M}, // huge values: the most
        {"99999999999999999999999", 15, M},
        {"0", 15, 15}, // not a positive number: ignored
        {"-2", 15, 15},
        {"+4", 15, 15},
        {" 4", 15, 15},
        {"4 ", 15, 15},
        {"4x", 15, 15},
        {"four", 15, 15},
        {"0x10", 15, 15},
        {nullptr, 0, 1}, // a machine that says nothing: one
        {nullptr, 1000, M},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NParallel::ThreadsFrom(c.value, c.hardware), c.threads)
            << (c.value ? c.value : "(not set)") << " on " << c.hardware;
}

TEST(Parallel, EveryPieceRunsOnce)
{
    EXPECT_GE(NParallel::Threads(), 1u);
    EXPECT_LE(NParallel::Threads(), NParallel::MaxThreads);
    for (unsigned threads : {1u, 3u, 16u}) {
        support::Threads t(threads);
        for (std::size_t n : {0, 1, 3, 40}) {
            std::vector<std::atomic<int>> runs(n);
            NParallel::ForEach(n, [&](std::size_t k) { ++runs[k]; });
            for (std::size_t k = 0; k < n; ++k)
                EXPECT_EQ(runs[k], 1) << "piece " << k << " of " << n << ", " << threads << " threads";
        }
    }
}

// Which thread runs which piece: piece 0 the calling one; no more threads
// than the count; with one thread (and in a piece) the calling thread
// alone, without a thread started.
TEST(Parallel, WherePiecesRun)
{
    const std::thread::id me = std::this_thread::get_id();
    auto threads_of = [&](std::size_t n, bool* zero_here) {
        std::mutex m;
        std::set<std::thread::id> ids;
        NParallel::ForEach(n, [&](std::size_t k) {
            // Long enough pieces that others have time to join.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> lock(m);
            ids.insert(std::this_thread::get_id());
            if (k == 0)
                *zero_here = std::this_thread::get_id() == me;
        });
        return ids;
    };
    {
        support::Threads t(3);
        bool zero_here = false;
        const std::set<std::thread::id> ids = threads_of(30, &zero_here);
        EXPECT_TRUE(zero_here);
        EXPECT_LE(ids.size(), 3u);
        EXPECT_GE(ids.size(), 1u);
    }
    {
        support::Threads t(1);
        const unsigned before = ProcessThreads();
        bool zero_here = false;
        const std::set<std::thread::id> ids = threads_of(30, &zero_here);
        EXPECT_EQ(ids, std::set<std::thread::id>{me});
        EXPECT_EQ(ProcessThreads(), before);
        EXPECT_FALSE(NParallel::OnPiece());
    }
    {
        // A task in a piece runs on that piece's thread.
        support::Threads t(4);
        std::atomic<int> elsewhere{0}, nested{0};
        NParallel::ForEach(4, [&](std::size_t) {
            EXPECT_TRUE(NParallel::OnPiece());
            const std::thread::id outer = std::this_thread::get_id();
            NParallel::ForEach(5, [&](std::size_t) {
                ++nested;
                if (std::this_thread::get_id() != outer)
                    ++elsewhere;
            });
        });
        EXPECT_EQ(nested, 20);
        EXPECT_EQ(elsewhere, 0);
        EXPECT_FALSE(NParallel::OnPiece());
    }
    {
        // A task of one piece is the caller's own: what it cuts into pieces
        // runs at the same time.
        support::Threads t(4);
        NParallel::ForEach(1, [&](std::size_t) { EXPECT_FALSE(NParallel::OnPiece()); });
    }
}

TEST(Parallel, TheFirstFaultIsThrownAfterEveryPieceEnded)
{
    for (unsigned threads : {1u, 4u}) {
        support::Threads t(threads);
        std::vector<std::atomic<int>> runs(6);
        try {
            NParallel::ForEach(6, [&](std::size_t k) {
                ++runs[k];
                if (k == 2 || k == 5)
                    throw std::runtime_error("piece " + std::to_string(k));
            });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "piece 2");
        }
        for (const std::atomic<int>& r : runs)
            EXPECT_EQ(r, 1);
    }
}

// done(k) on the calling thread, in order, once pieces 0 .. k have ended;
// the pieces end in another order (the later ones are shorter).
TEST(Parallel, InOrderReportsEachPieceOnceItAndThoseBeforeEnded)
{
    const std::thread::id me = std::this_thread::get_id();
    for (unsigned threads : {1u, 2u, 8u}) {
        support::Threads t(threads);
        constexpr std::size_t n = 24;
        std::vector<std::atomic<bool>> ended(n);
        std::vector<std::size_t> order;
        NParallel::ForEachInOrder(
            n,
            [&](std::size_t k) {
                std::this_thread::sleep_for(std::chrono::microseconds(200 * (n - k)));
                ended[k] = true;
            },
            [&](std::size_t k) {
                EXPECT_EQ(std::this_thread::get_id(), me);
                EXPECT_FALSE(NParallel::OnPiece());
                for (std::size_t q = 0; q <= k; ++q)
                    EXPECT_TRUE(ended[q]) << "piece " << q << " at done(" << k << ")";
                order.push_back(k);
            });
        std::vector<std::size_t> want(n);
        for (std::size_t k = 0; k < n; ++k)
            want[k] = k;
        EXPECT_EQ(order, want) << threads << " threads";
    }
}

// After a piece that threw, no done; the fault comes once all pieces ended.
// A fault of done itself ends the reports, too.
TEST(Parallel, InOrderStopsReportingAtAFault)
{
    for (unsigned threads : {1u, 4u}) {
        support::Threads t(threads);
        std::vector<std::atomic<int>> runs(10);
        std::vector<std::size_t> done;
        try {
            NParallel::ForEachInOrder(
                10,
                [&](std::size_t k) {
                    ++runs[k];
                    if (k == 6)
                        throw std::runtime_error("piece 6");
                },
                [&](std::size_t k) { done.push_back(k); });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "piece 6");
        }
        EXPECT_EQ(done, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5})) << threads << " threads";
        for (const std::atomic<int>& r : runs)
            EXPECT_EQ(r, 1);

        done.clear();
        try {
            NParallel::ForEachInOrder(
                5, [&](std::size_t) {},
                [&](std::size_t k) {
                    done.push_back(k);
                    if (k == 1)
                        throw std::runtime_error("done 1");
                });
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "done 1");
        }
        EXPECT_EQ(done, (std::vector<std::size_t>{0, 1}));
    }
}

// Tasks started by several threads at once share the pool.
TEST(Parallel, TasksFromSeveralThreadsAtOnce)
{
    support::Threads t(4);
    std::vector<std::vector<int>> sums(6, std::vector<int>(50));
    std::vector<std::thread> callers;
    for (std::size_t c = 0; c < sums.size(); ++c)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 20; ++round)
                NParallel::ForEach(50, [&](std::size_t k) { sums[c][k] += static_cast<int>(k); });
        });
    for (std::thread& c : callers)
        c.join();
    for (const std::vector<int>& s : sums)
        for (std::size_t k = 0; k < s.size(); ++k)
            EXPECT_EQ(s[k], 20 * static_cast<int>(k));
}

TEST(Parallel, CollectedTextAndPrintedText)
{
    std::string outer, inner;
    const support::Printed out = support::Capture([&] {
        NParallel::Print("to %s ", "stdout");
        {
            NParallel::Collect c1(&outer);
            NParallel::Print("%d,", 1);
            {
                NParallel::Collect c2(&inner);
                NParallel::Print("%s", std::string(300, 'x').c_str()); // beyond a small buffer
            }
            NParallel::Print("%d", 2);
        }
        NParallel::Print("again\n");
    });
    EXPECT_EQ(out.out, "to stdout again\n");
    EXPECT_EQ(outer, "1,2");
    EXPECT_EQ(inner, std::string(300, 'x'));

    // Each piece collects on its own thread.
    support::Threads t(4);
    std::vector<std::string> texts(12);
    NParallel::ForEach(12, [&](std::size_t k) {
        NParallel::Collect c(&texts[k]);
        for (int n = 0; n < 100; ++n)
            NParallel::Print("%zu;", k);
    });
    for (std::size_t k = 0; k < texts.size(); ++k) {
        std::string want;
        for (int n = 0; n < 100; ++n)
            want += std::to_string(k) + ";";
        EXPECT_EQ(texts[k], want);
    }
}

// The vectors made and copied in pieces hold what the plain operations
// give, fresh or reused, grown from a vector with values or not.
TEST(Parallel, LargeVectorsInPiecesAsPlainOnes)
{
    std::vector<double> src(1000003);
    for (std::size_t i = 0; i < src.size(); ++i)
        src[i] = 0.5 * static_cast<double>(i) - 3;
    for (unsigned threads : {1u, 7u}) {
        support::Threads t(threads);
        for (std::size_t n : {0ul, 5ul, 300000ul, 1000003ul}) {
            std::vector<double> c = {9, 8};
            NParallel::Copy(src.data(), n, &c);
            EXPECT_EQ(c, std::vector<double>(src.begin(), src.begin() + static_cast<long>(n))) << n;
            NParallel::Copy(src.data(), n, &c); // into room it has
            EXPECT_EQ(c, std::vector<double>(src.begin(), src.begin() + static_cast<long>(n))) << n;

            std::vector<double> r = {1, 2, 3}, plain = r;
            NParallel::Resize(&r, n);
            plain.resize(n);
            EXPECT_EQ(r, plain) << n;
        }
    }
}

} // namespace
