// The task model: the life cycle of one task, the trivial tasks, and the
// compound task's order, dependencies, early end and cancellation.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "onboarding/framework/ULMCompoundTask.h"
#include "onboarding/framework/ULMError.h"

namespace ulm_task_test {

using platform::Value;

// Counts the calls of the two hooks and makes the protected completeWithResult callable, so a test
// decides when the task ends.
class CountingTask : public ULMTask {
public:
    int started = 0;
    int cancelled = 0;
    void finish(const ULMResultPtr& result) { completeWithResult(result); }

protected:
    void taskDidStart() override { ++started; }
    void taskWillCancel() override { ++cancelled; }
};

TEST(ULMTask, LifeCycle)
{
    auto task = std::make_shared<CountingTask>();
    int calls = 0;
    task->startWithCompletionBlock([&](const ULMResultPtr&) { ++calls; });
    // A second start must be refused. Its block would add 100, so a final count of 1 shows that
    // the first block ran once and this one never did.
    task->startWithCompletionBlock([&](const ULMResultPtr&) { calls += 100; });
    EXPECT_EQ(task->started, 1);
    EXPECT_EQ(task->state(), ULMTaskStateRunning);
    task->finish(ULMTaskResult::withValue(1));
    // The state is already completed, so this second result is dropped.
    task->finish(ULMTaskResult::withValue(2));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(task->state(), ULMTaskStateCompleted);
    // Cancelling a completed task must neither run the hook nor change the state.
    task->cancel();
    EXPECT_EQ(task->cancelled, 0);
    EXPECT_EQ(task->state(), ULMTaskStateCompleted);

    auto early = std::make_shared<CountingTask>();
    // Cancelling before the start is allowed and still runs the hook; the task can then no longer
    // be started.
    early->cancel();
    EXPECT_EQ(early->cancelled, 1);
    EXPECT_EQ(early->state(), ULMTaskStateCancelled);
    early->startWithCompletionBlock([&](const ULMResultPtr&) { ++calls; });
    EXPECT_EQ(early->started, 0);
    // The task never ran, so no block is called and the count stays at 1.
    early->finish(nullptr);
    EXPECT_EQ(calls, 1);
}

TEST(ULMTask, EmptyAndBlockTasks)
{
    auto preset = ULMTaskResult::withValue("done");
    auto empty = std::make_shared<ULMEmptyTask>(preset);
    ULMResultPtr got;
    empty->startWithCompletionBlock([&](const ULMResultPtr& result) { got = result; });
    EXPECT_EQ(got, preset); // inside the start
    EXPECT_EQ(empty->state(), ULMTaskStateCompleted);

    int cancels = 0;
    // Filled in by the starting block, to show that the block receives the task itself.
    ULMBlockTask* started = nullptr;
    auto block = std::make_shared<ULMBlockTask>([&](ULMBlockTask& task) { started = &task; }, [&](ULMBlockTask&) { ++cancels; });
    block->startWithCompletionBlock([&](const ULMResultPtr&) { FAIL() << "cancelled tasks never complete"; });
    EXPECT_EQ(started, block.get());
    block->cancel();
    // The second cancel finds the task already cancelled, so the cancelling block runs once.
    block->cancel();
    EXPECT_EQ(cancels, 1);
    // Work that finishes after the cancel may still report; the result is dropped and the failing
    // block above is not reached.
    block->completeBlockTaskWithResult(nullptr);
}

// With no subtask to supply a result, the callback gets a null pointer and not an empty result
// object, so callers must check for it.
TEST(ULMCompoundTask, EmptyCompoundCompletesAtOnceWithNothing)
{
    auto compound = std::make_shared<ULMCompoundTask>();
    bool called = false;
    compound->startWithCompletionBlock([&](const ULMResultPtr& result) {
        called = true;
        EXPECT_EQ(result, nullptr);
    });
    EXPECT_TRUE(called);
}

TEST(ULMCompoundTask, RefusesBadSubtasks)
{
    auto compound = std::make_shared<ULMCompoundTask>();
    auto other = std::make_shared<ULMCompoundTask>();
    auto make = [](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr { return std::make_shared<ULMEmptyTask>(nullptr); };
    // Accepted by another compound, so it is a valid descriptor that is merely unknown to this
    // one.
    auto foreign = other->addSubtask(make);
    ASSERT_TRUE(foreign);
    // A dependency must be waiting in the same compound's queue; a foreign one, a null one and a
    // missing creation block are each refused with a null descriptor.
    EXPECT_FALSE(compound->addSubtaskWithDependencies({ { "x", foreign } }, make));
    EXPECT_FALSE(compound->addSubtaskWithDependencies({ { "x", nullptr } }, make));
    EXPECT_FALSE(compound->addSubtask(nullptr));
    EXPECT_TRUE(compound->taskQueue().empty());

    // A finished subtask is no longer in the queue.
    auto first = compound->addSubtask(make);
    ASSERT_TRUE(first);
    // The only subtask completes inside its start, so it has left the queue by the next line.
    compound->startWithCompletionBlock([](const ULMResultPtr&) { });
    EXPECT_FALSE(compound->addSubtaskWithDependencies({ { "x", first } }, make));
    // A refused subtask must not be counted as a dependent, or a result would be kept for a task
    // that never comes.
    EXPECT_EQ(foreign->dependentTasksCount, 0);
}

// Subtasks driven by hand, to watch the order and the kept results.
class Pipeline : public ULMCompoundTask {
public:
    std::vector<std::string> events;
    std::vector<std::shared_ptr<ULMBlockTask>> running;

    // The returned block logs its step with the inputs it got, then hands out a task without
    // blocks, which stays running until the test completes it. The block captures this, so it must
    // not run after the pipeline is gone.
    ULMTaskDescriptor::CreationBlock step(const std::string& name)
    {
        return [this, name](const ULMTaskDescriptor::Inputs& inputs) -> ULMTaskPtr {
            std::string seen;
            // Reads each result without a null check, so steps that others depend on must be
            // completed with a real result.
            for (const auto& [key, result] : inputs)
                seen += " " + key + "=" + result->value().stringValue();
            events.push_back("create " + name + seen);
            auto task = std::make_shared<ULMBlockTask>(nullptr, nullptr);
            running.push_back(task);
            return task;
        };
    }
};

TEST(ULMCompoundTask, RunsInOrderAndPassesResults)
{
    auto pipeline = std::make_shared<Pipeline>();
    auto a = pipeline->addSubtask(pipeline->step("a"));
    auto b = pipeline->addSubtaskWithDependencies({ { "a", a } }, pipeline->step("b"));
    // The completion block replaces the result of c: the task ends with "C", but the compound
    // reports "c kept C".
    auto c = pipeline->addSubtaskWithDependencies({ { "first", a }, { "second", b } }, pipeline->step("c"),
        [](const ULMResultPtr& result) { return ULMTaskResult::withValue("c kept " + result->value().stringValue()); });
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->dependentTasksCount, 2);
    ULMResultPtr final;
    pipeline->startWithCompletionBlock([&](const ULMResultPtr& result) { final = result; });
    // Subtasks run one at a time, so only a has been created so far.
    ASSERT_EQ(pipeline->running.size(), 1u);
    // Completing a creates b within this call, which is why running[1] can be used two lines
    // below.
    pipeline->running[0]->completeBlockTaskWithResult(ULMTaskResult::withValue("A"));
    EXPECT_EQ(pipeline->completedTasks().count(a), 1u); // two dependents: kept
    pipeline->running[1]->completeBlockTaskWithResult(ULMTaskResult::withValue("B"));
    EXPECT_TRUE(pipeline->completedTasks().empty()); // both dependents made
    pipeline->running[2]->completeBlockTaskWithResult(ULMTaskResult::withValue("C"));
    EXPECT_EQ(pipeline->events, (std::vector<std::string> { "create a", "create b a=A", "create c first=A second=B" }));
    ASSERT_TRUE(final);
    EXPECT_EQ(final->value(), Value("c kept C"));
    EXPECT_EQ(c->result, nullptr); // no dependents: nothing kept
}

TEST(ULMCompoundTask, EndsEarlyWithTheResultItIsGiven)
{
    auto pipeline = std::make_shared<Pipeline>();
    // The pipeline keeps the completion block, so a strong reference captured in it would form a
    // cycle and the pipeline would never be freed.
    std::weak_ptr<Pipeline> weak = pipeline;
    auto failure = ULMTaskResult::withError(ULMError::errorWithCode(4));
    pipeline->addSubtask(pipeline->step("a"), [weak, failure](const ULMResultPtr&) {
        // Drops the waiting step "never"; with nothing left to run, the failure returned here
        // becomes the result of the whole compound in place of "A".
        weak.lock()->cancelAllSubtasks();
        return failure;
    });
    pipeline->addSubtask(pipeline->step("never"));
    ULMResultPtr final;
    pipeline->startWithCompletionBlock([&](const ULMResultPtr& result) { final = result; });
    pipeline->running[0]->completeBlockTaskWithResult(ULMTaskResult::withValue("A"));
    EXPECT_EQ(final, failure);
    EXPECT_EQ(pipeline->events, (std::vector<std::string> { "create a" }));
}

TEST(ULMCompoundTask, CancelStopsTheRunningSubtaskAndReportsNothing)
{
    auto pipeline = std::make_shared<Pipeline>();
    pipeline->addSubtask(pipeline->step("a"));
    pipeline->addSubtask(pipeline->step("b"));
    bool called = false;
    pipeline->startWithCompletionBlock([&](const ULMResultPtr&) { called = true; });
    pipeline->cancel();
    EXPECT_EQ(pipeline->running[0]->state(), ULMTaskStateCancelled);
    // The cancelled subtask reports late; this must neither call the compound's block nor create
    // b.
    pipeline->running[0]->completeBlockTaskWithResult(nullptr);
    EXPECT_FALSE(called);
    EXPECT_EQ(pipeline->events.size(), 1u);
}

TEST(ULMCompoundTask, CompletionBlockMayAddSubtasks)
{
    auto compound = std::make_shared<ULMCompoundTask>();
    std::weak_ptr<ULMCompoundTask> weak = compound;
    int made = 0;
    // Each subtask adds its successor from its own completion block, when the queue is otherwise
    // empty. The compound must therefore look for new subtasks after that block has run, not
    // before.
    std::function<void()> addNext = [&] {
        weak.lock()->addSubtask(
            [&](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
                ++made;
                return std::make_shared<ULMEmptyTask>(ULMTaskResult::withValue(made));
            },
            [&](const ULMResultPtr& result) {
                // Subtasks 1 to 99 add another one; the hundredth adds none, so the compound ends
                // with the value 100.
                if (made < 100)
                    addNext();
                return result;
            });
    };
    addNext();
    ULMResultPtr final;
    // Every subtask completes inside its start, so the whole chain has run when this call returns.
    compound->startWithCompletionBlock([&](const ULMResultPtr& result) { final = result; });
    EXPECT_EQ(made, 100);
    ASSERT_TRUE(final);
    EXPECT_EQ(final->value(), Value(100));
}

} // namespace ulm_task_test
