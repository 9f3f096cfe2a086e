// The locked dictionary, the dictionary wrapper, the section lock, the multi-map and the list wrapper.
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Zof2.Collections.h"
#include "Zof2.SyncObjs.h"

using namespace Zof;

// Exercises the collection classes through their public calls, with small literal data and
// expected results worked out by hand. A recurring theme is the difference between calls that
// raise on a missing or duplicate key and those that answer false, and what then happens to the
// out value. Two tests start threads to check exclusion, and others check who frees owned values
// and which edits raise notifications. Each test builds its own objects, so their order does not
// matter.
TEST(ConcurrentDictionary, AddTryAddRemoveAndLaterPairsWin) {
    TConcurrentDictionary<std::string, int> d{{"a", 1}, {"a", 2}, {"b", 3}};
    EXPECT_EQ(d.GetItem("a"), 2);
    EXPECT_FALSE(d.TryAdd("a", 9));
    EXPECT_EQ(d.GetItem("a"), 2);
    EXPECT_THROW(d.Add("a", 9), EListError);
    EXPECT_FALSE(d.TryRemove("zz"));
    EXPECT_NO_THROW(d.Remove("zz"));
    EXPECT_TRUE(d.TryRemove("b"));
    EXPECT_EQ(d.Count(), 1u);
    EXPECT_THROW(d.GetItem("b"), EListError);
    int v = 0;
    EXPECT_FALSE(d.TryGetValue("b", v));
    EXPECT_TRUE(d.ContainsValue(2));
}

// The new value comes second and the expected current value third. A failed comparison leaves the
// entry alone, and a missing key is not added.
TEST(ConcurrentDictionary, TryUpdateComparesValues) {
    TConcurrentDictionary<std::string, std::string> d;
    d.Add("k", std::string("old"));
    EXPECT_FALSE(d.TryUpdate("k", "new", "other"));
    EXPECT_TRUE(d.TryUpdate("k", "new", std::string("o") + "ld")); // an equal value, not the stored object
    EXPECT_EQ(d.GetItem("k"), "new");
    EXPECT_FALSE(d.TryUpdate("missing", "x", "new"));
}

TEST(ConcurrentDictionary, ExactlyOneOfTwoThreadsAddsANewKey) {
    // One round could pass by luck of timing, so the race is run fifty times, each on a fresh
    // dictionary.
    for (int round = 0; round < 50; ++round) {
        TConcurrentDictionary<int, int> d;
        std::atomic<int> added{0};
        // TryAdd's bool counts as 0 or 1, so the sum is the number of winners; it is read only
        // after both joins.
        std::thread a([&] { added += d.TryAdd(round, 1); });
        std::thread b([&] { added += d.TryAdd(round, 2); });
        a.join();
        b.join();
        ASSERT_EQ(added, 1);
    }
}

TEST(SectionLock, TryLockFailsWhileAnotherThreadHoldsTheSection) {
    TCriticalSection section;
    // Building the lock object must not take the section; if it did, the other thread would block
    // in Lock and the wait for held would not end.
    TSectionLock mine(section);
    // held tells this thread that the section is taken, and release tells the other thread to give
    // it back, so TryLock runs while the section is surely occupied.
    std::atomic<bool> held{false}, release{false};
    std::thread other([&] {
        TSectionLock lock(section);
        lock.Lock();
        held = true;
        while (!release)
            std::this_thread::yield();
        lock.UnLock();
    });
    while (!held)
        std::this_thread::yield();
    // EXPECT and not ASSERT: returning here would destroy a thread that is still joinable, which
    // terminates the program.
    EXPECT_FALSE(mine.TryLock());
    // Has to come before the join, as the other thread spins until it sees this flag.
    release = true;
    other.join();
    EXPECT_TRUE(mine.TryLock());
    mine.UnLock();
}

TEST(DictionaryWrapper, ForwardsAndResetsTheOutValueOnAMiss) {
    TDictionaryWrapper<std::string, int> w({{"x", 1}, {"y", 2}});
    // The wrapper lives on the stack, so the shared pointer gets a deleter that does nothing. All
    // calls below then go through the interface.
    std::shared_ptr<IDictionary<std::string, int>> d(&w, [](auto*) {});
    // A non-zero start makes the reset to 0 on a miss visible.
    int v = 7;
    EXPECT_FALSE(d->TryGetValue("z", v));
    EXPECT_EQ(v, 0);
    EXPECT_THROW(d->GetItem("z"), EListError);
    EXPECT_THROW(d->Add("x", 3), EListError);
    d->Remove("z");
    int sum = 0, n = 0;
    // The enumerator starts before the first pair, so MoveNext must succeed before Current is
    // read.
    for (auto e = d->GetEnumerator(); e->MoveNext(); ++n)
        sum += e->Current().second;
    EXPECT_EQ(n, 2);
    EXPECT_EQ(sum, 3);
}

TEST(MultiMap, PairsKeysAndCounts) {
    TMultiMap<std::string, int> m;
    EXPECT_TRUE(m.Add("k", 1));
    EXPECT_FALSE(m.Add("k", 1));
    EXPECT_EQ(m.Count(), 1u);
    m.AddRange("k", {2, 3});
    m.Add("j", 2);
    // Count is the number of pairs, not keys: three values under "k" and one under "j" make 4.
    EXPECT_EQ(m.Count(), 4u);
    EXPECT_EQ(m.GetItems("k")->ToArray(), (std::vector<int>{1, 2, 3}));
    std::shared_ptr<IReadOnlyList<int>> values;
    EXPECT_FALSE(m.TryGetValues("none", values));
    EXPECT_FALSE(values);
    EXPECT_THROW(m.GetItems("none"), EListError);
    EXPECT_TRUE(m.Remove("j", 2));
    // Removing the last value of a key removes the key as well.
    EXPECT_FALSE(m.ContainsKey("j"));
    EXPECT_TRUE(m.ContainsValue(2)); // still held by "k"
    m.RemoveAll("k");
    EXPECT_FALSE(m.ContainsValue(2));
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.Count(), 0u);
}

TEST(MultiMap, OwnedValuesAreFreedWhenTheLastKeyDropsThem) {
    // Each destructor call adds one to a counter declared outside the map's block, so it can still
    // be read after the map is gone.
    struct TItem {
        int* Freed;
        ~TItem() { ++*Freed; }
    };
    int freed = 0;
    {
        TMultiMap<int, TItem*> m(doOwnsValues);
        auto* shared = new TItem{&freed};
        m.Add(1, shared);
        m.Add(2, shared);
        m.Add(2, new TItem{&freed});
        // The item is still held under key 2, so ownership must not free it yet.
        m.Remove(1, shared);
        EXPECT_EQ(freed, 0);
    }
    // Leaving the block frees both items once each, although one of them had been stored under two
    // keys.
    EXPECT_EQ(freed, 2);
    // Owning keys makes no sense for plain int, so the constructor raises. The extra parentheses
    // keep the comma between the template arguments from splitting the macro argument.
    EXPECT_THROW((TMultiMap<int, int>(doOwnsKeys)), EInvalidCast);
}

TEST(ListWrapper, QueriesAndTheirErrors) {
    struct Case {
        std::vector<int> items;
        const char* first;  // what First(even) raises or answers
        const char* single; // what Single() raises or answers
    };
    // Turns an answer or the message of an EInvalidOperation into text, so one table column can
    // hold either. Other exceptions pass through and fail the test.
    const auto run = [](auto f) -> std::string {
        try {
            return std::to_string(f());
        } catch (const EInvalidOperation& e) {
            return e.what();
        }
    };
    for (const Case& c : std::vector<Case>{
             {{}, "The list is empty.", "The list is empty."},
             {{1, 3}, "The list contains no matching element.", "The list contains more than one element."},
             {{1, 4, 6}, "4", "The list contains more than one element."},
             {{8}, "8", "8"}}) {
        TListWrapper<int> list(c.items);
        const TPredicate<int> even = [](int v) { return v % 2 == 0; };
        EXPECT_EQ(run([&] { return list.First(even); }), c.first);
        EXPECT_EQ(run([&] { return list.Single(); }), c.single);
    }
    TListWrapper<int> two(std::vector<int>{2, 4});
    int v = 5;
    EXPECT_FALSE(two.TryGetSingle(v));
    EXPECT_EQ(v, 0);
    EXPECT_THROW(two.Single([](int x) { return x > 0; }), EListContainsMoreThanOneMatchingElementException);
    EXPECT_EQ(two.Last([](int x) { return x > 0; }), 4);
    EXPECT_THROW(two.First(nullptr), EArgumentNilException);
    // Indexes count from 0, so 2 is the first one past the end of a two-item list.
    EXPECT_THROW(two.GetItem(2), EArgumentOutOfRangeException);
}

TEST(ListWrapper, EditingSortingSearchingAndNotifications) {
    std::vector<int> storage{5, 1, 4};
    std::vector<std::string> events;
    {
        TListWrapper<int> list(&storage, false);
        // The three items already in the storage cause no event, and neither do Sort, Move and
        // Exchange, as the expected log shows.
        list.SetOnNotify([&](const int& item, TCollectionNotification action) {
            events.push_back(std::to_string(item) + (action == TCollectionNotification::Added ? "+" : "-"));
        });
        list.Add(3);
        list.Sort();
        EXPECT_EQ(list.ToArray(), (std::vector<int>{1, 3, 4, 5}));
        std::ptrdiff_t at = -1;
        EXPECT_TRUE(list.BinarySearch(4, at));
        EXPECT_EQ(at, 2);
        // On a miss the position is where the value would be inserted: 2 belongs at index 1 of 1,
        // 3, 4, 5.
        EXPECT_FALSE(list.BinarySearch(2, at));
        EXPECT_EQ(at, 1);
        list.Move(0, 3);
        EXPECT_EQ(list.ToArray(), (std::vector<int>{3, 4, 5, 1}));
        // The exchange gives 1, 4, 5, 3 and the removal 1, 5, 3. The capacity of 2 then cuts off
        // the 3 and reports it as removed.
        list.Exchange(0, 3);
        list.Remove(4);
        list.SetCapacity(2);
        EXPECT_EQ(list.ToArray(), (std::vector<int>{1, 5}));
        EXPECT_EQ(list.LastIndexOf(5), 1);
    }
    EXPECT_EQ(storage, (std::vector<int>{1, 5})); // not owned: the vector outlives the wrapper
    // There is no event for 1 or 5, so destroying a wrapper that does not own its vector reports
    // nothing.
    EXPECT_EQ(events, (std::vector<std::string>{"3+", "4-", "3-"}));
}
