/*
 * Keeps one process-wide slot each for the sign-in centre and the cloud print client, which the
 * static getters and setters read and replace. The default availability check goes through the
 * sign-in slot at each call, so a newly installed centre counts at once.
 */
#include "PrintKit/PrintService/WebArchive/MPCloudPrintServices.h"

namespace cloud_print_services_detail {

std::shared_ptr<MPCloudPrintSignInSeam>& defaultCenterSlot()
{
    // A function-local static is built on first use, so the slot is ready however early a caller
    // installs something.
    static std::shared_ptr<MPCloudPrintSignInSeam> center;
    return center;
}

std::shared_ptr<MPCloudPrintServiceSeam>& sharedManagerSlot()
{
    static std::shared_ptr<MPCloudPrintServiceSeam> manager;
    return manager;
}

} // namespace cloud_print_services_detail

std::shared_ptr<MPCloudPrintSignInSeam> MPCloudPrintSignInSeam::defaultCenter()
{
    return cloud_print_services_detail::defaultCenterSlot();
}

void MPCloudPrintSignInSeam::setDefaultCenter(std::shared_ptr<MPCloudPrintSignInSeam> center)
{
    cloud_print_services_detail::defaultCenterSlot() = std::move(center);
}

std::shared_ptr<MPCloudPrintServiceSeam> MPCloudPrintServiceSeam::sharedServiceManager()
{
    return cloud_print_services_detail::sharedManagerSlot();
}

void MPCloudPrintServiceSeam::setSharedServiceManager(std::shared_ptr<MPCloudPrintServiceSeam> manager)
{
    cloud_print_services_detail::sharedManagerSlot() = std::move(manager);
}

bool MPCloudPrintServiceSeam::isAvailable() const
{
    // With no centre installed the answer is false.
    auto center = MPCloudPrintSignInSeam::defaultCenter();
    return center && center->isAuthorized();
}
