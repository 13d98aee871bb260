// The ordered worker pool: jobs come back in the order given, whatever order the workers
// finish them in; a stop drops the jobs not started and ends the threads without a hang.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ordered_work.h"

namespace {

struct Numbered {
    int index = -1;
    long square = 0;
};

TEST(OrderedWork, JobsComeBackInTheOrderGiven) {
    for (int threads : {0, 1, 3}) {
        SCOPED_TRACE(threads);
        // Every third job is slow, so later jobs are done before it.
        platform::OrderedWork<Numbered> work(threads, [](Numbered& j) {
            if (j.index % 3 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
            j.square = long(j.index) * j.index;
        });
        EXPECT_EQ(work.Threads(), threads);
        std::vector<int> order;
        Numbered done;
        // Fed as the export feeds it: a few in flight, the oldest taken when that many wait.
        for (int k = 0; k < 200; ++k) {
            while (work.Pending() >= 4) {
                ASSERT_TRUE(work.Take(&done));
                EXPECT_EQ(done.square, long(done.index) * done.index);
                order.push_back(done.index);
            }
            work.Put(Numbered{k, 0});
            while (work.Ready()) {
                ASSERT_TRUE(work.Take(&done));
                order.push_back(done.index);
            }
        }
        while (work.Take(&done)) order.push_back(done.index);
        ASSERT_EQ(order.size(), 200u);
        for (int k = 0; k < 200; ++k) EXPECT_EQ(order[size_t(k)], k);
        EXPECT_EQ(work.Pending(), 0u);
    }
}

TEST(OrderedWork, StopDropsWhatWasNotStartedAndEndsTheThreads) {
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> ran{0};
    {
        // Job 0 is done at once; the others hold their worker until released.
        platform::OrderedWork<Numbered> work(2, [&](Numbered& j) {
            if (j.index > 0) {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return release; });
            }
            ++ran;
        });
        for (int k = 0; k < 50; ++k) work.Put(Numbered{k, 0});
        Numbered first;
        ASSERT_TRUE(work.Take(&first));
        EXPECT_EQ(first.index, 0);
        // A failed write: the stage stops while two jobs run and the rest wait.
        std::thread releaser([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::lock_guard<std::mutex> lock(m);
            release = true;
            cv.notify_all();
        });
        work.Stop();
        releaser.join();
        EXPECT_EQ(work.Threads(), 0);
        EXPECT_EQ(work.Pending(), 0u);
        EXPECT_FALSE(work.Take(&first));
        EXPECT_LE(ran.load(), 3);  // job 0 and the two running; the 47 waiting never ran
        work.Stop();               // again, as the destructor does: nothing left to do
    }
    // The destructor ends a pool with jobs still pending, without a hang.
    {
        platform::OrderedWork<Numbered> work(3, [](Numbered& j) { j.square = j.index; });
        for (int k = 0; k < 20; ++k) work.Put(Numbered{k, 0});
    }
}

}  // namespace
