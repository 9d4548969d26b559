// The shrinking of failing sequences, on predicates whose smallest failing
// sequences are known.
#include "Shrink.h"

#include <gtest/gtest.h>
#include <random>

using namespace orvenna_test;

namespace {

using Sequence = std::vector<int>;

// Whether `needle` occurs in `haystack` in order, not necessarily side by side.
bool Contains(const Sequence& haystack, const Sequence& needle) {
    std::size_t k = 0;
    for (const int item : haystack) {
        k += k < needle.size() && item == needle[k];
    }
    return k == needle.size();
}

TEST(Shrink, FindsTheFewEventsAFailureNeedsWhereverTheyLie) {
    std::mt19937 random(5);
    Sequence events;
    for (int i = 0; i < 3000; ++i) {
        events.push_back(int(random() % 50) + 100); // noise that plays no part
    }
    // The failure needs a 3, later a 5 and later a 7, spread over the whole run.
    events[17] = 3;
    events[1400] = 5;
    events[2990] = 7;
    int calls = 0;
    const TShrunk<int> shrunk = Shrink<int>(events, [&](const Sequence& candidate) {
        ++calls;
        return Contains(candidate, {3, 5, 7});
    });
    EXPECT_EQ(shrunk.Events, (Sequence{3, 5, 7}));
    EXPECT_TRUE(shrunk.Minimal);
    EXPECT_EQ(shrunk.Replays, calls);
    EXPECT_LT(calls, 400) << "delta debugging needs far fewer replays than events squared";
}

TEST(Shrink, AFailureAtTheEndIsFoundInTheShortestTail) {
    Sequence events(100000, 1);
    events.back() = 9;
    events[events.size() - 4] = 8;
    const TShrunk<int> shrunk = Shrink<int>(events, [](const Sequence& candidate) {
        return Contains(candidate, {8, 9});
    });
    EXPECT_EQ(shrunk.Events, (Sequence{8, 9}));
    EXPECT_TRUE(shrunk.Minimal);
    EXPECT_LT(shrunk.Replays, 60);
}

TEST(Shrink, EveryEventLeftIsNeededWhateverThePredicate) {
    // A failure that needs at least four events of value 2 and one of 4 before them.
    std::mt19937 random(11);
    Sequence events;
    for (int i = 0; i < 500; ++i) {
        events.push_back(int(random() % 6));
    }
    const auto fails = [](const Sequence& candidate) {
        int twos = 0;
        bool four = false;
        for (const int item : candidate) {
            four = four || item == 4;
            twos += four && item == 2;
        }
        return twos >= 4;
    };
    ASSERT_TRUE(fails(events));
    const TShrunk<int> shrunk = Shrink<int>(events, fails);
    EXPECT_EQ(shrunk.Events, (Sequence{4, 2, 2, 2, 2}));
    ASSERT_TRUE(shrunk.Minimal);
    for (std::size_t i = 0; i < shrunk.Events.size(); ++i) {
        Sequence without = shrunk.Events;
        without.erase(without.begin() + std::ptrdiff_t(i));
        EXPECT_FALSE(fails(without)) << "event " << i << " could have been left out";
    }
}

TEST(Shrink, ASingleEventThatFailsAloneIsMinimalOnlyIfNothingAtAllPasses) {
    const TShrunk<int> alone =
        Shrink<int>({1, 2, 3}, [](const Sequence& candidate) { return Contains(candidate, {2}); });
    EXPECT_EQ(alone.Events, (Sequence{2}));
    EXPECT_TRUE(alone.Minimal);
    // A failure that shows even with no events at all is not the events' doing.
    const TShrunk<int> always = Shrink<int>({1, 2, 3}, [](const Sequence&) { return true; });
    EXPECT_LE(always.Events.size(), 1u);
    EXPECT_FALSE(always.Minimal && always.Events.size() == 1);
}

TEST(Shrink, StopsWhenTheTimeIsUpAndSaysSo) {
    Sequence events(2000);
    for (int i = 0; i < 2000; ++i) {
        events[std::size_t(i)] = i;
    }
    // Every even event is needed: nothing can be shrunk far, and there is no time.
    const TShrunk<int> shrunk = Shrink<int>(
        events,
        [](const Sequence& candidate) {
            int evens = 0;
            for (const int item : candidate) {
                evens += item % 2 == 0;
            }
            return evens == 1000;
        },
        std::chrono::milliseconds(0));
    EXPECT_FALSE(shrunk.Minimal);
    EXPECT_EQ(shrunk.Events.size(), events.size());
}

} // namespace
