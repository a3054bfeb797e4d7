/*
 * Chooses what the supplies entry shows and opens from one piece of state, the subscription
 * holder. updateWithBasicInfo creates that holder for a printer and asks it for the status; title,
 * icons and screen then test shouldUseTindleFlow on each call and keep no copy of the result. They
 * therefore give the plain supplies variant until an answer arrives and can switch once it has.
 * Registration happens during static initialisation, before the toolbar needs a maker.
 */
#include "supplies/consumables/MPConsumablesDeviceInfoHolder.h"

#include "app/home/MPDeviceInfoHolder.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/consumables/MPDeviceConsumableSubscriptionInfo.h"
#include "supplies/consumables/MPSuppliesFonts.h"
#include "supplies/consumables/MPSuppliesInfoViewController.h"
#include "supplies/consumables/MPTindleViewController.h"

PLATFORM_DEFINE_CLASS(MPConsumablesDeviceInfoHolder);

namespace consumables_device_info_holder {

const bool kRegistered = [] {
    MPDeviceInfoHolderRegistry::registerMaker(MPDeviceInfoHolderKind::Consumables,
        [] { return std::make_shared<MPConsumablesDeviceInfoHolder>(); });
    return true;
}();

} // namespace consumables_device_info_holder

// Uses the raw this pointer because shared_from_this no longer works during destruction.
MPConsumablesDeviceInfoHolder::~MPConsumablesDeviceInfoHolder()
{
    if (m_subscription) {
        m_subscription->cancelRetrievingAllAttributes();
        m_subscription->removeDelegate(this);
    }
}

// Moves the delegate link from the old holder to the new one; null just detaches. The object must
// already be owned by a shared_ptr, so this cannot be called from a constructor.
void MPConsumablesDeviceInfoHolder::setConsumableSubscriptionInfo(std::shared_ptr<MPDeviceConsumableSubscriptionInfo> info)
{
    // Setting the same holder again would otherwise cancel a request it still has running.
    if (info == m_subscription)
        return;
    if (m_subscription) {
        m_subscription->cancelRetrievingAllAttributes();
        m_subscription->removeDelegate(this);
    }
    m_subscription = std::move(info);
    if (m_subscription)
        m_subscription->addDelegate(std::static_pointer_cast<MPConsumablesDeviceInfoHolder>(shared_from_this()));
}

bool MPConsumablesDeviceInfoHolder::shouldUseTindleFlow() const
{
    if (!m_subscription)
        return false;
    auto state = m_subscription->consumableSubscriptionState();
    // An absent state gives false, as does "unsubscribed"; "subscribed" gives true.
    return state && *state != "unsubscribed";
}

std::string MPConsumablesDeviceInfoHolder::title() const
{
    if (shouldUseTindleFlow())
        return "cVQTindle";
    return MPSuppliesFonts::isTablet() ? "cSuppliesInfo_Title" : "cSuppliesInformation_Title";
}

MPDeviceInfoHolder::ImageRef MPConsumablesDeviceInfoHolder::icon() const
{
    return platform::Image::named(shouldUseTindleFlow() ? "Tindle-icon-normal" : "icon-suppliers-info-normal");
}

MPDeviceInfoHolder::ImageRef MPConsumablesDeviceInfoHolder::highlightedIcon() const
{
    return platform::Image::named(shouldUseTindleFlow() ? "Tindle-icon-pressed" : "icon-suppliers-info-pressed");
}

MPDeviceInfoHolder::ImageRef MPConsumablesDeviceInfoHolder::disabledIcon() const
{
    return platform::Image::named(shouldUseTindleFlow() ? "Tindle-icon-disabled" : "icon-suppliers-info-disabled");
}

MPDeviceInfoHolder::ImageRef MPConsumablesDeviceInfoHolder::footerImage() const
{
    return platform::Image::named("home-button-color-bar-purple");
}

std::shared_ptr<platform::ViewController> MPConsumablesDeviceInfoHolder::contentViewController()
{
    if (shouldUseTindleFlow())
        return std::make_shared<MPTindleViewController>();
    return MPSuppliesInfoViewController::suppliesInfoViewController();
}

// Without an offered region, device info or an address it returns early and leaves the current
// holder as it was.
void MPConsumablesDeviceInfoHolder::updateWithBasicInfo(const std::shared_ptr<MPBasicDeviceInfo>& info)
{
    if (!MPWebServiceUtility::isTindleAvailableForCurrentLocale() || !info)
        return;
    auto device = info->device();
    if (!device || device->IPAddresses().empty())
        return;
    // Compares device pointers, so repeated updates for the same printer object do not start
    // another request.
    if (m_subscription && m_subscription->device() == device)
        return;
    // The setter attaches the delegate before the request goes out, because the holder can report
    // a failure before the schedule call returns.
    setConsumableSubscriptionInfo(MPDeviceConsumableSubscriptionInfo::create(device));
    if (m_subscription)
        m_subscription->scheduleRetrievingAttributeWithName(std::string(kMPConsumableSubscriptionStateKey));
}

void MPConsumablesDeviceInfoHolder::updateTableViewCell(platform::TableViewCell& cell)
{
    auto key = title();
    if (!key.empty())
        cell.textLabel().setText(platform::localized(key));
}

bool MPConsumablesDeviceInfoHolder::shouldNotifyDelegateWithAttributeName(const std::optional<std::string>& name)
{
    // An empty name compares unequal to the key and gives false.
    return name == kMPConsumableSubscriptionStateKey;
}
