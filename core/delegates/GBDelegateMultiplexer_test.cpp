/*
 * Drives the multiplexers with listeners that log their names, so an expectation can compare a
 * whole delivery sequence. The ping helper sends one message and returns the log, and consecutive
 * calls show how adding, removing or releasing a delegate changed the list. Later tests pass a
 * null argument, work on a list of weak pointers directly, and change a multiplexer on one thread
 * while another delivers. The local shared pointers own the listeners, so the point where one is
 * dropped is part of the scenario.
 */
#include "core/delegates/GBDelegateMultiplexer.h"
#include "core/delegates/MPThreadSafeDelegateMultiplexer.h"

#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace {

struct Listener {
    virtual ~Listener() = default;
    virtual void ping(std::vector<std::string>& log) { }
    virtual void triple(const std::string* a, const std::string* b, const std::string* c) { }
};

struct Named : Listener {
    explicit Named(std::string n) : name(std::move(n)) { }
    void ping(std::vector<std::string>& log) override
    {
        // The name goes into the log before the hook runs, so a listener that removes itself in
        // onPing has already left its entry.
        log.push_back(name);
        if (onPing)
            onPing();
    }
    void triple(const std::string* a, const std::string* b, const std::string* c) override
    {
        // Null becomes the text "nil" in its own position, which lets a test tell a missing
        // argument from a shifted one.
        seen = { a ? *a : "nil", b ? *b : "nil", c ? *c : "nil" };
    }
    std::string name;
    std::function<void()> onPing;
    std::vector<std::string> seen;
};

// Implements nothing: receives nothing visible.
struct Silent : Listener { };

std::vector<std::string> ping(const GBDelegateMultiplexer<Listener>& multiplexer)
{
    std::vector<std::string> log;
    // std::ref makes the listeners append to this local vector rather than to a copy of it.
    multiplexer.makeDelegatesPerform(&Listener::ping, std::ref(log));
    return log;
}

} // namespace

TEST(GBDelegateMultiplexer, DeliversInOrderOfAdditionOncePerDelegate)
{
    GBDelegateMultiplexer<Listener> multiplexer;
    auto a = std::make_shared<Named>("A");
    auto b = std::make_shared<Named>("B");
    auto c = std::make_shared<Named>("C");
    multiplexer.addDelegate(a);
    multiplexer.addDelegate(b);
    // The repeated add must neither deliver "A" twice nor move it behind "B".
    multiplexer.addDelegate(a);
    multiplexer.addDelegate(std::make_shared<Silent>());
    multiplexer.addDelegate(c);
    multiplexer.addDelegate(nullptr);
    EXPECT_EQ(ping(multiplexer), (std::vector<std::string> { "A", "B", "C" }));

    b.reset(); // released: the multiplexer does not keep it
    EXPECT_EQ(ping(multiplexer), (std::vector<std::string> { "A", "C" }));

    // Unlike the repeated add above, a removal followed by an add gives up the old place, so "A"
    // now comes after "C".
    multiplexer.removeDelegate(a);
    multiplexer.addDelegate(a);
    EXPECT_EQ(ping(multiplexer), (std::vector<std::string> { "C", "A" }));

    multiplexer.removeAllDelegates();
    EXPECT_TRUE(ping(multiplexer).empty());
}

TEST(GBDelegateMultiplexer, ChangesDuringDeliveryApplyFromTheNextMessage)
{
    GBDelegateMultiplexer<Listener> multiplexer;
    auto a = std::make_shared<Named>("A");
    auto b = std::make_shared<Named>("B");
    auto late = std::make_shared<Named>("late");
    // The hook runs in the middle of a delivery. "B" is still reached although it was just
    // removed, and "late" has to wait; the second ping then finds "late" alone.
    a->onPing = [&] {
        multiplexer.removeDelegate(a.get());
        multiplexer.removeDelegate(b.get());
        multiplexer.addDelegate(late);
    };
    multiplexer.addDelegate(a);
    multiplexer.addDelegate(b);
    EXPECT_EQ(ping(multiplexer), (std::vector<std::string> { "A", "B" }));
    EXPECT_EQ(ping(multiplexer), (std::vector<std::string> { "late" }));
}

TEST(GBDelegateMultiplexer, NullArgumentsArriveAsNull)
{
    GBDelegateMultiplexer<Listener> multiplexer;
    auto a = std::make_shared<Named>("A");
    multiplexer.addDelegate(a);
    std::string first = "1", third = "3";
    multiplexer.makeDelegatesPerform(&Listener::triple, &first, nullptr, &third);
    EXPECT_EQ(a->seen, (std::vector<std::string> { "1", "nil", "3" }));
}

TEST(GBDelegateMultiplexer, PointerListOperationsWorkByIdentity)
{
    using namespace NSPointerArray_Additions;
    std::vector<std::weak_ptr<Named>> list;
    auto a = std::make_shared<Named>("A");
    auto gone = std::make_shared<Named>("gone");
    auto c = std::make_shared<Named>("C");
    // Shares its name with the first object but is a separate one, so it gets its own slot: the
    // size becomes 4 and its index is 3.
    auto twin = std::make_shared<Named>("A");
    addObjectIfNotIncluded(list, a);
    addObjectIfNotIncluded(list, gone);
    addObjectIfNotIncluded(list, c);
    addObjectIfNotIncluded(list, twin);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(indexOfObject(list, static_cast<Named*>(nullptr)), NSNotFound);
    EXPECT_EQ(indexOfObject(list, twin.get()), 3u);
    gone.reset();
    auto absent = std::make_shared<Named>("absent");
    // The object was never added, so the call matters only for its side effect: slot 1, emptied by
    // the reset, disappears, and the later entries move from 2 and 3 to 1 and 2.
    removeObject(list, absent.get()); // compacts the released slot
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].lock(), a);
    EXPECT_EQ(list[1].lock(), c);
    EXPECT_EQ(list[2].lock(), twin);
}

TEST(GBDelegateMultiplexer, ThreadSafeVariantSurvivesConcurrentChanges)
{
    MPThreadSafeDelegateMultiplexer<Listener> multiplexer;
    std::atomic<bool> done { false };
    std::thread changer([&] {
        for (int i = 0; i < 2000; ++i) {
            // Each listener dies at the end of its iteration. For i = 0, 3, 6 it is removed
            // explicitly first; for the others it is released while still listed.
            auto d = std::make_shared<Named>("x");
            multiplexer.addDelegate(d);
            if (i % 3 == 0)
                multiplexer.removeDelegate(d);
        }
        done = true;
    });
    std::size_t deliveries = 0;
    while (!done) {
        multiplexer.makeDelegatesPerform([&](Listener&) { ++deliveries; });
    }
    // Joining first guarantees that no add can follow the final compaction.
    changer.join();
    multiplexer.removeDelegate(std::make_shared<Named>("absent")); // compacts every released slot
    EXPECT_TRUE(multiplexer.delegates().empty());
}
