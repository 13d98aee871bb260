// A small pool of worker threads that does jobs in any order and hands them back in the
// order they were given, so that a bulk export can format on several cores and still
// write its bytes in sequence. The C++ standard library's threads alone: it builds and
// behaves the same on every system the programs run on.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform {

// The worker threads a stage may start beside the thread that feeds it: one core is left
// to the feeder, at most `most`; 0 on a single core (the work is then done inline).
inline int WorkerThreads(int most) {
    unsigned cores = std::thread::hardware_concurrency();  // 0: not known
    int spare = cores > 1 ? int(cores) - 1 : 0;
    return std::min(spare, most);
}

template <class Job>
class OrderedWork {
public:
    // work(job) runs on one of `threads` worker threads. Where no thread can be started
    // (or threads is 0), Put does the job on the caller's thread before it returns.
    OrderedWork(int threads, std::function<void(Job&)> work) : work_(std::move(work)) {
        for (int k = 0; k < threads; ++k) {
            try {
                workers_.emplace_back([this] { Serve(); });
            } catch (const std::system_error&) {
                break;  // the threads started so far do the work
            }
        }
    }
    ~OrderedWork() { Stop(); }
    OrderedWork(const OrderedWork&) = delete;
    OrderedWork& operator=(const OrderedWork&) = delete;

    int Threads() const { return int(workers_.size()); }

    // Hands a job to the workers. Not after Stop.
    void Put(Job job) {
        auto slot = std::make_unique<Slot>();
        slot->job = std::move(job);
        Slot* s = slot.get();
        if (workers_.empty()) {
            work_(s->job);
            s->done = true;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.push_back(std::move(slot));
        if (!s->done) {
            waiting_.push_back(s);
            wake_.notify_one();
        }
    }

    // Jobs handed over and not yet taken back.
    size_t Pending() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return slots_.size();
    }

    // Whether the oldest job not yet taken back is done, so that Take would not wait.
    bool Ready() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return !slots_.empty() && slots_.front()->done;
    }

    // Waits for the oldest job not yet taken back to be done and moves it to *job; false
    // when no job is pending.
    bool Take(Job* job) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (slots_.empty()) return false;
        Slot* s = slots_.front().get();
        done_.wait(lock, [s] { return s->done; });
        *job = std::move(s->job);
        slots_.pop_front();
        return true;
    }

    // Drops the jobs not yet started, waits for those running and ends the threads; what
    // was pending is gone. For a stage that stops on a failure; the destructor does it too.
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            waiting_.clear();
        }
        wake_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
        std::lock_guard<std::mutex> lock(mutex_);
        slots_.clear();
    }

private:
    struct Slot {
        Job job;
        bool done = false;  // under mutex_ once the slot is queued
    };

    void Serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
            if (stopping_) return;
            Slot* s = waiting_.front();
            waiting_.pop_front();
            lock.unlock();
            work_(s->job);  // the slot stays: only Take (after done) or Stop removes it
            lock.lock();
            s->done = true;
            done_.notify_all();
        }
    }

    std::function<void(Job&)> work_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;  // a job is waiting, or the workers stop
    std::condition_variable done_;  // a job is done
    std::deque<std::unique_ptr<Slot>> slots_;  // in the order given, until taken back
    std::deque<Slot*> waiting_;                // not yet started, in the order given
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace platform
