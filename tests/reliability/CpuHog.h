// Keeps the machine's processors busy while a test runs, as a loaded machine would: one
// spinning thread per processor and one more, each stopped when the hog ends or its time
// is up, whichever comes first, so that a test that hangs cannot leave it running.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace orvenna_test {

class TCpuHog {
  public:
    explicit TCpuHog(std::chrono::seconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        const unsigned count = std::max(1u, std::thread::hardware_concurrency()) + 1;
        for (unsigned i = 0; i < count; ++i) {
            threads_.emplace_back([this, deadline] {
                // The clock is read now and then only: the loop is the load.
                for (std::uint64_t spins = 1; !stop_.load(std::memory_order_relaxed); ++spins) {
                    if ((spins & 0xFFFF) == 0 && std::chrono::steady_clock::now() >= deadline) {
                        break;
                    }
                }
            });
        }
    }
    ~TCpuHog() {
        stop_ = true;
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }
    TCpuHog(const TCpuHog&) = delete;
    TCpuHog& operator=(const TCpuHog&) = delete;

  private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

} // namespace orvenna_test
