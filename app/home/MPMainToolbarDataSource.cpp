/*
 * Joins the tiles of two sections into one fixed list and stands between the current device, those
 * tiles and the delegate. A device enters through updateWithDevice(), which stores it, hands it to
 * both sections and then tells the delegate; a state change of the device comes in by the same
 * path. Availability, URL lookup and dismiss requests all speak in positions of that one list, so
 * its order must not change after setup.
 */
#include "app/home/MPMainToolbarDataSource.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(MPMainToolbarDataSource);

std::shared_ptr<MPMainToolbarDataSource> MPMainToolbarDataSource::create()
{
    // Setup is a second step because shared_from_this() needs a shared_ptr that already owns the
    // object, which a constructor does not have yet.
    auto source = std::make_shared<MPMainToolbarDataSource>();
    source->setupContentSourceItems();
    return source;
}

MPMainToolbarDataSource::~MPMainToolbarDataSource()
{
    // Tiles are shared and may outlive this object, so they are told to drop their delegate.
    for (const auto& item : m_contentSourceItems)
        item->setDelegate({});
    if (m_device)
        m_device->removeDelegate(this);
}

void MPMainToolbarDataSource::setupContentSourceItems()
{
    m_interfaceSection = std::make_unique<MPInterfaceBasedToolbarDataSourceSection>();
    m_deviceInfoSection = std::make_unique<MPDeviceInfoBasedToolbarDataSourceSection>();
    // The section order is the display order: task tiles come first, then the device tiles.
    for (IMPMainToolbarDataSourceSection* section : { static_cast<IMPMainToolbarDataSourceSection*>(m_interfaceSection.get()),
             static_cast<IMPMainToolbarDataSourceSection*>(m_deviceInfoSection.get()) }) {
        auto sources = section->contentSources();
        m_contentSourceItems.insert(m_contentSourceItems.end(), sources.begin(), sources.end());
    }
    auto self = std::static_pointer_cast<MPMainToolbarDataSource>(shared_from_this());
    for (const auto& item : m_contentSourceItems)
        item->setDelegate(std::static_pointer_cast<MPContentSourceDelegate>(self));
}

bool MPMainToolbarDataSource::isAvailableItemAtIndex(std::size_t index) const
{
    if (index >= m_contentSourceItems.size())
        return false;
    if (m_contentSourceItems[index]->isAlwaysAvailable())
        return true;
    return m_device && m_device->isAvailable() && !m_device->isOnlyWendraActivated();
}

std::size_t MPMainToolbarDataSource::indexOfItemCanHandleURL(const platform::URL& url) const
{
    for (std::size_t index = 0; index < m_contentSourceItems.size(); ++index) {
        if (m_contentSourceItems[index]->canHandleURL(url))
            return index;
    }
    return kNotFound;
}

void MPMainToolbarDataSource::setDevice(const std::shared_ptr<MPDevice>& device)
{
    // Setting the same device again leaves the registration alone; a different one is registered
    // only after the old one is let go.
    if (device != m_device) {
        if (m_device)
            m_device->removeDelegate(this);
        if (device)
            device->addDelegate(std::static_pointer_cast<MPMainToolbarDataSource>(shared_from_this()));
    }
    m_device = device;
}

void MPMainToolbarDataSource::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    // The delegate is told last, so whatever it reads back already reflects the new device.
    setDevice(device);
    m_interfaceSection->updateWithDevice(device);
    m_deviceInfoSection->updateWithDevice(device);
    if (auto delegate = m_delegate.lock())
        delegate->toolbarDataSourceDidUpdateState(*this);
}

void MPMainToolbarDataSource::deviceStateDidChange(MPDevice& device)
{
    updateWithDevice(std::static_pointer_cast<MPDevice>(device.shared_from_this()));
}

void MPMainToolbarDataSource::contentSourceShouldDismiss(MPContentSource& source)
{
    auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    // Matched by address; a source outside the list is ignored.
    auto found = std::find_if(m_contentSourceItems.begin(), m_contentSourceItems.end(),
        [&](const std::shared_ptr<MPContentSource>& item) { return item.get() == &source; });
    if (found != m_contentSourceItems.end())
        delegate->toolbarDataSourceShouldDismissItem(*this, static_cast<std::size_t>(found - m_contentSourceItems.begin()));
}

void MPMainToolbarDataSource::contentSourceStateDidChange(MPContentSource&)
{
    if (auto delegate = m_delegate.lock())
        delegate->toolbarDataSourceDidUpdateState(*this);
}
