#pragma once
// The device information "EWSPages": which pages of the printer's embedded
// web server the application can show. A model marked "WebMobileSupported"
// gets a base set completed by the printer's facts (MPEwsSupportedItemsChecker);
// any other printer is asked for its page list, or failing that its web
// server version, of which 2 or more leads to the same base set
// (MPEWSSupportResolver). A page list from the printer selects the dynamic
// page template (supportsDynamicPageRetrieving).
// Main thread (Debug builds check).

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "devices/MPInfo.h"
#include "platform/foundation/ThreadAffinity.h"
#include "tools/ews/MPEWSSupportResolver.h"
#include "tools/ews/MPEwsSupportedItemsChecker.h"

inline constexpr const char* kMPEWSPagesAttributeName = "EWSPages";

class MPEWSDeviceInfo : public MPInfo, public MPEWSSupportResolverDelegate, public MPEwsSupportedItemsCheckerDelegate {
    PLATFORM_CLASS(MPEWSDeviceInfo, MPInfo)
public:
    // Null for no device.
    static std::shared_ptr<MPEWSDeviceInfo> infoForDevice(const std::shared_ptr<MPDevice>& device);
    ~MPEWSDeviceInfo() override;

    // The page identifiers the advanced settings know, in their table's order.
    static const std::vector<std::string>& knownPages();
    // The pages every supported printer has.
    static const std::set<std::string>& basePages();

    std::optional<AttributeNames> supportedAttributeNames() const override;
    platform::Value attributeWithName(const std::optional<std::string>& name) const override;
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAllAttributes() override;
    bool isLoading() const override { return m_loading; }

    const std::optional<std::set<std::string>>& EWSPages() const { return m_EWSPages; }
    bool supportsDynamicPageRetrieving() const { return m_supportsDynamicPageRetrieving; }
    bool isEWSCapableAccordingToLocalInfo() const;

    // MPEWSSupportResolverDelegate.
    void EWSSupportResolverDidFinish(MPEWSSupportResolver& resolver) override;
    void EWSSupportResolverDidFailWithError(MPEWSSupportResolver& resolver, const platform::Error& error) override;
    // MPEwsSupportedItemsCheckerDelegate.
    void EWSSupportedItemsCheckerDidResolve(MPEwsSupportedItemsChecker& checker) override;

private:
    void resolveEWSSupportedPages();
    void updateEWSPagesForEWSCapableDeviceStatically();
    void dropResolver();
    void dropChecker();

    std::optional<std::set<std::string>> m_EWSPages;
    bool m_supportsDynamicPageRetrieving { false };
    bool m_loading { false };
    std::shared_ptr<MPEWSSupportResolver> m_resolver;
    std::shared_ptr<MPEwsSupportedItemsChecker> m_checker;
    platform::ThreadAffinity m_threadAffinity;
};
