/*
 * Asks a printer for its consumable configuration over TOVA and turns the answer into supply
 * records. A scheduled retrieval is served from the kept answer, joins a request under way, falls
 * back to the base class when there is no provider, or sends a request. The provider calls back
 * with a response or an error, and either one ends the load and is posted to listeners. The
 * configuration and the records made from it are stored together, so later calls need no second
 * request.
 */
#include "supplies/consumables/MPTOVADeviceSuppliesInfo.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <string_view>

#include "devices/MPDevice.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAConsumableConfigDyn.h"

PLATFORM_DEFINE_CLASS(MPTOVADeviceSuppliesInfo);

namespace tova_device_supplies_info {

std::string lowercased(std::string text)
{
    // The character is taken as unsigned because std::tolower is undefined for negative values,
    // which a plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Only the first text is lowercased here; the second must come in lowercase already. An absent
// text equals nothing.
bool equalsIgnoringCase(const std::optional<std::string>& a, const std::string& loweredB)
{
    return a && lowercased(*a) == loweredB;
}

// The level a measured state stands for; none where the printer's
// percentage is to be read.
std::optional<double> presetLevel(const std::string& measured, const std::optional<std::string>& consumableState)
{
    if (measured == "low")
        return 20;
    if (measured == "veryLow" || measured == "outOverrideActive")
        return 10;
    // An empty or reserve cartridge falls through to the printer's percentage. An absent
    // consumable state is neither of the two, so "out" then gives 10.
    if (measured == "out" && consumableState != "reserveMode" && consumableState != "empty")
        return 10;
    return std::nullopt;
}

// Takes the first entry with the same type, ignoring case, and exactly the same label code. None
// means that no entry matched, while an empty list means that one matched but named no numbers.
std::optional<std::vector<std::string>> supportedNumbers(const MPTOVAConsumableConfigDyn& configDyn,
    const std::string& loweredType, const std::optional<std::string>& labelCode)
{
    if (!configDyn.supportedConsumables())
        return std::nullopt;
    for (const auto& supported : configDyn.supportedConsumables()->supportedConsumables()) {
        if (!supported || !equalsIgnoringCase(supported->type(), loweredType) || supported->labelCode() != labelCode)
            continue;
        std::vector<std::string> numbers;
        for (const auto& info : supported->supportedConsumableInfo())
            if (info && info->selectibilityNumber())
                numbers.push_back(*info->selectibilityNumber());
        return numbers;
    }
    return std::nullopt;
}

} // namespace tova_device_supplies_info

// Stops pending work and clears the delegate, so a provider that lives longer does not report to a
// holder that is gone.
MPTOVADeviceSuppliesInfo::~MPTOVADeviceSuppliesInfo()
{
    if (m_provider) {
        m_provider->cancel();
        m_provider->setDelegate({});
    }
}

// Created on first use and tried again on later calls while there is none. The holder must already
// be owned by a shared_ptr, since shared_from_this throws otherwise.
const std::shared_ptr<MPTOVAProvider>& MPTOVADeviceSuppliesInfo::provider()
{
    if (!m_provider && device()) {
        m_provider = MPTOVAProvider::TOVAProviderForDevice(*device());
        if (m_provider)
            m_provider->setDelegate(std::dynamic_pointer_cast<MPTOVAProviderDelegate>(shared_from_this()));
    }
    return m_provider;
}

platform::Value MPTOVADeviceSuppliesInfo::consumableInfoList() const
{
    // Null means that no answer has arrived yet; a printer that answered without usable cartridges
    // gives an empty array.
    if (!m_consumableInfos)
        return {};
    platform::Value list = platform::Value::array();
    for (const auto& record : *m_consumableInfos)
        list.append(platform::Value(std::shared_ptr<platform::Object>(record)));
    return list;
}

platform::Value MPTOVADeviceSuppliesInfo::attributeWithName(const std::optional<std::string>& name) const
{
    return name == kMPDeviceSuppliesInfoConsumableInfoListKey ? consumableInfoList() : platform::Value();
}

void MPTOVADeviceSuppliesInfo::scheduleRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    if (name != kMPDeviceSuppliesInfoConsumableInfoListKey)
        return;
    if (m_configDyn) {
        postDidRetrieveAttributeWithName(name);
        return;
    }
    // A second call during a load sends nothing, as the post for the first one informs its
    // listeners too.
    if (m_loading)
        return;
    if (!provider()) {
        MPDeviceSuppliesInfo::scheduleRetrievingAttributeWithName(name);
        return;
    }
    // Set before the request goes out, so that a provider answering within the call would find the
    // flag set and clear it for good.
    m_loading = true;
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAConsumableConfigDyn::staticClass());
    // The data-model client keeps "Dyn" answers until it next validates the
    // printer; a new holder promises the levels as they are now.
    request->setShouldBypassObjectCache(true);
    m_provider->scheduleRequest(request);
}

void MPTOVADeviceSuppliesInfo::cancelProvider()
{
    // Without this reset the next schedule call would take the cancelled request for one still
    // under way and send nothing.
    m_loading = false;
    if (m_provider)
        m_provider->cancel();
}

void MPTOVADeviceSuppliesInfo::cancelRetrievingAttributeWithName(const std::optional<std::string>& name)
{
    if (name == kMPDeviceSuppliesInfoConsumableInfoListKey)
        cancelProvider();
}

void MPTOVADeviceSuppliesInfo::cancelRetrievingAllAttributes()
{
    cancelProvider();
}

// Lets through only the states in the table; an unknown one becomes none, so callers never have to
// handle a word they do not know.
std::optional<std::string> MPTOVADeviceSuppliesInfo::consumableStateFromTOVAConsumableState(const std::optional<std::string>& state)
{
    static const std::map<std::string, std::string, std::less<>> kStates = [] {
        std::map<std::string, std::string, std::less<>> table;
        for (const char* same : { "ok", "missing", "empty", "reserveMode", "used", "refilledBlack", "refilledColor", "low",
                 "veryLow", "outOverrideActive", "out", "inWrongSlot", "misinstalled", "incompatibleConsumable",
                 "unsupported", "failed", "expired", "nearExpired", "nonVQ" })
            table.emplace(same, same);
        // The one entry whose value differs from its key: the first letter becomes a capital.
        table.emplace("geniuneVQUnsupported", "GeniuneVQUnsupported");
        return table;
    }();
    if (!state)
        return std::nullopt;
    auto found = kStates.find(*state);
    return found == kStates.end() ? std::nullopt : std::optional(found->second);
}

std::optional<double> MPTOVADeviceSuppliesInfo::normalizedLevel(const platform::Value& level)
{
    if (!level.isNumber() || level.isBoolean())
        return std::nullopt;
    double value = level.realValue();
    // NaN would pass through the clamp unchanged, so it has to be refused before.
    if (!std::isfinite(value))
        return std::nullopt;
    // A level is a share of the cartridge: whatever the printer sends is
    // held within 0 to 100 before it is rounded up.
    value = std::clamp(value, 0.0, 100.0);
    // Rounds up to the next ten: 41 becomes 50, 40 stays 40, and 1 becomes 10, so only an empty
    // cartridge shows 0.
    return std::ceil(value / 10) * 10;
}

std::vector<std::shared_ptr<MPSupplyConsumableInfo>> MPTOVADeviceSuppliesInfo::consumableInfosFromConfigDyn(
    const MPTOVAConsumableConfigDyn& configDyn)
{
    namespace detail = tova_device_supplies_info;
    std::vector<std::shared_ptr<MPSupplyConsumableInfo>> records;
    for (const auto& entry : configDyn.consumableInfos()) {
        if (!entry || !entry->type())
            continue;
        std::string type = detail::lowercased(*entry->type());
        // Only the start of the type counts, so longer type names still pass as ink or toner.
        // Other kinds are skipped, as are entries whose label code gives no colour.
        bool ink = detail::startsWith(type, "ink") || detail::startsWith(type, "introinksupply");
        if (!ink && !detail::startsWith(type, "toner"))
            continue;
        auto colorName = MPSupplyConsumableInfo::colorNameFromColorLabelCode(entry->labelCode());
        if (!colorName)
            continue;
        auto record = std::make_shared<MPSupplyConsumableInfo>();
        record->setColorName(colorName);
        record->setLabelCode(entry->labelCode());
        const auto& lifeState = entry->consumableLifeState();
        if (lifeState)
            record->setConsumableState(consumableStateFromTOVAConsumableState(lifeState->consumableState()));
        // A missing cartridge gets no level, measured state or brand, even if the printer sends
        // them.
        if (!record->isMissing()) {
            std::optional<double> level;
            if (lifeState) {
                record->setMeasuredQuantityState(consumableStateFromTOVAConsumableState(lifeState->measuredQuantityState()));
                if (record->measuredQuantityState())
                    level = detail::presetLevel(*record->measuredQuantityState(), record->consumableState());
                record->setBrand(lifeState->brand());
            }
            // A preset wins over the percentage: with "low" and 63 percent the level is 20, while
            // without a preset 63 is rounded up to 70.
            if (!level)
                level = normalizedLevel(entry->percentageLevelRemaining());
            record->setLevel(level);
        }
        record->setSelectibilityNumber(entry->selectibilityNumber());
        record->setProductNumber(entry->productNumber());
        record->setType(std::string(ink ? "ink" : "toner"));
        // The lookup needs the entry's own lowercased type, not the shortened "ink" or "toner"
        // stored in the record.
        record->setSupportedSelectibilities(detail::supportedNumbers(configDyn, type, entry->labelCode()));
        records.push_back(std::move(record));
    }
    return records;
}

void MPTOVADeviceSuppliesInfo::TOVAProviderDidReceiveResponse(MPTOVAProvider*, const std::shared_ptr<MPTOVAResponse>& response,
    const std::shared_ptr<MPTOVARequest>&)
{
    m_loading = false;
    auto configDyn = response ? response->objectAs<MPTOVAConsumableConfigDyn>() : nullptr;
    // An absent answer, or one of another type, counts as an empty configuration. It is stored
    // like a real one, so the list is empty, not null, and later calls do not ask again.
    if (!configDyn)
        configDyn = std::make_shared<MPTOVAConsumableConfigDyn>();
    m_configDyn = configDyn;
    // The records must be in place before the post, because listeners read the list through
    // attributeWithName.
    m_consumableInfos = consumableInfosFromConfigDyn(*configDyn);
    postDidRetrieveAttributeWithName(std::string(kMPDeviceSuppliesInfoConsumableInfoListKey));
}

void MPTOVADeviceSuppliesInfo::TOVAProviderDidFailWithError(MPTOVAProvider*, const platform::Error& error,
    const std::shared_ptr<MPTOVARequest>&)
{
    // Cleared before the post so that a listener can schedule a new attempt from within its
    // callback. No configuration is stored on failure, so that attempt does send a request.
    m_loading = false;
    postDidFailWithError(error, std::string(kMPDeviceSuppliesInfoConsumableInfoListKey));
}
