/*
 * Keeps one process-wide probe function under a mutex. A query copies it under the lock and calls
 * the copy after releasing it, so the probe may itself install another without deadlock; an empty
 * probe answers false.
 */
#include "tova/MPTOVACurrentDevice.h"

#include <mutex>

namespace {

std::mutex& probeMutex()
{
    static std::mutex mutex;
    return mutex;
}

MPTOVACurrentDeviceProbe& probe()
{
    static MPTOVACurrentDeviceProbe function;
    return function;
}

} // namespace

bool MPTOVAIsAddressOfAvailableCurrentDevice(const MPIPAddress& host)
{
    MPTOVACurrentDeviceProbe copy;
    {
        std::lock_guard lock(probeMutex());
        copy = probe();
    }
    return copy && copy(host);
}

void MPTOVASetCurrentDeviceProbe(MPTOVACurrentDeviceProbe function)
{
    std::lock_guard lock(probeMutex());
    probe() = std::move(function);
}
