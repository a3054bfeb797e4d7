/*
 * Links a tile and its holder in both directions: the tile looks up the holder's title key in the
 * main bundle, and a holder's update is passed on to the tile's own delegate as a state change.
 */
#include "app/home/MPDeviceInfoContentSource.h"

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPDeviceInfoContentSource);

std::shared_ptr<MPDeviceInfoContentSource> MPDeviceInfoContentSource::create(const std::shared_ptr<MPDeviceInfoHolder>& holder)
{
    auto source = std::make_shared<MPDeviceInfoContentSource>();
    // Set only after make_shared, because setDeviceInfoHolder calls shared_from_this, which throws
    // while no shared pointer owns the object.
    source->setDeviceInfoHolder(holder);
    return source;
}

MPDeviceInfoContentSource::~MPDeviceInfoContentSource()
{
    if (m_holder)
        m_holder->setDelegate({});
}

void MPDeviceInfoContentSource::setDeviceInfoHolder(const std::shared_ptr<MPDeviceInfoHolder>& holder)
{
    if (holder == m_holder)
        return;
    // The old holder lets go of this tile before the new one is taken.
    if (m_holder)
        m_holder->setDelegate({});
    m_holder = holder;
    if (m_holder)
        m_holder->setDelegate(std::static_pointer_cast<MPDeviceInfoContentSource>(shared_from_this()));
}

std::optional<std::string> MPDeviceInfoContentSource::title() const
{
    if (!m_holder)
        return std::nullopt;
    return platform::Bundle::mainBundle()->localizedString(m_holder->title(), "");
}

void MPDeviceInfoContentSource::deviceInfoHolderDidUpdate(MPDeviceInfoHolder&)
{
    if (auto delegate = this->delegate())
        delegate->contentSourceStateDidChange(*this);
}
