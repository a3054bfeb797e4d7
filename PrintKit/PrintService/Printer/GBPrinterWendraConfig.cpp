/*
 * Answers a printer's Wendra and beacon questions from three sources: its services, cached model
 * info and a saved state. The services are asked anew on each call, while the model info is looked
 * up in setPrinter and renewed by refreshModelInfo. saveState fills the saved state, which encode
 * and decode carry over; the printer itself is not encoded.
 */
#include "PrintKit/PrintService/Printer/GBPrinterWendraConfig.h"

#include "PrintKit/PrintService/Printer/GBPrinter.h"
#include "discovery/bonjour/NSString+NSStringModelNameExtension.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(GBPrinterWendraConfig);
PLATFORM_DEFINE_CLASS(GBPrinterWendraConfigImplementation);
PLATFORM_DEFINE_CODABLE(GBPrinterWendraConfigImplementation);

namespace printer_wendra_config_detail {

constexpr const char* kEmail = "email";
constexpr const char* kShouldCheck = "shouldCheckCapabilityForBeaconing";
constexpr const char* kBeaconUnsupported = "BeaconFeatureUnsupported";

} // namespace printer_wendra_config_detail

// The name is stored first because the lookup uses it. A null printer clears both.
void GBPrinterWendraConfigImplementation::setPrinter(const std::shared_ptr<GBPrinter>& printer)
{
    m_printer = printer;
    m_modelInfoName = printer ? printer->humanReadableName() : std::nullopt;
    m_modelInfo = printer ? GBModelInfoManager::defaultManager().modelInfoForName(m_modelInfoName) : nullptr;
}

void GBPrinterWendraConfigImplementation::refreshModelInfo()
{
    auto owner = printer();
    // Repeats the lookup only if the name changed since setPrinter.
    if (owner && owner->humanReadableName() != m_modelInfoName)
        setPrinter(owner);
}

bool GBPrinterWendraConfigImplementation::isWendraCapable() const
{
    auto owner = printer();
    if (!owner)
        return false;
    // One capable service is enough.
    for (const auto& service : owner->printServices())
        if (service->WendraCapable())
            return true;
    return false;
}

bool GBPrinterWendraConfigImplementation::isWendraEnabled() const
{
    auto owner = printer();
    return owner && !owner->printServicesOfType(2).empty();
}

std::optional<std::string> GBPrinterWendraConfigImplementation::email() const
{
    if (auto owner = printer()) {
        const auto& services = owner->printServices();
        // Goes backwards, so the service added to the list's end wins; the saved address counts
        // only if no service has one.
        for (auto it = services.rbegin(); it != services.rend(); ++it)
            if (auto address = (*it)->email())
                return address;
    }
    const platform::Value saved = savedStateForKey(printer_wendra_config_detail::kEmail);
    if (const std::string* text = saved.asString())
        return *text;
    return std::nullopt;
}

bool GBPrinterWendraConfigImplementation::isRowliteDevice() const
{
    auto owner = printer();
    auto name = owner ? owner->humanReadableName() : std::nullopt;
    return name && NSString_NSStringModelNameExtension::isRowliteDeviceModelName(*name);
}

bool GBPrinterWendraConfigImplementation::isBeaconFeatureSupported() const
{
    namespace detail = printer_wendra_config_detail;
    // The capability counts only once a state was saved that asks for it.
    const bool testCapability = shouldCheckCapabilityForBeaconing() && savedStateForKey(detail::kShouldCheck).boolValue();
    // The capability can only rule the feature out; passing this test still leaves the model
    // checks.
    if (testCapability && !isWendraCapable())
        return false;
    if (isRowliteDevice())
        return false;
    // An unknown model counts as supported.
    if (!m_modelInfo)
        return true;
    const platform::Value& capabilities = m_modelInfo->deviceCapabilities();
    // Only a true flag denies support; a missing one does not.
    return !(capabilities.isDictionary() && capabilities[detail::kBeaconUnsupported].boolValue());
}

void GBPrinterWendraConfigImplementation::saveState()
{
    namespace detail = printer_wendra_config_detail;
    platform::Value state = platform::Value::dictionary();
    // email() may read the old saved state, so the new one is assigned last. A saved address thus
    // survives when no service supplies one.
    if (auto address = email())
        state.set(detail::kEmail, *address);
    state.set(detail::kShouldCheck, shouldCheckCapabilityForBeaconing());
    m_savedState = state;
}

platform::Value GBPrinterWendraConfigImplementation::savedStateForKey(const std::string& key) const
{
    // Before any save, each key gives a null value.
    return m_savedState.isDictionary() ? m_savedState[key] : platform::Value();
}

void GBPrinterWendraConfigImplementation::encode(platform::Coder& coder) const
{
    if (m_savedState.isDictionary())
        coder.encodeValue(m_savedState, "savedState");
}

bool GBPrinterWendraConfigImplementation::decode(platform::Decoder& decoder)
{
    platform::Value state = decoder.decodeValue("savedState");
    // Absent or unsuitable data leaves the state as it was, and decoding still succeeds, which
    // fits encode writing nothing before the first save.
    if (state.isDictionary())
        m_savedState = state;
    return true;
}
