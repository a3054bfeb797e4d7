/*
 * Finds out which embedded web pages a device offers and publishes them as one attribute. A device
 * known locally to be capable goes straight to the static path, which starts from the base pages
 * and adds more from the checker's answers. Otherwise a resolver asks the device's addresses and
 * may deliver a page list, fall back to the static path or fail. m_resolver and m_checker hold the
 * work in progress, and a new request drops both before starting again. Requests, cancellations
 * and callbacks must come on the thread that m_threadAffinity checks.
 */
#include "tools/ews/MPEWSDeviceInfo.h"

#include "PrintKit/PrintService/Printer/GBModelInfoManager.h"
#include "devices/MPDevice.h"

PLATFORM_DEFINE_CLASS(MPEWSDeviceInfo);

// Creation has two steps, and a failed initWithDevice gives null, so callers never receive a
// half-initialized object.
std::shared_ptr<MPEWSDeviceInfo> MPEWSDeviceInfo::infoForDevice(const std::shared_ptr<MPDevice>& device)
{
    auto info = std::make_shared<MPEWSDeviceInfo>();
    if (!info->initWithDevice(device))
        return nullptr;
    return info;
}

MPEWSDeviceInfo::~MPEWSDeviceInfo()
{
    dropResolver();
    dropChecker();
}

// Holds the base pages and each page EWSSupportedItemsCheckerDidResolve can add, 20 in all. A page
// added to the static path belongs here too.
const std::vector<std::string>& MPEWSDeviceInfo::knownPages()
{
    static const std::vector<std::string> pages { "pgEnergySave", "pgPower", "pgAutoOff", "pgScheduleOnOff", "pgAdjustContrast",
        "pgNetworkSummary", "pgHostName", "netProtoPage", "ProxySettingsPage", "pgAirPrint", "pgDHCP", "statusPage", "ipv4Page", "ipv6Page",
        "advancedPage", "defaultProfilePage", "pgWirelessSetup", "wipv4Page", "wipv6Page", "pgWirelessAdvanced" };
    return pages;
}

const std::set<std::string>& MPEWSDeviceInfo::basePages()
{
    static const std::set<std::string> pages { "pgNetworkSummary", "pgHostName", "netProtoPage", "ProxySettingsPage", "pgAirPrint" };
    return pages;
}

std::optional<MPInfo::AttributeNames> MPEWSDeviceInfo::supportedAttributeNames() const
{
    AttributeNames names = MPInfo::supportedAttributeNames().value_or(AttributeNames {});
    names.insert(kMPEWSPagesAttributeName);
    return names;
}

// Gives a null value for another name or before pages are known. During the static path it already
// returns the base pages, because they are stored before the checker answers.
platform::Value MPEWSDeviceInfo::attributeWithName(const std::optional<std::string>& name) const
{
    if (name != kMPEWSPagesAttributeName || !m_EWSPages)
        return {};
    platform::Value pages = platform::Value::array();
    for (const auto& page : *m_EWSPages)
        pages.mutableArray().emplace_back(page);
    return pages;
}

bool MPEWSDeviceInfo::isEWSCapableAccordingToLocalInfo() const
{
    if (!device())
        return false;
    auto info = GBModelInfoManager::defaultManager().modelInfoForName(device()->modelName());
    if (!info)
        return false;
    const platform::Value& value = info->deviceCapabilities()["WebMobileSupported"];
    // The capability must be stored as a number; an entry of another type counts as not capable.
    return value.isNumber() && value.boolValue(false);
}

void MPEWSDeviceInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    m_threadAffinity.check();
    if (name != kMPEWSPagesAttributeName) {
        MPInfo::scheduleRetrievingAttributeWithName(name);
        return;
    }
    // Such a device is not queried at all; the request fails with no error object.
    if (device() && device()->isOnlyWendraActivated()) {
        postDidFailWithError(std::nullopt, name);
        return;
    }
    m_loading = true;
    resolveEWSSupportedPages();
}

void MPEWSDeviceInfo::resolveEWSSupportedPages()
{
    dropResolver();
    dropChecker();
    if (isEWSCapableAccordingToLocalInfo()) {
        updateEWSPagesForEWSCapableDeviceStatically();
        return;
    }
    m_resolver = device() ? MPEWSSupportResolver::resolverWithIPAddresses(device()->IPAddresses()) : nullptr;
    if (!m_resolver)
        return;
    m_resolver->setDelegate(std::dynamic_pointer_cast<MPEWSSupportResolverDelegate>(shared_from_this()));
    m_resolver->start();
}

// Resets the pages to the base set first, so additions from an earlier run do not carry over. The
// delegate is set before resolve so that even an immediate answer is received.
void MPEWSDeviceInfo::updateEWSPagesForEWSCapableDeviceStatically()
{
    m_EWSPages = basePages();
    m_checker = MPEwsSupportedItemsChecker::ewsSupportedItemsCheckerForDevice(device());
    m_checker->setDelegate(std::dynamic_pointer_cast<MPEwsSupportedItemsCheckerDelegate>(shared_from_this()));
    m_checker->resolve();
}

void MPEWSDeviceInfo::cancelRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    m_threadAffinity.check();
    if (name != kMPEWSPagesAttributeName)
        return;
    dropResolver();
    dropChecker();
}

void MPEWSDeviceInfo::cancelRetrievingAllAttributes()
{
    cancelRetrievingAttributeWithName(std::string(kMPEWSPagesAttributeName));
}

void MPEWSDeviceInfo::dropResolver()
{
    if (!m_resolver)
        return;
    // The delegate is cleared before stopping, so that stop cannot report back into this object.
    m_resolver->setDelegate({});
    m_resolver->stop();
    m_resolver.reset();
}

void MPEWSDeviceInfo::dropChecker()
{
    if (!m_checker)
        return;
    m_checker->setDelegate({});
    m_checker.reset();
}

// A delivered page list wins over the capability flag. Capable without a list leads to the static
// path, which posts its result later. Neither one still counts as a completed retrieval and leaves
// m_EWSPages unchanged.
void MPEWSDeviceInfo::EWSSupportResolverDidFinish(MPEWSSupportResolver& resolver)
{
    m_threadAffinity.check();
    auto keep = shared_from_this();
    // Both answers are read before dropResolver, which may release the last reference to the
    // resolver.
    auto pages = resolver.supportedEWSPages();
    bool capable = resolver.isEWSCapable();
    dropResolver();
    if (pages) {
        m_EWSPages = pages;
        m_supportsDynamicPageRetrieving = true;
        m_loading = false;
        postDidRetrieveAttributeWithName(std::string(kMPEWSPagesAttributeName));
        return;
    }
    if (capable) {
        updateEWSPagesForEWSCapableDeviceStatically();
        return;
    }
    m_loading = false;
    postDidRetrieveAttributeWithName(std::string(kMPEWSPagesAttributeName));
}

void MPEWSDeviceInfo::EWSSupportResolverDidFailWithError(MPEWSSupportResolver&, const platform::Error& error)
{
    m_threadAffinity.check();
    auto keep = shared_from_this();
    dropResolver();
    m_loading = false;
    postDidFailWithError(error, std::string(kMPEWSPagesAttributeName));
}

// Merges the checker's answers into the base pages. With only wireless settings supported, the
// result is 5 base pages, pgPower, pgScheduleOnOff and 5 wireless pages, 12 in total.
void MPEWSDeviceInfo::EWSSupportedItemsCheckerDidResolve(MPEwsSupportedItemsChecker& checker)
{
    m_threadAffinity.check();
    auto keep = shared_from_this();
    std::set<std::string> pages = m_EWSPages.value_or(basePages());
    // Exactly one of the two power pages is added. pgScheduleOnOff follows only when neither
    // energy saving nor auto-off is supported.
    pages.insert(checker.isEnergySaveSettingsSupported() ? "pgEnergySave" : "pgPower");
    if (checker.isAutoOffSupported())
        pages.insert("pgAutoOff");
    else if (!checker.isEnergySaveSettingsSupported())
        pages.insert("pgScheduleOnOff");
    if (checker.isScreenContrastSupported())
        pages.insert("pgAdjustContrast");
    if (checker.isWiredSettingsSupported())
        pages.insert({ "statusPage", "ipv4Page", "ipv6Page", "advancedPage" });
    if (checker.isWirelessSettingsSupported())
        pages.insert({ "defaultProfilePage", "pgWirelessSetup", "wipv4Page", "wipv6Page", "pgWirelessAdvanced" });
    if (checker.isAdvancedNetworkSupported())
        pages.insert("pgDHCP");
    // Stored before the notification is posted, so that a listener reading the attribute at once
    // gets the full set.
    m_EWSPages = pages;
    dropChecker();
    m_loading = false;
    postDidRetrieveAttributeWithName(std::string(kMPEWSPagesAttributeName));
}
