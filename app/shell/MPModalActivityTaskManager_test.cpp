/*
 * Checks the list of modal tasks with a configurable stub: when the manager allows an
 * interruption, in which order it closes tasks, and that the shared instance is installed. Apart
 * from the last test, each uses managers of its own, so nothing leaks into the shared one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/MPModalActivityTaskManager.h"

namespace modal_activity_test {

// Each optional method of the protocol can be switched on or off, and with removeFrom set the task
// leaves the list in the middle of the manager's walk.
struct Task : MPModalActivityTask {
    std::string name;
    bool modal { false };
    std::optional<bool> canInterrupt; // nullopt: does not implement the question
    bool interruptible { true };       // implements interruptModalActivity
    std::vector<std::string>* log { nullptr };
    MPModalActivityTaskManager* removeFrom { nullptr };

    bool hasModalActivity() const override { return modal; }
    bool implementsCanInterruptModalActivity() const override { return canInterrupt.has_value(); }
    bool canInterruptModalActivity() const override { return canInterrupt.value_or(true); }
    bool implementsInterruptModalActivity() const override { return interruptible; }
    void interruptModalActivity() override
    {
        if (log)
            log->push_back(name);
        if (removeFrom)
            removeFrom->removeModalActivityTask(this);
    }
};

} // namespace modal_activity_test

using modal_activity_test::Task;

TEST(ModalActivityManager, WhetherTasksCanBeInterrupted)
{
    struct Case {
        const char* name;
        bool modal;
        std::optional<bool> canInterrupt;
        bool expected;
    };
    // The two idle rows differ: an explicit NO blocks even without modal activity, while a task
    // without an answer blocks only when modal.
    const Case cases[] = {
        { "answers NO without modal activity", false, false, false },
        { "answers NO while modal", true, false, false },
        { "answers YES while modal", true, true, true },
        { "no answer, modal", true, std::nullopt, false },
        { "no answer, idle", false, std::nullopt, true },
    };
    for (const auto& c : cases) {
        MPModalActivityTaskManager manager;
        EXPECT_TRUE(manager.activeTasksCanBeInterrupted()) << "empty list";
        Task task;
        task.modal = c.modal;
        task.canInterrupt = c.canInterrupt;
        manager.addModalActivityTask(&task);
        EXPECT_EQ(manager.activeTasksCanBeInterrupted(), c.expected) << c.name;
    }
}

TEST(ModalActivityManager, InterruptsNewestFirstAndOnlyModalOnes)
{
    MPModalActivityTaskManager manager;
    std::vector<std::string> log;
    Task a, b, c, d;
    a.name = "a", b.name = "b", c.name = "c", d.name = "d";
    for (Task* t : { &a, &b, &c, &d }) {
        t->log = &log;
        t->modal = true;
        t->removeFrom = &manager; // each closes itself
        manager.addModalActivityTask(t);
    }
    manager.addModalActivityTask(&b); // listed once
    c.modal = false;
    d.interruptible = false;
    manager.interruptActiveTasks();
    // From a, b, c, d the walk skips d (not interruptible) and c (not modal), then b and a remove
    // themselves, leaving c and d in order.
    EXPECT_EQ(log, (std::vector<std::string> { "b", "a" }));
    EXPECT_EQ(manager.tasks(), (std::vector<MPModalActivityTask*> { &c, &d }));
    manager.removeModalActivityTask(&a); // not listed: harmless
    manager.removeModalActivityTask(&c);
    manager.removeModalActivityTask(&d);
    EXPECT_TRUE(manager.tasks().empty());
}

TEST(ModalActivityManager, TheShellInstallsItsManagersAtLoad)
{
    // Needs no set-up, as the installation runs before main; both calls must give the same object.
    EXPECT_EQ(MPModalActivityTaskManaging::defaultManager(), MPModalActivityTaskManager::defaultManager());
}
