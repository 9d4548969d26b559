// Shrinking a failing sequence of events to a short one that still fails: first the
// shortest tail that fails on its own, then delta debugging (ddmin) over what is left,
// until removing any single event makes the failure go away, or time runs out.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <vector>

namespace orvenna_test {

template <typename T> struct TShrunk {
    std::vector<T> Events;
    bool Minimal = false; // no single event can be left out (false if time ran out first)
    int Replays = 0;      // how often the predicate ran
};

// `fails` replays a sequence from the same starting state each time and tells whether
// the failure shows; it must hold for `events` itself.
template <typename T>
TShrunk<T> Shrink(std::vector<T> events, const std::function<bool(const std::vector<T>&)>& fails,
                  std::chrono::steady_clock::duration budget = std::chrono::minutes(2)) {
    const auto deadline = std::chrono::steady_clock::now() + budget;
    TShrunk<T> result;
    auto tryOn = [&](const std::vector<T>& candidate) {
        ++result.Replays;
        return fails(candidate);
    };
    auto timeLeft = [&] { return std::chrono::steady_clock::now() < deadline; };

    // A failure usually needs only the last few events before it: the shortest tail of
    // 1, 2, 4 … events that fails alone, then the shortest between that and its half.
    std::size_t tail = 1;
    while (tail < events.size() && timeLeft()) {
        if (tryOn(std::vector<T>(events.end() - std::ptrdiff_t(tail), events.end()))) {
            std::size_t low = tail / 2, high = tail; // low does not fail (or is 0), high does
            while (high - low > 1 && timeLeft()) {
                const std::size_t middle = (low + high) / 2;
                if (tryOn(std::vector<T>(events.end() - std::ptrdiff_t(middle), events.end()))) {
                    high = middle;
                } else {
                    low = middle;
                }
            }
            events.erase(events.begin(), events.end() - std::ptrdiff_t(high));
            break;
        }
        tail *= 2;
    }

    // ddmin: split into n chunks; keep a chunk alone or the rest without it whenever
    // that still fails, otherwise split finer.
    std::size_t n = 2;
    while (events.size() >= 2 && timeLeft()) {
        n = std::min(n, events.size());
        const std::size_t size = events.size();
        bool reduced = false;
        for (std::size_t i = 0; i < n && !reduced && timeLeft(); ++i) {
            const std::size_t begin = i * size / n, end = (i + 1) * size / n;
            std::vector<T> chunk(events.begin() + std::ptrdiff_t(begin),
                                 events.begin() + std::ptrdiff_t(end));
            if (n > 2 && tryOn(chunk)) {
                events = std::move(chunk);
                n = 2;
                reduced = true;
                break;
            }
            std::vector<T> rest(events.begin(), events.begin() + std::ptrdiff_t(begin));
            rest.insert(rest.end(), events.begin() + std::ptrdiff_t(end), events.end());
            if (tryOn(rest)) {
                events = std::move(rest);
                n = std::max<std::size_t>(n - 1, 2);
                reduced = true;
            }
        }
        if (!reduced) {
            if (n >= events.size()) {
                result.Minimal = true; // every single event was tried out and is needed
                break;
            }
            n = std::min(n * 2, events.size());
        }
    }
    if (events.size() == 1 && timeLeft()) {
        result.Minimal = !tryOn({});
    } else if (events.empty()) {
        result.Minimal = true;
    }
    result.Events = std::move(events);
    return result;
}

} // namespace orvenna_test
