/*
 * Supplies the opening addresses and store details of the app items, mostly from fixed constants.
 * The exception is the supplies app's address, which is built anew on each call from the current
 * device's name, so its result can change when the device does.
 */
#include "app/tour/MPMoreResourcesAppItem.h"

#include "devices/MPDevicesManager.h"
#include "platform/foundation/URL.h"

// The apps' own schemes, store pages and store identifiers. The maker's
// real values are not ours to know: these stand in for them.
namespace more_resources_detail {

constexpr const char* kConfluxScheme = "wendra://";
constexpr const char* kConfluxStoreURL = "https://apps.example.com/app/wendra";
constexpr const char* kConfluxStoreId = "100000001";
// A bare scheme without "://", because it goes into the URL components, which add the separator.
// kConfluxScheme is returned as a whole address and so carries its own.
constexpr const char* kMerrowScheme = "merrow";
constexpr const char* kMerrowStoreURL = "https://apps.example.com/app/merrow";
constexpr const char* kMerrowStoreId = "100000002";
constexpr const char* kNeatStoreId = "100000003";
constexpr const char* kPastelleStoreId = "100000004";

} // namespace more_resources_detail

std::optional<std::string> MPConfluxAppItem::appScheme() const { return more_resources_detail::kConfluxScheme; }
std::optional<std::string> MPConfluxAppItem::appStoreURL() const { return more_resources_detail::kConfluxStoreURL; }
std::optional<std::string> MPConfluxAppItem::appStoreId() const { return more_resources_detail::kConfluxStoreId; }

std::optional<std::string> MPMerrowAppItem::appScheme() const
{
    // A missing manager, device or device name ends up as an empty name, so the address is still
    // built and the app can open without a chosen printer.
    const auto manager = MPDevicesManager::defaultManager();
    const auto device = manager ? manager->currentDevice() : nullptr;
    const std::string name = device && device->name() ? *device->name() : std::string();
    platform::URLComponents components;
    components.scheme = more_resources_detail::kMerrowScheme;
    components.host = "view_printer_supplies";
    // The name is handed over as a separate query item, so joining it into the address, and any
    // escaping, is left to the URL type.
    components.queryItems = std::vector<platform::QueryItem> { { "printer_bonjour_service_ID", name } };
    const auto url = components.url();
    // No value when the components do not form a URL, which callers see just as they see an app
    // without a scheme.
    return url ? std::optional<std::string>(url->absoluteString()) : std::nullopt;
}

std::optional<std::string> MPMerrowAppItem::appStoreURL() const { return more_resources_detail::kMerrowStoreURL; }
std::optional<std::string> MPMerrowAppItem::appStoreId() const { return more_resources_detail::kMerrowStoreId; }
std::optional<std::string> MPNeatAppItem::appStoreId() const { return more_resources_detail::kNeatStoreId; }
std::optional<std::string> MPPastelleAppItem::appStoreId() const { return more_resources_detail::kPastelleStoreId; }
