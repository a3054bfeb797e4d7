/*
 * Runs blocks on detached system threads that each have a run loop, and gives a Thread object to
 * the main thread and to threads started elsewhere. start() launches body() and waits on
 * m_stateChanged until the new thread has published its loop. body() then runs the block, ends the
 * thread's affinity and sets Finished, which waitUntilFinished() waits for. A thread-local pointer
 * lets current() return the same object on later calls.
 */
#include "platform/foundation/Thread.h"

#include <pthread.h>

#include <thread>

#include "platform/foundation/SteadyDeadline.h"
#include "platform/foundation/ThreadAffinity.h"

namespace platform {

namespace {

thread_local std::shared_ptr<Thread> t_currentThread;

void nameSystemThread(const std::string& name)
{
    // The kernel keeps 15 bytes and the terminator.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

} // namespace

Thread::Thread(Block block, bool isMain)
    : m_block(std::move(block))
    , m_isMain(isMain)
{
}

Thread::~Thread() = default;

std::shared_ptr<Thread> Thread::create(Block block)
{
    return std::shared_ptr<Thread>(new Thread(std::move(block)));
}

std::shared_ptr<Thread> Thread::detachNewThread(Block block, std::string name)
{
    auto thread = create(std::move(block));
    // Stored before start(), because body() reads the name once to label the system thread.
    if (!name.empty())
        thread->m_name = std::move(name);
    thread->start();
    return thread;
}

std::shared_ptr<Thread> Thread::mainThread()
{
    // Never destroyed: other threads may ask during static destruction.
    static auto* main = [] {
        auto* thread = new std::shared_ptr<Thread>(new Thread(nullptr, true));
        (*thread)->m_state = State::Executing;
        (*thread)->m_name = "main";
        (*thread)->m_runLoop = RunLoop::main();
        return thread;
    }();
    return *main;
}

std::shared_ptr<Thread> Thread::current()
{
    if (t_currentThread)
        return t_currentThread;
    if (RunLoop::isMainThread()) {
        t_currentThread = mainThread();
        return t_currentThread;
    }
    // A thread made elsewhere (std::thread, a pool worker).
    auto adopted = std::shared_ptr<Thread>(new Thread(nullptr));
    // Makes start() and waitUntilFinished() return at once: no body() runs for this object, so it
    // would never reach Finished.
    adopted->m_adopted = true;
    adopted->m_state = State::Executing;
    adopted->m_runLoop = RunLoop::current();
    t_currentThread = adopted;
    return adopted;
}

void Thread::sleepForTimeInterval(double seconds)
{
    // Zero, negative and NaN intervals all fail this test and return without sleeping.
    if (seconds > 0)
        std::this_thread::sleep_until(steadyDeadlineAfter(seconds));
}

void Thread::sleepUntilDate(Date date)
{
    sleepForTimeInterval(date.timeIntervalSinceNow());
}

void Thread::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_started || m_isMain || m_adopted)
            return;
        m_started = true;
    }
    // The lambda's reference keeps the object alive while the detached thread runs, even if the
    // caller drops its own pointer.
    auto self = shared_from_this();
    std::thread([self] { self->body(); }).detach();
    std::unique_lock lock(m_mutex);
    // Testing the pointer covers the case where body() has notified before this wait begins.
    m_stateChanged.wait(lock, [&] { return m_runLoop != nullptr; });
}

void Thread::body()
{
    t_currentThread = shared_from_this();
    auto loop = RunLoop::current();
    {
        std::lock_guard lock(m_mutex);
        if (!m_name.empty())
            nameSystemThread(m_name);
        m_runLoop = loop;
        m_state = State::Executing;
        m_stateChanged.notify_all();
    }

    Block block = std::move(m_block);
    if (block)
        block();
    // Destroys the block's captures on this thread, while it still counts as their owner and
    // before waiters see Finished.
    block = nullptr;
    // What this thread owned is free once waitUntilFinished() returns.
    ThreadAffinity::endCurrentThread();

    {
        std::lock_guard lock(m_mutex);
        m_state = State::Finished;
        m_stateChanged.notify_all();
    }
}

std::string Thread::name() const
{
    std::lock_guard lock(m_mutex);
    return m_name;
}

void Thread::setName(std::string name)
{
    std::lock_guard lock(m_mutex);
    m_name = std::move(name);
    // The system call names the calling thread, so a name set from another thread changes m_name
    // alone.
    if (t_currentThread.get() == this)
        nameSystemThread(m_name);
}

std::shared_ptr<RunLoop> Thread::runLoop() const
{
    std::lock_guard lock(m_mutex);
    return m_runLoop;
}

bool Thread::perform(std::function<void()> block, bool waitUntilDone, SourceLocation where)
{
    auto loop = runLoop();
    if (!loop || isFinished())
        return false;
    if (waitUntilDone)
        loop->performAndWait(block, where);
    else
        loop->perform(std::move(block), kRunLoopCommonModes, where);
    return true;
}

void Thread::waitUntilFinished()
{
    std::unique_lock lock(m_mutex);
    if (!m_started || m_isMain || m_adopted)
        return;
    m_stateChanged.wait(lock, [&] { return m_state == State::Finished; });
}

} // namespace platform
