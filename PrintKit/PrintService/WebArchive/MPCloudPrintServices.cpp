#include "PrintKit/PrintService/WebArchive/MPCloudPrintServices.h"

namespace cloud_print_services_detail {

std::shared_ptr<MPOAuthCenter>& defaultCenterSlot()
{
    static std::shared_ptr<MPOAuthCenter> center;
    return center;
}

std::shared_ptr<GBCloudPrintServiceManager>& sharedManagerSlot()
{
    static std::shared_ptr<GBCloudPrintServiceManager> manager;
    return manager;
}

} // namespace cloud_print_services_detail

std::shared_ptr<MPOAuthCenter> MPOAuthCenter::defaultCenter()
{
    return cloud_print_services_detail::defaultCenterSlot();
}

void MPOAuthCenter::setDefaultCenter(std::shared_ptr<MPOAuthCenter> center)
{
    cloud_print_services_detail::defaultCenterSlot() = std::move(center);
}

std::shared_ptr<GBCloudPrintServiceManager> GBCloudPrintServiceManager::sharedServiceManager()
{
    return cloud_print_services_detail::sharedManagerSlot();
}

void GBCloudPrintServiceManager::setSharedServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager)
{
    cloud_print_services_detail::sharedManagerSlot() = std::move(manager);
}

bool GBCloudPrintServiceManager::isAvailable() const
{
    auto center = MPOAuthCenter::defaultCenter();
    return center && center->isAuthorized();
}
