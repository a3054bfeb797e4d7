/*
 * Simulates printer alerts with two lists, the states that can still be chosen and those now
 * active. Selecting or removing a state moves or recolours it, then applyVirtualresources builds a
 * status document from the active list and installs it as the answer to a GET. Loading a file
 * installs its bytes instead; m_currentStateFile marks that mode. A coloured state sits in both
 * lists as the same object until all cartridges are chosen, and the lists are matched by that
 * pointer.
 */
#include "tova/resources/MPVirtualPrinterStates.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "core/xml/MPXMLCoder.h"
#include "devices/virtual/MPVirtualResource.h"
#include "devices/virtual/MPVirtualResourcesManager.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "tova/resources/MPTOVADeviceStatusInfo.h"
#include "tova/resources/MPTOVAMarkerColor.h"
#include "tova/resources/MPTOVAProductStatusDyn.h"

PLATFORM_DEFINE_CLASS(MPVirtualPrinterState);

namespace virtual_printer_states_detail {

constexpr const char* kStatusKey = "/DevMgmt/ProductStatusDyn.xml";

struct ColorName {
    std::uint32_t bit;
    const char* name;
};
// The order of the rows decides the order of the marker colours and of the names in
// colorStringForState.
constexpr ColorName kColorNames[] = {
    { MPVirtualPrinterState::kCyan, "Cyan" },
    { MPVirtualPrinterState::kMagenta, "Magenta" },
    { MPVirtualPrinterState::kYellow, "Yellow" },
    { MPVirtualPrinterState::kBlack, "Black" },
};

// States are replaced by copies and not edited, so anyone still holding the old pointer keeps an
// unchanged state.
std::shared_ptr<MPVirtualPrinterState> copyWithColor(const MPVirtualPrinterState& state, std::uint32_t color)
{
    return MPVirtualPrinterState::stateWithStringID(state.stringID(), color, state.severity(), state.title(), state.TOVAReference());
}

void installStatusAnswer(platform::Data bytes)
{
    auto resource = std::make_shared<MPMutableFileVirtualResource>("GET", kStatusKey, std::optional<std::string> {});
    resource->setStatusCode(200);
    resource->setMutableData(std::move(bytes));
    MPVirtualResourcesManager::defaultManager().addResource(resource);
}

} // namespace virtual_printer_states_detail

std::shared_ptr<MPVirtualPrinterState> MPVirtualPrinterState::stateWithStringID(std::uint32_t stringID, std::uint32_t color,
    std::int32_t severity, std::string title, std::string TOVAReference)
{
    auto state = std::make_shared<MPVirtualPrinterState>();
    state->m_stringID = stringID;
    state->m_color = color;
    state->m_severity = severity;
    state->m_title = std::move(title);
    state->m_TOVAReference = std::move(TOVAReference);
    return state;
}

MPVirtualPrinterStatesModel::MPVirtualPrinterStatesModel()
    : MPVirtualPrinterStatesModel(MPTOVADeviceStatusInfo::listDataByName("masterListStringId"))
{
}

MPVirtualPrinterStatesModel::MPVirtualPrinterStatesModel(platform::Value masterList)
    : m_masterList(std::move(masterList))
    , m_statusDumpDirrectory((std::filesystem::path(platform::Container::documentsDirectory()) / "ProductStatusXMLs").string())
{
    // Runs in the body because it reads m_masterList, which has to be initialised first.
    resetData();
}

std::vector<std::string> MPVirtualPrinterStatesModel::xmlStates() const
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that can't be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_statusDumpDirrectory, error))
        if (entry.path().extension() == ".xml")
            names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so sorting keeps the list stable between calls.
    std::sort(names.begin(), names.end());
    return names;
}

void MPVirtualPrinterStatesModel::resetData()
{
    // Cleared before the check, so a master list that is not a dictionary leaves both lists empty.
    m_availableStates.clear();
    m_activeStates.clear();
    const auto* entries = m_masterList.asDictionary();
    if (!entries)
        return;
    std::vector<std::string> keys;
    for (const auto& [key, value] : *entries)
        keys.push_back(key);
    // Sorts by reference name, then by key. Keys compare as text, so "10" comes before "9" under
    // the same reference.
    std::stable_sort(keys.begin(), keys.end(), [&](const std::string& a, const std::string& b) {
        const std::string refA = m_masterList[a]["TOVARef"].stringValue();
        const std::string refB = m_masterList[b]["TOVARef"].stringValue();
        return refA != refB ? refA < refB : a < b;
    });
    for (const auto& key : keys) {
        const platform::Value& entry = m_masterList[key];
        // An entry with "consolidateGroup" applies per cartridge and starts with no colour bits.
        // The others get kNoCartridge, which marks colour as not applicable throughout this class.
        std::uint32_t color = entry.contains("consolidateGroup") ? 0 : MPVirtualPrinterState::kNoCartridge;
        const std::string* icon = entry["icon"].asString();
        m_availableStates.push_back(MPVirtualPrinterState::stateWithStringID(std::uint32_t(std::strtoul(key.c_str(), nullptr, 10)),
            color, severityFromString(icon ? std::optional<std::string>(*icon) : std::nullopt), entry["title"].stringValue(),
            entry["TOVARef"].stringValue()));
    }
}

void MPVirtualPrinterStatesModel::selectStateAtIndex(std::size_t index, std::uint32_t color)
{
    if (index >= m_availableStates.size())
        return;
    // Choosing a state ends file mode. loadStateFromFile has already reset both lists, so the new
    // document holds only states chosen since then.
    m_currentStateFile.reset();
    auto chosen = m_availableStates[index];
    if (chosen->color() == MPVirtualPrinterState::kNoCartridge) {
        // A state without colours can be active only once, so it leaves the available list.
        m_activeStates.push_back(chosen);
        m_availableStates.erase(m_availableStates.begin() + std::ptrdiff_t(index));
    } else {
        // Colours add up over several selections: a state holding Cyan and chosen again with Black
        // ends with both.
        auto coloured = virtual_printer_states_detail::copyWithColor(*chosen, color | chosen->color());
        // Searches for the old pointer, which both lists share after an earlier selection. A first
        // selection finds nothing and is appended.
        auto active = std::find(m_activeStates.begin(), m_activeStates.end(), chosen);
        if (active != m_activeStates.end())
            *active = coloured;
        else
            m_activeStates.push_back(coloured);
        // With all cartridges chosen nothing is left to add, so the state is no longer offered.
        // Otherwise the same new copy goes into both lists, which keeps the pointer search working
        // next time.
        if (coloured->color() == MPVirtualPrinterState::kAllCartridges)
            m_availableStates.erase(m_availableStates.begin() + std::ptrdiff_t(index));
        else
            m_availableStates[index] = coloured;
    }
    applyVirtualresources();
}

void MPVirtualPrinterStatesModel::removeActiveStateAtIndex(std::size_t index)
{
    // In file mode the active list is empty, so the index has no meaning and removal means leaving
    // that mode.
    if (m_currentStateFile) {
        returnToCannedState();
        return;
    }
    if (index >= m_activeStates.size())
        return;
    auto state = m_activeStates[index];
    if (state->color() == MPVirtualPrinterState::kNoCartridge) {
        m_availableStates.push_back(state);
    } else {
        // Removal drops all colours at once. The partly coloured entry in the available list is
        // found by its pointer and reset; a fully coloured one is no longer there and is appended
        // at the end, not at its sorted place.
        auto uncoloured = virtual_printer_states_detail::copyWithColor(*state, 0);
        auto available = std::find(m_availableStates.begin(), m_availableStates.end(), state);
        if (available != m_availableStates.end())
            *available = uncoloured;
        else
            m_availableStates.push_back(uncoloured);
    }
    m_activeStates.erase(m_activeStates.begin() + std::ptrdiff_t(index));
    applyVirtualresources();
}

void MPVirtualPrinterStatesModel::loadStateFromFile(const std::string& name)
{
    m_currentStateFile = name;
    auto bytes = platform::FileManager::contentsOfFile((std::filesystem::path(m_statusDumpDirrectory) / name).string());
    // resetData leaves m_currentStateFile alone, so the name set above survives. The manager is
    // reset before the file's answer is added, not after.
    resetData();
    MPVirtualResourcesManager::defaultManager().reset();
    // An unreadable file still installs an answer, with status 200 and an empty body.
    virtual_printer_states_detail::installStatusAnswer(bytes ? platform::Data(*bytes) : platform::Data());
}

void MPVirtualPrinterStatesModel::returnToCannedState()
{
    m_currentStateFile.reset();
    resetData();
    MPVirtualResourcesManager::defaultManager().reset();
}

// Adds alerts and statuses in pairs. A state without colours gives one pair; one with Cyan and
// Black gives two, which share name and ID and differ in the alert's marker colour.
std::shared_ptr<MPTOVAProductStatusDyn> MPVirtualPrinterStatesModel::productStatusDyn() const
{
    MPTOVAProductStatusDyn::StatusList statuses;
    std::vector<std::shared_ptr<MPTOVAAlert>> alerts;
    for (const auto& state : m_activeStates) {
        const std::string& name = state->TOVAReference();
        if (state->color() == MPVirtualPrinterState::kNoCartridge) {
            alerts.push_back(alertWithSeverity(state->severity(), name, std::int32_t(state->stringID()), {}));
            statuses.push_back(std::make_shared<MPTOVAProductStatus>(name, state->stringID()));
            continue;
        }
        for (const auto& color : markerColorsFromVirtualPrinterColor(state->color())) {
            platform::Value details = platform::Value::dictionary();
            details.set("AlertDetailsConsumableTypeEnum", platform::Value::array({ "ink" }));
            platform::Value colors = platform::Value::array();
            // The cast to the base class lets the Value hold the colour as a general object.
            colors.append(platform::Value(std::static_pointer_cast<platform::Object>(color)));
            details.set("AlertDetailsMarkerColor", std::move(colors));
            alerts.push_back(alertWithSeverity(state->severity(), name, std::int32_t(state->stringID()), details));
            statuses.push_back(std::make_shared<MPTOVAProductStatus>(name, state->stringID()));
        }
    }
    auto table = std::make_shared<MPTOVAAlertTable>();
    table->setupAlertList(std::move(alerts));
    return MPTOVAProductStatusDyn::initWithStatusList(std::move(statuses), table);
}

std::optional<platform::Data> MPVirtualPrinterStatesModel::encodedProductStatusDyn(const MPTOVAProductStatusDyn& status)
{
    MPXMLCoder coder;
    return coder.serializeRootObject(status, "psdyn:ProductStatusDyn");
}

void MPVirtualPrinterStatesModel::applyVirtualresources()
{
    auto status = productStatusDyn();
    auto bytes = encodedProductStatusDyn(*status);
    virtual_printer_states_detail::installStatusAnswer(bytes ? *bytes : platform::Data());
}

std::int32_t MPVirtualPrinterStatesModel::severityFromString(const std::optional<std::string>& text)
{
    // Comparing the optional directly means a missing icon matches neither text and gets 4, like
    // any unknown one.
    if (text == "Warning")
        return 3;
    if (text == "Error")
        return 1;
    return 4;
}

std::vector<std::shared_ptr<MPTOVAMarkerColor>> MPVirtualPrinterStatesModel::markerColorsFromVirtualPrinterColor(std::uint32_t color)
{
    std::vector<std::shared_ptr<MPTOVAMarkerColor>> colors;
    for (const auto& entry : virtual_printer_states_detail::kColorNames)
        if (color & entry.bit)
            colors.push_back(std::make_shared<MPTOVAMarkerColor>(std::string(entry.name)));
    return colors;
}

std::string MPVirtualPrinterStatesModel::colorStringForState(const MPVirtualPrinterState& state)
{
    std::string text;
    // Names are joined without a separator: Cyan and Black give "CyanBlack", and no matching bit
    // gives an empty string.
    for (const auto& entry : virtual_printer_states_detail::kColorNames)
        if (state.color() & entry.bit)
            text += entry.name;
    return text;
}

std::shared_ptr<MPTOVAAlert> MPVirtualPrinterStatesModel::alertWithSeverity(std::int32_t severity, const std::string& name,
    std::int32_t stringID, const platform::Value& details)
{
    // The ID passes through a signed type and back without loss: 4294967295 arrives as -1 and is
    // converted to 4294967295 again.
    auto alert = std::make_shared<MPTOVAAlert>(name, std::uint32_t(stringID));
    alert->setSeverity(severity);
    // Null details are not set at all, which is how alerts without a cartridge colour stay without
    // them.
    if (!details.isNull())
        alert->setDetails(details);
    return alert;
}
