/*
 * Each callback arrives with the task typed as its base controller, is cast to the files-screen
 * interface and passed on while the target still lives; otherwise it is dropped.
 */
#include "printui/tasks/MPFilesSourceTaskRelay.h"

void MPFilesSourceTaskRelay::attach(MPTaskController& task, std::shared_ptr<MPFilesSourceTaskRelay>& relay,
    std::weak_ptr<MPFilesSourceTaskDelegate> target)
{
    // A default-constructed weak pointer also counts as expired, so an empty target clears an
    // earlier relay.
    if (target.expired()) {
        relay.reset();
        task.setDelegate(nullptr);
        return;
    }
    relay = std::make_shared<MPFilesSourceTaskRelay>(std::move(target));
    task.setDelegate(relay);
}

void MPFilesSourceTaskRelay::taskControllerShouldDismiss(MPTaskController& controller)
{
    auto* task = dynamic_cast<MPFilesSourceTask*>(&controller);
    if (auto target = m_target.lock(); target && task)
        target->taskControllerShouldDismiss(*task);
}

void MPFilesSourceTaskRelay::taskControllerShouldGoHome(MPTaskController& controller)
{
    auto* task = dynamic_cast<MPFilesSourceTask*>(&controller);
    if (auto target = m_target.lock(); target && task)
        target->taskControllerShouldGoHome(*task);
}
