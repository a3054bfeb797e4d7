// The shell's managers are what the lower libraries reach through their
// seams; they are installed when this library loads, before main.

#include "app/shell/MPBackgroundTaskManager.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "app/shell/MPUIManager.h"

namespace mp_shell_installation {

struct Installer {
    Installer()
    {
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        MPUIManaging::setSharedManager(MPUIManager::sharedManager());
        MPBackgroundTaskManaging::setSharedManager(MPBackgroundTaskManager::sharedManager());
    }
};

const Installer kShellInstaller;

} // namespace mp_shell_installation
