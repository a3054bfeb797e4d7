/*
 * Checks that a recorded call stands on its own: a second record replaces the first, the label is
 * copied when recorded, and the invocation still works after its grabber is gone.
 */
#include "core/delegates/MPInvocationGrabber.h"

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

TEST(MPInvocationGrabber, RecordsOnlyTheLastCallAndMakesItLater)
{
    struct Target {
        void add(int n, std::string label) { log.push_back(label + std::to_string(n)); }
        std::vector<std::string> log;
    };
    auto target = std::make_shared<Target>();
    auto grabber = MPInvocationGrabber<Target>::invocationGrabberWithObject(target);
    EXPECT_FALSE(grabber->invocation());
    std::string label = "first";
    grabber->record(&Target::add, 1, label);
    grabber->record(&Target::add, 2, label);
    label = "changed";
    EXPECT_TRUE(target->log.empty());
    auto invocation = grabber->invocation();
    grabber.reset();
    // The join orders the other thread's write to the log before the comparison below.
    std::thread([invocation] { invocation(); }).join();
    EXPECT_EQ(target->log, std::vector<std::string> { "first2" });
}
