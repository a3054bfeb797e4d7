#include "discovery/screens/MPSetupDeviceHolder.h"

std::shared_ptr<MPSetupDeviceHolder> MPSetupDeviceHolder::deviceHolderForDevice(const std::shared_ptr<MPDevice>& device)
{
    auto holder = std::make_shared<MPSetupDeviceHolder>();
    holder->m_device = device;
    if (device)
        device->addDelegate(holder);
    return holder;
}

MPSetupDeviceHolder::~MPSetupDeviceHolder()
{
    if (m_device)
        m_device->removeDelegate(this);
}

int MPSetupDeviceHolder::generalState() const
{
    return m_device && m_device->isAvailable() ? 4 : 1;
}

platform::TableViewCellRef MPSetupDeviceHolder::tableViewCellWithIdentifier(const std::string& identifier)
{
    m_tableViewCellIdentifier = identifier;
    return platform::makeView<platform::TableViewCell>(platform::TableViewCellStyle::Default, identifier);
}

void MPSetupDeviceHolder::deviceStateDidChange(MPDevice&)
{
    if (auto d = delegate())
        d->deviceHolderDidUpdate(*this);
}
