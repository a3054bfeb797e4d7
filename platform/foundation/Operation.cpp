/*
 * Moves a unit of work once through Pending, Executing and Finished, and tells its waiters,
 * dependents and queue when it ends. start() leads straight to finish() for synchronous work,
 * while asynchronous work calls finish() later. Operation's m_mutex guards its non-atomic members,
 * and callbacks run with it released, because the queue's hook comes back through isReady(), which
 * locks it again.
 */
#include "platform/foundation/Operation.h"

#include <algorithm>

namespace platform {

void Operation::start()
{
    State expected = State::Pending;
    if (!m_state.compare_exchange_strong(expected, State::Executing))
        return;
    // finish() accepts only the Executing state, so a cancelled operation must pass through it
    // too; returning without finish() would leave waiters and dependents blocked.
    if (m_cancelled) {
        finish();
        return;
    }
    main();
    if (!isAsynchronous())
        finish();
}

void Operation::finish()
{
    auto self = weak_from_this().lock(); // the queue may drop the last reference below
    State expected = State::Executing;
    // Of several finish() calls, one wins this exchange, so the completion and the hooks run once.
    // A call before start() finds Pending and does nothing.
    if (!m_state.compare_exchange_strong(expected, State::Finished))
        return;
    Block completion;
    std::vector<std::weak_ptr<Operation>> dependents;
    std::function<void()> queueFinished;
    {
        std::lock_guard lock(m_mutex);
        completion = std::move(m_completion);
        m_completion = nullptr;
        dependents = m_dependents;
        queueFinished = m_queueFinished;
    }
    if (completion)
        completion();
    {
        // The flag is set after the completion block returns, and waitUntilFinished() waits for
        // the flag, not the state; a completion block that waited on its own operation would never
        // return.
        std::lock_guard lock(m_mutex);
        m_completionRan = true;
        m_finishedCondition.notify_all();
    }
    for (auto& weak : dependents)
        if (auto dependent = weak.lock())
            dependent->notifyReadinessChanged();
    if (queueFinished)
        queueFinished();
}

void Operation::cancel()
{
    if (m_cancelled.exchange(true))
        return;
    notifyReadinessChanged();
}

bool Operation::isReady() const
{
    if (isFinished())
        return false;
    if (isCancelled())
        return true;
    std::lock_guard lock(m_mutex);
    return std::all_of(m_dependencies.begin(), m_dependencies.end(),
        [](const std::shared_ptr<Operation>& dependency) { return dependency->isFinished(); });
}

void Operation::addDependency(const std::shared_ptr<Operation>& other)
{
    if (!other || other.get() == this)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (std::find(m_dependencies.begin(), m_dependencies.end(), other) != m_dependencies.end())
            return;
        m_dependencies.push_back(other);
    }
    // The two mutexes are taken one after the other, never together, so two threads linking the
    // same pair in opposite directions cannot deadlock. The back link is weak since the dependency
    // list already holds a strong one.
    std::lock_guard lock(other->m_mutex);
    other->m_dependents.push_back(weak_from_this());
}

void Operation::removeDependency(const std::shared_ptr<Operation>& other)
{
    {
        std::lock_guard lock(m_mutex);
        auto it = std::find(m_dependencies.begin(), m_dependencies.end(), other);
        // addDependency() refuses null, so a null `other` leaves here before it is dereferenced
        // below.
        if (it == m_dependencies.end())
            return;
        m_dependencies.erase(it);
    }
    {
        std::lock_guard lock(other->m_mutex);
        std::erase_if(other->m_dependents, [this](const std::weak_ptr<Operation>& weak) {
            auto dependent = weak.lock();
            return !dependent || dependent.get() == this;
        });
    }
    // Dropping the last unfinished dependency may make this operation ready, and no finish() will
    // report that.
    notifyReadinessChanged();
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const
{
    std::lock_guard lock(m_mutex);
    return m_dependencies;
}

void Operation::setCompletionBlock(Block block)
{
    std::lock_guard lock(m_mutex);
    m_completion = std::move(block);
}

void Operation::waitUntilFinished()
{
    std::unique_lock lock(m_mutex);
    m_finishedCondition.wait(lock, [&] { return m_completionRan; });
}

std::string Operation::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void Operation::setName(std::string name)
{
    std::lock_guard lock(m_mutex);
    m_name = std::move(name);
}

void Operation::notifyReadinessChanged()
{
    std::function<void()> hook;
    {
        std::lock_guard lock(m_mutex);
        hook = m_queueReadinessChanged;
    }
    if (hook)
        hook();
}

void Operation::setQueueHooks(std::function<void()> readinessChanged, std::function<void()> finished)
{
    std::lock_guard lock(m_mutex);
    m_queueReadinessChanged = std::move(readinessChanged);
    m_queueFinished = std::move(finished);
}

std::shared_ptr<BlockOperation> BlockOperation::create(Block block)
{
    auto operation = std::make_shared<BlockOperation>();
    operation->addExecutionBlock(std::move(block));
    return operation;
}

void BlockOperation::addExecutionBlock(Block block)
{
    if (!block)
        return;
    std::lock_guard lock(m_blocksMutex);
    m_blocks.push_back(std::move(block));
}

void BlockOperation::main()
{
    std::vector<Block> blocks;
    {
        std::lock_guard lock(m_blocksMutex);
        blocks.swap(m_blocks);
    }
    for (Block& block : blocks)
        block();
}

} // namespace platform
