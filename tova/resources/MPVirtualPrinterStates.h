#pragma once
// The demo printer's status conditions: the conditions of the master status
// list that can still be chosen, the ones in force, and the status answer
// ("GET" "/DevMgmt/ProductStatusDyn.xml") built from them and installed in
// the virtual resources registry, so that status displays follow the
// chosen conditions on their next poll. Also serves ready-made
// ProductStatusDyn files from the "ProductStatusXMLs" folder.
// The model behind the developer state screens; lives on the main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class MPTOVAAlert;
class MPTOVAMarkerColor;
class MPTOVAProductStatusDyn;

// One condition of the master status list.
class MPVirtualPrinterState : public platform::Object {
    PLATFORM_CLASS(MPVirtualPrinterState, platform::Object)
public:
    // Cartridge colour bits; kNoCartridge means the condition concerns none.
    static constexpr std::uint32_t kCyan = 1;
    static constexpr std::uint32_t kMagenta = 2;
    static constexpr std::uint32_t kYellow = 4;
    static constexpr std::uint32_t kBlack = 8;
    static constexpr std::uint32_t kAllCartridges = 15;
    static constexpr std::uint32_t kNoCartridge = 0xFFFFFFFFu;

    MPVirtualPrinterState() = default;
    static std::shared_ptr<MPVirtualPrinterState> stateWithStringID(std::uint32_t stringID, std::uint32_t color, std::int32_t severity,
        std::string title, std::string TOVAReference);

    std::uint32_t stringID() const { return m_stringID; }
    void setStringID(std::uint32_t value) { m_stringID = value; }
    std::uint32_t color() const { return m_color; }
    void setColor(std::uint32_t value) { m_color = value; }
    std::int32_t severity() const { return m_severity; }
    void setSeverity(std::int32_t value) { m_severity = value; }
    const std::string& title() const { return m_title; }
    void setTitle(std::string value) { m_title = std::move(value); }
    const std::string& TOVAReference() const { return m_TOVAReference; }
    void setTOVAReference(std::string value) { m_TOVAReference = std::move(value); }

private:
    std::uint32_t m_stringID { 0 };
    std::uint32_t m_color { kNoCartridge };
    std::int32_t m_severity { 4 };
    std::string m_title;
    std::string m_TOVAReference;
};

class MPVirtualPrinterStatesModel {
public:
    using StateList = std::vector<std::shared_ptr<MPVirtualPrinterState>>;

    // Builds the lists from the master list in the application resources.
    MPVirtualPrinterStatesModel();
    // Over a given master list (a dictionary keyed by string id), for tests.
    explicit MPVirtualPrinterStatesModel(platform::Value masterList);

    const StateList& availableStates() const { return m_availableStates; }
    const StateList& activeStates() const { return m_activeStates; }
    // "Documents/ProductStatusXMLs" in the application's home folder.
    const std::string& statusDumpDirrectory() const { return m_statusDumpDirrectory; }
    void setStatusDumpDirrectory(std::string folder) { m_statusDumpDirrectory = std::move(folder); }
    // Names of the ".xml" files of that folder, read again on each call.
    std::vector<std::string> xmlStates() const;
    const std::optional<std::string>& currentStateFile() const { return m_currentStateFile; }

    // Available conditions from the master list, sorted by reference then
    // key text; no active condition.
    void resetData();
    // Chooses availableStates()[index], for a condition with cartridges
    // with the given colour bits added; then installs the status answer.
    // An index beyond the list is ignored.
    void selectStateAtIndex(std::size_t index, std::uint32_t color);
    // Drops activeStates()[index] (a condition with cartridges returns
    // uncoloured); then installs the status answer.
    void removeActiveStateAtIndex(std::size_t index);
    // Serves the named file of the dump folder unchanged as the status
    // answer (empty when unreadable), over the table's resources.
    void loadStateFromFile(const std::string& name);
    // Back to the canned status answer of the resource table.
    void returnToCannedState();
    // Builds the status answer from activeStates() and installs it.
    void applyVirtualresources();

    // The document applyVirtualresources() installs.
    [[nodiscard]] std::shared_ptr<MPTOVAProductStatusDyn> productStatusDyn() const;
    [[nodiscard]] static std::optional<platform::Data> encodedProductStatusDyn(const MPTOVAProductStatusDyn& status);

    [[nodiscard]] static std::int32_t severityFromString(const std::optional<std::string>& text);
    [[nodiscard]] static std::vector<std::shared_ptr<MPTOVAMarkerColor>> markerColorsFromVirtualPrinterColor(std::uint32_t color);
    [[nodiscard]] static std::string colorStringForState(const MPVirtualPrinterState& state);
    [[nodiscard]] static std::shared_ptr<MPTOVAAlert> alertWithSeverity(std::int32_t severity, const std::string& name,
        std::int32_t stringID, const platform::Value& details);

private:
    platform::Value m_masterList;
    StateList m_availableStates;
    StateList m_activeStates;
    std::string m_statusDumpDirrectory;
    std::optional<std::string> m_currentStateFile;
};
