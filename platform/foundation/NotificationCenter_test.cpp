/*
 * Checks the centre's delivery order, its name and sender filters, and removal by token and by
 * observer. The blocks run inside post, so the recorded calls can be compared as soon as it
 * returns.
 */
#include "platform/foundation/NotificationCenter.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using platform::Notification;
using platform::NotificationCenter;
using platform::Value;

TEST(NotificationCenter, DeliversInOrderToMatchingObservers)
{
    NotificationCenter center;
    // Only the addresses of these two matter, as sender identities; their values are not read.
    int senderA;
    int senderB;
    std::vector<std::string> calls;
    center.addObserver("Changed", nullptr, [&](const Notification& n) { calls.push_back("any:" + n.userInfo["k"].stringValue()); });
    center.addObserver("Changed", &senderA, [&](const Notification&) { calls.push_back("fromA"); });
    center.addObserver("", nullptr, [&](const Notification& n) { calls.push_back("all:" + n.name); });
    center.addObserver("Other", nullptr, [&](const Notification&) { calls.push_back("other"); });

    center.post("Changed", &senderA, Value::dictionary({ { "k", "v" } }));
    EXPECT_EQ(calls, (std::vector<std::string> { "any:v", "fromA", "all:Changed" }));
    calls.clear();
    center.post("Changed", &senderB);
    // This post carries no user information, so the lookup of k gives an empty string and nothing
    // follows any: in the first entry.
    EXPECT_EQ(calls, (std::vector<std::string> { "any:", "all:Changed" }));

    auto object = std::make_shared<platform::Object>();
    std::shared_ptr<platform::Object> received;
    center.addObserver("Obj", object.get(), [&](const Notification& n) { received = n.object; });
    center.post("Obj", object);
    EXPECT_EQ(received, object);
}

TEST(NotificationCenter, RemovingDuringDeliveryIsSafe)
{
    NotificationCenter center;
    std::vector<std::string> calls;
    NotificationCenter::ObserverToken self;
    NotificationCenter::ObserverToken later;
    // The block captures self and later by reference, so it sees the tokens assigned before the
    // post, not the empty ones from their declaration.
    self = center.addObserver("N", nullptr, [&](const Notification&) {
        calls.push_back("self");
        center.removeObserver(self);
        center.removeObserver(later);
        center.addObserver("N", nullptr, [&](const Notification&) { calls.push_back("added"); });
    });
    later = center.addObserver("N", nullptr, [&](const Notification&) { calls.push_back("later"); });
    center.addObserver("N", nullptr, [&](const Notification&) { calls.push_back("last"); });

    center.post("N");
    // The snapshot held self, later and last. The first block flagged later before its turn, and
    // the observer it added was not in the snapshot.
    EXPECT_EQ(calls, (std::vector<std::string> { "self", "last" }));
    calls.clear();
    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string> { "last", "added" }));
}

TEST(NotificationCenter, ObserverKeyedRemoval)
{
    NotificationCenter center;
    int observer;
    int sender;
    int calls = 0;
    center.addObserver(&observer, "A", nullptr, [&](const Notification&) { ++calls; });
    center.addObserver(&observer, "B", &sender, [&](const Notification&) { ++calls; });
    center.addObserver(&observer, "C", nullptr, [&](const Notification&) { ++calls; });
    center.removeObserver(&observer, "A");
    center.post("A");
    center.post("B", &sender);
    // The observation of A is gone, so only the post of B from its sender counts.
    EXPECT_EQ(calls, 1);
    center.removeObserver(&observer);
    center.post("B", &sender);
    center.post("C");
    // Removal by observer alone also ended B and C, so the count stays at 1.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(&NotificationCenter::defaultCenter(), &NotificationCenter::defaultCenter());
}
