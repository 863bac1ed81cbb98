// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

TEST(Semaphore, CountsPostsAndRefusesWhenEmpty) {
    Semaphore posts(0);
    EXPECT_FALSE(posts.try_acquire());
    EXPECT_FALSE(posts.try_acquire_for(std::chrono::milliseconds(0)));
    posts.release();
    posts.release(2);
    for (int n = 0; n < 3; ++n) EXPECT_TRUE(posts.try_acquire()) << n;
    EXPECT_FALSE(posts.try_acquire());
    posts.release();
    EXPECT_TRUE(posts.try_acquire_for(std::chrono::milliseconds(0)));
}

// A lock of count 1 taken by several threads at once, with blocking and
// non-blocking takers as the engine has them: every taker gets it in turn,
// never two at once, and none is left asleep while it is free (a lost
// wake-up leaves the test hanging until ctest's timeout).
TEST(Semaphore, ALockOfCountOneHandsOverBetweenThreads) {
    Semaphore lock(1);
    std::atomic<int> holders{0};
    std::atomic<bool> overlap{false};
    long sections = 0;  // guarded by the lock itself
    const int rounds = 20000;
    auto take = [&](bool blocking) {
        for (int n = 0; n < rounds; ++n) {
            if (blocking) {
                lock.acquire();
            } else {
                while (!lock.try_acquire()) std::this_thread::yield();
            }
            if (holders.fetch_add(1) != 0) overlap = true;
            ++sections;
            holders.fetch_sub(1);
            lock.release();
        }
    };
    std::vector<std::thread> threads;
    threads.emplace_back(take, true);
    threads.emplace_back(take, true);
    threads.emplace_back(take, false);
    for (std::thread& t : threads) t.join();
    EXPECT_FALSE(overlap.load());
    EXPECT_EQ(sections, 3L * rounds);
    EXPECT_TRUE(lock.try_acquire());
    EXPECT_FALSE(lock.try_acquire());
}

// A post made before the waiter sleeps and a post made while it sleeps both
// wake it: the handshake of the search thread's cycle, many times over.
TEST(Semaphore, PostsWakeTheWaiterWhenEverTheyCome) {
    Semaphore go(0);
    Semaphore done(0);
    const int cycles = 20000;
    std::thread waiter([&] {
        for (int n = 0; n < cycles; ++n) {
            go.acquire();
            done.release();
        }
    });
    for (int n = 0; n < cycles; ++n) {
        go.release();
        done.acquire();
    }
    waiter.join();
    EXPECT_FALSE(go.try_acquire());
    EXPECT_FALSE(done.try_acquire());
}

}  // namespace
