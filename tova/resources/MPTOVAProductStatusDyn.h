#pragma once
// The printer's product status (ProductStatusDyn, listed directly in the
// discovery tree): its status entries and its table of alerts, each named
// by a category or alert identifier and a numeric string id. The entries
// are the device model's state and alert records, so the status holder
// annotates them in place. Written back with one alert to answer a
// printer question.
// Decoded on the data-model thread and handed whole to the sender's
// thread, where the status holder annotates the records (main thread).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "devices/MPDeviceStateInfo.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVAAlertDetails.h"

// Element Status.
class MPTOVAProductStatus : public MPDeviceStateInfo, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAProductStatus, MPDeviceStateInfo)
public:
    MPTOVAProductStatus() = default;
    MPTOVAProductStatus(std::optional<std::string> name, std::uint32_t stringID) : MPDeviceStateInfo(std::move(name), stringID) { }

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // StatusCategory, and StringId when not 0.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;
};

// Element Alert.
class MPTOVAAlert : public MPAlertInfo, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAAlert, MPAlertInfo)
public:
    // Severity of an alert whose text is none of "Error", "StrictWarning",
    // "Warning", "Info".
    static constexpr std::int32_t kUnlistedSeverity = 5;

    MPTOVAAlert() { setSeverity(kUnlistedSeverity); }
    MPTOVAAlert(std::optional<std::string> name, std::uint32_t stringID) : MPAlertInfo(std::move(name), stringID)
    {
        setSeverity(kUnlistedSeverity);
    }
    static std::shared_ptr<MPTOVAAlert> stateInfoWithName(std::optional<std::string> name, std::uint32_t stringID)
    {
        return std::make_shared<MPTOVAAlert>(std::move(name), stringID);
    }

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // ProductStatusAlertID; StringId, SequenceNumber, Severity (1 to 4) and
    // AlertPriority when set; AlertDetails always. Resource URI and type
    // are not written.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::int64_t sequenceNumber() const { return m_sequenceNumber; }
    void setSequenceNumber(std::int64_t value) { m_sequenceNumber = value; }
    const std::shared_ptr<MPTOVAAlertDetails>& alertDetails() const { return m_alertDetails; }
    // Replaces the details dictionary of the alert's details record (made
    // empty first when there is none), and the record's own copy.
    void setDetails(platform::Value details);
    // String ids 65809 and 65810.
    bool isSizeMismatchAlert() const override;

private:
    std::int64_t m_sequenceNumber { 0 };
    std::shared_ptr<MPTOVAAlertDetails> m_alertDetails;
};

// Element AlertTable.
class MPTOVAAlertTable : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAAlertTable, platform::Object)
public:
    MPTOVAAlertTable() = default;
    explicit MPTOVAAlertTable(std::vector<std::shared_ptr<MPTOVAAlert>> alerts) : m_alertList(std::move(alerts)) { }

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    const std::vector<std::shared_ptr<MPTOVAAlert>>& alertList() const { return m_alertList; }
    void setupAlertList(std::vector<std::shared_ptr<MPTOVAAlert>> alerts) { m_alertList = std::move(alerts); }

private:
    std::vector<std::shared_ptr<MPTOVAAlert>> m_alertList;
};

class MPTOVAProductStatusDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAProductStatusDyn, platform::Object)
public:
    using StatusList = std::vector<std::shared_ptr<MPTOVAProductStatus>>;

    MPTOVAProductStatusDyn() = default;
    // Nothing without an alert table.
    static std::shared_ptr<MPTOVAProductStatusDyn> initWithStatusList(std::optional<StatusList> statusList,
        std::shared_ptr<MPTOVAAlertTable> alertTable);

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaProductStatusDyn"; }
    std::optional<std::string> name() const override { return "psdyn:ProductStatusDyn"; }

    // Nothing when the document has no Status element.
    const std::optional<StatusList>& statusList() const { return m_statusList; }
    const std::shared_ptr<MPTOVAAlertTable>& alertTable() const { return m_alertTable; }

private:
    std::optional<StatusList> m_statusList;
    std::shared_ptr<MPTOVAAlertTable> m_alertTable;
};
