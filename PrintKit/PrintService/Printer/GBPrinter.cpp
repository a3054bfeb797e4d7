/*
 * Keeps a set of print services for one device and picks one of them as current. Adding or
 * removing a service leads through the choice of the current service to a reread of its
 * capabilities, a new saved state and notices to the delegates. Attribute getters ask the current
 * service first and fall back to the saved state, which is itself rebuilt from those getters. The
 * service list owns the services while the current one is only a weak reference, so a service has
 * to be in the list before it can be made current.
 */
#include "PrintKit/PrintService/Printer/GBPrinter.h"

#include <algorithm>

PLATFORM_DEFINE_CLASS(GBPrinter);
PLATFORM_DEFINE_CODABLE(GBPrinter);

namespace gb_printer_detail {

// Two missing values count as equal, while a missing value and an empty string do not.
bool sameOptional(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    return a == b;
}

} // namespace gb_printer_detail

bool GBPrinter::isServiceAcceptable(const std::shared_ptr<MPService>& service)
{
    return service && service->isKindOfClass(GBPrintService::staticClass());
}

// A factory rather than a constructor, because registering as delegate needs shared_from_this,
// which works only once a shared pointer owns the printer. The service goes into the list first,
// since setCurrentPrintService ignores one that is not held, and the serial number is set before
// that call because it saves the state.
std::shared_ptr<GBPrinter> GBPrinter::initWithPrintService(const std::shared_ptr<GBPrintService>& service)
{
    if (!service)
        return nullptr;
    auto printer = std::make_shared<GBPrinter>();
    printer->m_printServices.push_back(service);
    service->addDelegate(printer->selfAsServiceDelegate());
    printer->m_serialNumber = service->serialNumber();
    printer->setCurrentPrintService(service);
    printer->savePrinterState();
    return printer;
}

// Jobs and services can outlive the printer. Removal goes by raw pointer because shared_from_this
// no longer works during destruction.
GBPrinter::~GBPrinter()
{
    for (const auto& job : m_activeJobs)
        job->removeDelegate(this);
    for (const auto& service : m_printServices)
        service->removeDelegate(this);
}

std::shared_ptr<MPServiceDelegate> GBPrinter::selfAsServiceDelegate()
{
    return std::static_pointer_cast<GBPrinter>(shared_from_this());
}

// A different object that compares equal to a held service also counts as contained; null does
// not.
bool GBPrinter::containsPrintService(const std::shared_ptr<GBPrintService>& service) const
{
    if (!service)
        return false;
    for (const auto& held : m_printServices)
        if (held == service || held->isEqual(*service))
            return true;
    return false;
}

// Returns true when the service is held afterwards: it already was, it replaced an equal one, or
// it matched this printer by serial number or name. A refusal leaves the list unchanged.
bool GBPrinter::addPrintService(const std::shared_ptr<GBPrintService>& service)
{
    m_threadAffinity.check();
    if (!service)
        return false;
    for (const auto& held : m_printServices) {
        // The same object again changes nothing in the list, but the delegates still hear the
        // current availability.
        if (held == service) {
            notifyAvailability();
            return true;
        }
    }
    std::shared_ptr<GBPrintService> found;
    for (const auto& held : m_printServices) {
        if (held->isEqual(*service)) {
            found = held;
            break;
        }
    }
    if (found) {
        auto foundSerial = found->serialNumber();
        if ((m_serialNumber || foundSerial) && !gb_printer_detail::sameOptional(m_serialNumber, foundSerial))
            return false;
        // The new object takes the place of an equal one. It is appended, so it moves to the end
        // of the list, which counts when updateCurrentPrintService falls back to the last service.
        service->addDelegate(selfAsServiceDelegate());
        m_printServices.push_back(service);
        // Cleared so that the old object cannot be kept as current; updateCurrentPrintService
        // below then chooses among the services still held.
        if (currentPrintService() == found)
            m_currentPrintService.reset();
        found->removeDelegate(this);
        // The local pointer is a copy, so the erase does not compare against an element it is
        // moving, and the old service lives until the end of this block.
        std::erase(m_printServices, found);
    } else {
        auto serial = service->serialNumber();
        // For a printer with serial "A1" that holds one service of type 1, a type 2 service with
        // serial "A1" joins, while a second, unequal type 1 service is refused.
        bool sameDevice = serial && serial == m_serialNumber && printServicesOfType(service->type()).empty();
        // Names decide only when neither side has a serial number. The printer's name may come
        // from the saved state, so a restored printer without services can be matched again.
        bool sameName = !serial && !m_serialNumber && name() == service->name();
        if (!sameDevice && !sameName)
            return false;
        m_printServices.push_back(service);
        service->addDelegate(selfAsServiceDelegate());
    }
    updateCurrentPrintService();
    // Needed although setCurrentPrintService saves too: that method returns early when the current
    // service stays the same.
    savePrinterState();
    notifyAvailability();
    return true;
}

bool GBPrinter::removzAdadeService(const std::shared_ptr<GBPrintService>& service)
{
    m_threadAffinity.check();
    if (!service)
        return false;
    // This copy keeps the service alive after the erase; otherwise the weak current reference
    // could expire before the comparison below.
    std::shared_ptr<GBPrintService> found;
    for (const auto& held : m_printServices) {
        if (held == service || held->isEqual(*service)) {
            found = held;
            break;
        }
    }
    if (!found)
        return false;
    found->removeDelegate(this);
    std::erase(m_printServices, found);
    if (currentPrintService() == found)
        m_currentPrintService.reset();
    // With the last service gone this sets no current service, and the getters then answer from
    // the saved state.
    updateCurrentPrintService();
    notifyAvailability();
    return true;
}

// The result keeps the order in which the services are held, and is empty when none has the type.
GBPrinter::PrintServiceList GBPrinter::printServicesOfType(int type) const
{
    PrintServiceList result;
    for (const auto& service : m_printServices)
        if (service->type() == type)
            result.push_back(service);
    return result;
}

// Order of preference: the current service if it is available and of the default type, the first
// available one of that type, the first available one of another type, the last held one of the
// default type, then the last held one. With an available type 2 and an unavailable type 1, the
// type 2 service wins; with two unavailable type 1 services, the later one does.
void GBPrinter::updateCurrentPrintService()
{
    auto current = currentPrintService();
    std::shared_ptr<GBPrintService> chosen;
    if (current && current->type() == defaultServiceType() && current->isAvailable())
        chosen = current;
    for (const auto& service : m_printServices)
        if (!chosen && service->type() == defaultServiceType() && service->isAvailable())
            chosen = service;
    for (const auto& service : m_printServices)
        if (!chosen && service->isAvailable())
            chosen = service;
    for (auto it = m_printServices.rbegin(); !chosen && it != m_printServices.rend(); ++it)
        if ((*it)->type() == defaultServiceType())
            chosen = *it;
    if (!chosen && !m_printServices.empty())
        chosen = m_printServices.back();
    setCurrentPrintService(chosen);
}

// Null is allowed and clears the current service. Setting the service that is already current does
// nothing, and one that is not held is ignored, since the weak reference would not keep it alive.
void GBPrinter::setCurrentPrintService(const std::shared_ptr<GBPrintService>& service)
{
    auto current = currentPrintService();
    if (service && current == service)
        return;
    if (service && std::find(m_printServices.begin(), m_printServices.end(), service) == m_printServices.end())
        return;
    m_currentPrintService = service;
    // The cache belongs to the previous service and has to go before anything is read for the new
    // one.
    m_deviceCapabilities.reset();
    readDeviceCapabilities();
    savePrinterState();
    notifyAvailability();
}

std::optional<std::string> GBPrinter::savedString(const char* key) const
{
    if (const std::string* text = m_savedState[key].asString())
        return *text;
    return std::nullopt;
}

// The fallback depends on whether a value is present, not on its text: an empty string from the
// service is returned as it is, and only a missing name leads to the saved one.
std::optional<std::string> GBPrinter::name() const
{
    auto service = currentPrintService();
    auto value = service ? service->name() : std::nullopt;
    return value ? value : savedString("name");
}

std::optional<std::string> GBPrinter::humanReadableName() const
{
    auto service = currentPrintService();
    auto value = service ? service->humanReadableName() : std::nullopt;
    return value ? value : savedString("humanReadableName");
}

std::optional<std::string> GBPrinter::makeAndModelName() const
{
    auto service = currentPrintService();
    auto value = service ? service->makeAndModelName() : std::nullopt;
    return value ? value : savedString("makeAndModelName");
}

// The service's note serves as the location and is saved under "location".
std::optional<std::string> GBPrinter::location() const
{
    auto service = currentPrintService();
    auto value = service ? service->note() : std::nullopt;
    return value ? value : savedString("location");
}

bool GBPrinter::isAvailable() const
{
    auto service = currentPrintService();
    return service && service->isAvailable();
}

// A current service decides even when it answers false; the saved value counts only without one. A
// null result means not known, which the state keeps apart from false by leaving the key out.
platform::Value GBPrinter::canPrintDocumentsNumber() const
{
    if (auto service = currentPrintService())
        return platform::Value(service->canPrintDocuments());
    return m_savedState.isDictionary() ? m_savedState["canPrintDocumentsNumber"] : platform::Value();
}

platform::Value GBPrinter::canPrintProtectedDocumentsNumber() const
{
    if (auto service = currentPrintService())
        return platform::Value(service->canPrintProtectedDocuments());
    return m_savedState.isDictionary() ? m_savedState["canPrintProtectedDocumentsNumber"] : platform::Value();
}

bool GBPrinter::canPrintDocuments() const
{
    return canPrintDocumentsNumber().boolValue();
}

bool GBPrinter::canPrintProtectedDocuments() const
{
    return canPrintProtectedDocumentsNumber().boolValue();
}

bool GBPrinter::isPrinting() const
{
    auto service = currentPrintService();
    return service && service->isPrinting();
}

bool GBPrinter::isNumericProgressReportingSupported() const
{
    auto service = currentPrintService();
    return service && service->isNumericProgressReportingSupported();
}

bool GBPrinter::isPageSizeSelectionSupported() const
{
    auto service = currentPrintService();
    return service && service->isPageSizeSelectionSupported();
}

// Without a shared owner the lock yields null and the configuration stays without a printer, so a
// later call tries again.
const std::shared_ptr<GBPrinterWendraConfigImplementation>& GBPrinter::WendraConfig()
{
    if (!m_WendraConfigImplementation)
        m_WendraConfigImplementation = std::make_shared<GBPrinterWendraConfigImplementation>();
    // A decoded configuration meets its printer here when the printer was
    // not yet shared while it decoded.
    if (!m_WendraConfigImplementation->printer())
        if (auto self = std::dynamic_pointer_cast<GBPrinter>(weak_from_this().lock()))
            m_WendraConfigImplementation->setPrinter(self);
    return m_WendraConfigImplementation;
}

// The getters fall back to m_savedState, so the old state must stay in place until the new one is
// complete. That carries known values over: if the service reports no name and "Den" is saved,
// "Den" is saved again and counts as no change.
void GBPrinter::savePrinterState()
{
    // A key written to the state below must also be listed here, or its change is missing from
    // what the delegates receive.
    static const char* const kSavedStateKeys[] = { "name", "humanReadableName", "makeAndModelName", "location", "serialNumber",
        "canPrintDocumentsNumber", "canPrintProtectedDocumentsNumber", "WendraConfig.email" };
    platform::Value state = platform::Value::dictionary();
    auto setString = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            state.set(key, *value);
    };
    setString("name", name());
    setString("humanReadableName", humanReadableName());
    setString("makeAndModelName", makeAndModelName());
    setString("location", location());
    setString("serialNumber", m_serialNumber);
    if (auto value = canPrintDocumentsNumber(); !value.isNull())
        state.set("canPrintDocumentsNumber", value);
    if (auto value = canPrintProtectedDocumentsNumber(); !value.isNull())
        state.set("canPrintProtectedDocumentsNumber", value);
    const auto& config = WendraConfig();
    config->refreshModelInfo();
    setString("WendraConfig.email", config->email());
    // Without a difference neither the configuration is saved nor a delegate called, so repeated
    // calls are cheap for them.
    if (state == m_savedState)
        return;
    platform::Value old = m_savedState;
    config->saveState();
    // Stored before the delegates run, so one that reads the printer's saved state sees the new
    // values.
    m_savedState = state;
    platform::Value changes = platform::Value::dictionary();
    for (const char* key : kSavedStateKeys) {
        platform::Value before = old.isDictionary() ? old[key] : platform::Value();
        const platform::Value& after = state[key];
        if (before == after)
            continue;
        // A name going from "A" to "B" gives {"name": {"old": "A", "new": "B"}}; a name known for
        // the first time has only "new".
        platform::Value change = platform::Value::dictionary();
        if (!before.isNull())
            change.set("old", before);
        if (!after.isNull())
            change.set("new", after);
        changes.set(key, change);
    }
    m_delegatesHolder.makeDelegatesPerform([&](GBPrinterDelegate& delegate) { delegate.printerAttributesDidChange(*this, changes); });
}

void GBPrinter::notifyAvailability()
{
    bool available = isAvailable();
    m_delegatesHolder.makeDelegatesPerform([&](GBPrinterDelegate& delegate) { delegate.printerDidBecomeAvailable(*this, available); });
}

// Without a service an empty set is cached as well, so the cache has to be reset when a service
// arrives. The returned reference holds only until the next reset, which is why the getters below
// return copies.
const GBPrinter::Capabilities& GBPrinter::readDeviceCapabilities()
{
    if (!m_deviceCapabilities) {
        Capabilities capabilities;
        if (auto service = currentPrintService()) {
            capabilities.availablePapers = service->availablePapers();
            capabilities.supportedPresets = service->supportedPresets();
            capabilities.namesOfChangeableSettings = service->namesOfChangeableSettings();
            capabilities.defaultSettings = service->defaultSettings();
        }
        m_deviceCapabilities = std::move(capabilities);
    }
    return *m_deviceCapabilities;
}

// A service that reports no list and one that reports an empty list look the same to the caller.
GBPrintService::PaperList GBPrinter::papers()
{
    return readDeviceCapabilities().availablePapers.value_or(GBPrintService::PaperList {});
}

GBPrintService::PresetList GBPrinter::presets()
{
    return readDeviceCapabilities().supportedPresets.value_or(GBPrintService::PresetList {});
}

std::vector<std::string> GBPrinter::namesOfChangeableSettings()
{
    return readDeviceCapabilities().namesOfChangeableSettings.value_or(std::vector<std::string> {});
}

platform::Value GBPrinter::defaultSettings()
{
    return readDeviceCapabilities().defaultSettings;
}

bool GBPrinter::isAutoTraySupported()
{
    auto service = currentPrintService();
    return service && service->isAutoTraySupported();
}

// No service or no tray information gives null, while a service that reports zero trays gives an
// empty array.
platform::Value GBPrinter::supportedTrays()
{
    auto service = currentPrintService();
    auto trays = service ? service->supportedTrays() : std::nullopt;
    if (!trays)
        return {};
    platform::Value list = platform::Value::array();
    for (const auto& tray : *trays)
        list.append(tray);
    return list;
}

void GBPrinter::refreshPaperListWithTrayType(unsigned trayType)
{
    auto service = currentPrintService();
    // Only a service that has the operation is sent it (the cloud service
    // has none: its papers do not depend on the tray).
    if (!service || !service->implementsRefreshPresetMarginWithTrayType())
        return;
    service->refreshPresetMarginWithTrayType(trayType);
    auto papers = service->availablePapers();
    // Only an existing cache is updated; without one the next read asks the service anyway. If the
    // service reports no papers, the cached ones stay.
    if (papers && m_deviceCapabilities)
        m_deviceCapabilities->availablePapers = std::move(papers);
}

// Capabilities are dropped only when the current service resolved, and are read again at the next
// request. The state is saved for a resolved service that is not current too.
void GBPrinter::serviceDidResolveAttributes(MPService& service)
{
    // A service may become current before it knows its model: what it
    // offers is read again once it has resolved.
    if (auto current = currentPrintService(); current && current.get() == &service)
        m_deviceCapabilities.reset();
    savePrinterState();
}

void GBPrinter::encode(platform::Coder& coder) const
{
    if (m_WendraConfigImplementation)
        coder.encodeObject(m_WendraConfigImplementation, "WendraConfig");
    if (m_savedState.isDictionary())
        coder.encodeValue(m_savedState, "savedState");
    if (m_serialNumber)
        coder.encodeString(*m_serialNumber, "serialNumber");
}

// The services are not restored, so the attributes come from the saved state until a service is
// added. Missing entries do not fail the decoding: without a saved dictionary m_savedState keeps
// its value, while the serial number is overwritten, even with none.
bool GBPrinter::decode(platform::Decoder& decoder)
{
    m_WendraConfigImplementation = decoder.decodeObjectOfClass<GBPrinterWendraConfigImplementation>("WendraConfig");
    if (m_WendraConfigImplementation)
        if (auto self = std::dynamic_pointer_cast<GBPrinter>(weak_from_this().lock()))
            m_WendraConfigImplementation->setPrinter(self);
    platform::Value state = decoder.decodeValue("savedState");
    if (state.isDictionary())
        m_savedState = state;
    m_serialNumber = decoder.decodeString("serialNumber");
    return true;
}

std::string GBPrinter::description() const
{
    auto service = currentPrintService();
    return platform::Object::description() + "\n{\n\tprint service: " + (service ? service->description() : "(null)")
        + ",\n\tname: " + name().value_or("(null)") + ",\n\thuman-readable name: " + humanReadableName().value_or("(null)")
        + ",\n\tmake and model name: " + makeAndModelName().value_or("(null)") + ",\n\tlocation: " + location().value_or("(null)")
        + "\n}";
}
