// SPDX-License-Identifier: GPL-3.0-or-later
// A counting semaphore on a mutex and a condition variable, used for the
// engine's locks and wake-up posts in place of std::counting_semaphore.
//
// Why not the standard one: the library of the compilers we build with (GCC
// 12's libstdc++) can lose a wake-up. Its acquire reads the counter, spins on
// try-acquire, then sleeps until the counter differs from the value it read
// first; a release that sets the counter back to that value in between is
// never seen, and the waiter sleeps while the semaphore is free. The engine
// hung on exactly that ("undo" waiting for a free position lock). Here the
// counter is read and slept on under one mutex, so a release cannot fall
// between the test and the sleep.
//
// The mutex and the condition are never destroyed: the engine's semaphores
// live in its global state, and a thread may still sleep on one while the
// process exits (the search thread on its wake-up post), where destroying
// the condition would wait for it for ever.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <new>

class Semaphore {
public:
    explicit Semaphore(int64_t count) : sync_(*new (storage_) Sync), count_(count) {}
    ~Semaphore() = default;  // sync_ is left as it is (see above)
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void acquire() {
        std::unique_lock<std::mutex> hold(sync_.mutex);
        sync_.available.wait(hold, [this] { return count_ > 0; });
        --count_;
    }

    bool try_acquire() {
        const std::lock_guard<std::mutex> hold(sync_.mutex);
        if (count_ == 0) return false;
        --count_;
        return true;
    }

    template <typename Rep, typename Period>
    bool try_acquire_for(const std::chrono::duration<Rep, Period>& wait) {
        std::unique_lock<std::mutex> hold(sync_.mutex);
        if (!sync_.available.wait_for(hold, wait, [this] { return count_ > 0; })) return false;
        --count_;
        return true;
    }

    void release(int64_t update = 1) {
        {
            const std::lock_guard<std::mutex> hold(sync_.mutex);
            count_ += update;
        }
        sync_.available.notify_all();
    }

private:
    struct Sync {
        std::mutex mutex;
        std::condition_variable available;
    };
    alignas(Sync) unsigned char storage_[sizeof(Sync)];
    Sync& sync_;
    int64_t count_;
};
