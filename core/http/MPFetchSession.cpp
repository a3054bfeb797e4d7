/*
 * Ties fetch sessions to one process-wide background-task manager. Each session gets a fresh
 * request reference when made, and is taken off the manager when its task finishes or it is
 * destroyed. The manager's slot is guarded by a mutex; callers work on a copy of the pointer, so
 * manager methods run with the mutex released.
 */
#include "core/http/MPFetchSession.h"

#include <mutex>

#include "platform/foundation/UUID.h"

namespace {

std::mutex& managerMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<MPBackgroundTaskManaging>& managerSlot()
{
    // Never deleted, so a session destroyed during static teardown can still read the slot.
    static auto* slot = new std::shared_ptr<MPBackgroundTaskManaging>();
    return *slot;
}

} // namespace

std::shared_ptr<MPBackgroundTaskManaging> MPBackgroundTaskManaging::sharedManager()
{
    std::lock_guard lock(managerMutex());
    return managerSlot();
}

void MPBackgroundTaskManaging::setSharedManager(std::shared_ptr<MPBackgroundTaskManaging> manager)
{
    std::lock_guard lock(managerMutex());
    managerSlot() = std::move(manager);
}

MPFetchSession::MPFetchSession(std::shared_ptr<platform::Object> device)
    : m_device(std::move(device))
    , m_requestReferenceID(platform::UUID::create().string())
{
}

MPFetchSession::~MPFetchSession()
{
    m_requestReferenceID.clear();
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->removeBackgroundTask(this);
}

void MPFetchSession::finishBackgroundTask()
{
    m_threadAffinity.check();
    m_hasBackgroundActivity = false;
    if (auto delegate = backgroundTaskDelegate())
        delegate->backgroundTaskDidFinish(*this);
    if (auto manager = MPBackgroundTaskManaging::sharedManager())
        manager->removeBackgroundTask(this);
}
