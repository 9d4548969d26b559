// Ends the process with a report when the window stops answering.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace orvenna_test {

// Ends the process with a report when the window stops answering: an event that has
// not come back after `limit` is a hang, which no check after the event can see.
class TWatchdog {
  public:
    TWatchdog(std::chrono::seconds limit, std::function<std::string()> report)
        : report_(std::move(report)), thread_([this, limit] { Watch(limit); }) {}
    ~TWatchdog() { Stop(); }
    void Beat() { beats_.fetch_add(1, std::memory_order_relaxed); }
    // Stops watching, for good: what comes after (a failure's report, which replays the
    // events again and again) may take as long as it needs.
    void Stop() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

  private:
    void Watch(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        std::uint64_t seen = beats_.load();
        while (!wake_.wait_for(lock, limit, [this] { return stop_; })) {
            const std::uint64_t now = beats_.load();
            if (now == seen) {
                std::fprintf(stderr, "The window has not answered for %lld s: a hang.\n%s\n",
                             static_cast<long long>(limit.count()), report_().c_str());
                std::fflush(stderr);
                std::abort();
            }
            seen = now;
        }
    }

    std::function<std::string()> report_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::atomic<std::uint64_t> beats_{0};
    std::thread thread_;
};

} // namespace orvenna_test
