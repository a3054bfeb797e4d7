// The slots where the application shell installs its managers.

#include <mutex>

#include "ui/shell/MPModalActivityTask.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPUIScreenBuilding);

namespace mp_shell_seams {

// One mutex guards both slots. Like them it is made on first use, so a manager can be installed at
// load time whatever the order in which files are initialized.
std::mutex& seamMutex()
{
    static std::mutex mutex;
    return mutex;
}
std::shared_ptr<MPModalActivityTaskManaging>& modalManagerSlot()
{
    static std::shared_ptr<MPModalActivityTaskManaging> slot;
    return slot;
}
std::shared_ptr<MPUIManaging>& uiManagerSlot()
{
    static std::shared_ptr<MPUIManaging> slot;
    return slot;
}

} // namespace mp_shell_seams

std::shared_ptr<MPModalActivityTaskManaging> MPModalActivityTaskManaging::defaultManager()
{
    std::lock_guard lock(mp_shell_seams::seamMutex());
    // The pointer is copied under the lock, so the caller's copy keeps the manager alive even if
    // another is installed meanwhile.
    return mp_shell_seams::modalManagerSlot();
}

void MPModalActivityTaskManaging::setDefaultManager(std::shared_ptr<MPModalActivityTaskManaging> manager)
{
    std::lock_guard lock(mp_shell_seams::seamMutex());
    // The former manager is released under the lock, which is not recursive, so its destructor
    // must not call these functions.
    mp_shell_seams::modalManagerSlot() = std::move(manager);
}

std::shared_ptr<MPUIManaging> MPUIManaging::sharedManager()
{
    std::lock_guard lock(mp_shell_seams::seamMutex());
    return mp_shell_seams::uiManagerSlot();
}

void MPUIManaging::setSharedManager(std::shared_ptr<MPUIManaging> manager)
{
    std::lock_guard lock(mp_shell_seams::seamMutex());
    mp_shell_seams::uiManagerSlot() = std::move(manager);
}
