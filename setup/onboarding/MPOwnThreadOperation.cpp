/*
 * Gives a subclass's work a thread of its own. start() creates the thread, which turns its run
 * loop until it is cancelled, and queues executeOperation() on it; completeOperation() sets the
 * final flags, lets go of the thread and ends its loop. The state flags are atomic, while
 * m_threadMutex guards the thread pointer.
 */
#include "setup/onboarding/MPOwnThreadOperation.h"

#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"

MPOwnThreadOperation::MPOwnThreadOperation(std::string threadName)
    : m_threadName(std::move(threadName))
{
}

MPOwnThreadOperation::~MPOwnThreadOperation() = default;

void MPOwnThreadOperation::changeState(std::atomic<bool>& flag, bool value, const char* key)
{
    // The exchange lets only a real change through, so a second cancel() notifies nobody.
    if (flag.exchange(value) != value && m_observer)
        m_observer(key);
}

void MPOwnThreadOperation::markCancelled()
{
    changeState(m_cancelled, true, "isCancelled");
}

void MPOwnThreadOperation::cancel()
{
    markCancelled();
}

std::shared_ptr<platform::Thread> MPOwnThreadOperation::thread() const
{
    std::lock_guard lock(m_threadMutex);
    return m_thread;
}

void MPOwnThreadOperation::start()
{
    if (m_executing || m_finished)
        return;
    if (m_cancelled) {
        changeState(m_finished, true, "isFinished");
        return;
    }
    changeState(m_executing, true, "isExecuting");
    // The thread keeps the operation until it has finished.
    auto keep = std::make_shared<std::shared_ptr<MPOwnThreadOperation>>(shared_from_this());
    auto thread = platform::Thread::create([keep] {
        // Moved out of the shared holder so that the operation is released when this body ends,
        // however long the thread object keeps its closure.
        auto self = std::move(*keep);
        auto current = platform::Thread::current();
        auto loop = platform::RunLoop::current();
        while (!current->isCancelled())
            loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::distantFuture());
        self.reset();
    });
    thread->setName(m_threadName);
    {
        std::lock_guard lock(m_threadMutex);
        m_thread = thread;
    }
    thread->start();
    std::weak_ptr<MPOwnThreadOperation> weakSelf = weak_from_this();
    // Weak, because the thread's body already holds the operation.
    thread->perform([weakSelf] {
        if (auto self = weakSelf.lock())
            self->executeOperation();
    });
}

bool MPOwnThreadOperation::performOnOperationThread(std::function<void()> block)
{
    auto current = thread();
    return current && current->perform(std::move(block), false);
}

void MPOwnThreadOperation::completeOperation()
{
    changeState(m_finished, true, "isFinished");
    changeState(m_executing, false, "isExecuting");
    std::shared_ptr<platform::Thread> ended;
    {
        std::lock_guard lock(m_threadMutex);
        ended = std::move(m_thread);
    }
    if (ended) {
        ended->cancel();
        // The loop sleeps until the distant future; without the wake-up it might never look at the
        // cancelled flag.
        if (auto loop = ended->runLoop())
            loop->wakeUp();
    }
}
