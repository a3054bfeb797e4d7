#pragma once
// A printer state or alert as the system keeps it: its name and string
// identifier, localisation keys of its texts, severity (1 error, 2 and 3
// warning, 4 information; smaller is more severe) and consolidation group.
// The data-model realisation fills them from the printer's status and
// alert documents. Value objects, used on the main thread.
//
// IMPDeviceStateInfo and IMPDeviceAlertInfo are the two record classes
// themselves: every state record is an MPDeviceStateInfo (or subclass).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

class MPDeviceStateInfo : public platform::Object {
    PLATFORM_CLASS(MPDeviceStateInfo, platform::Object)
public:
    MPDeviceStateInfo() = default;
    MPDeviceStateInfo(std::optional<std::string> name, std::uint32_t stringID);
    static std::shared_ptr<MPDeviceStateInfo> stateInfoWithName(std::optional<std::string> name, std::uint32_t stringID);
    // "ready", 0, "cReady", severity 4.
    static std::shared_ptr<MPDeviceStateInfo> readyDeviceStateInfo();

    const std::optional<std::string>& name() const { return m_name; }
    void setName(std::optional<std::string> value) { m_name = std::move(value); }
    std::int32_t stringID() const { return m_stringID; }
    void setStringID(std::int32_t value) { m_stringID = value; }
    virtual std::int32_t severity() const { return m_severity; }
    virtual void setSeverity(std::int32_t value) { m_severity = value; }
    const std::optional<std::string>& title() const { return m_title; }
    void setTitle(std::optional<std::string> value) { m_title = std::move(value); }
    const std::optional<std::string>& message() const { return m_message; }
    void setMessage(std::optional<std::string> value) { m_message = std::move(value); }
    bool isOnlineHelpAvailable() const { return m_onlineHelpAvailable; }
    void setOnlineHelpAvailable(bool value) { m_onlineHelpAvailable = value; }
    bool isIgnored() const { return m_ignored; }
    void setIgnored(bool value) { m_ignored = value; }
    bool isUnknown() const { return m_unknown; }
    void setUnknown(bool value) { m_unknown = value; }
    std::int32_t consolidatedGroup() const { return m_consolidatedGroup; }
    void setConsolidatedGroup(std::int32_t value) { m_consolidatedGroup = value; }
    bool knowledge() const { return m_knowledge; }
    void setKnowledge(bool value) { m_knowledge = value; }

    // "cSeeControlPanel" for an unknown state, else the title, localised.
    std::string humanReadableName() const;
    // None for an unknown state or one without message.
    std::optional<std::string> humanReadableDetails() const;
    std::string severityIconName() const;

    virtual bool isEqual(const MPDeviceStateInfo& other) const;
    virtual std::size_t hash() const;
    std::string description() const override;

private:
    bool m_ignored { false };
    bool m_unknown { false };
    bool m_onlineHelpAvailable { false };
    bool m_knowledge { false };
    std::optional<std::string> m_name;
    std::int32_t m_stringID { 0 };
    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
    std::int32_t m_severity { 4 };
    std::int32_t m_consolidatedGroup { 0 };
};

class MPAlertInfo : public MPDeviceStateInfo {
    PLATFORM_CLASS(MPAlertInfo, MPDeviceStateInfo)
public:
    MPAlertInfo() = default;
    MPAlertInfo(std::optional<std::string> name, std::uint32_t stringID) : MPDeviceStateInfo(std::move(name), stringID) { }

    // An alert keeps its own severity, 0 until the realisation sets it.
    std::int32_t severity() const override { return m_alertSeverity; }
    void setSeverity(std::int32_t value) override { m_alertSeverity = value; }
    std::int32_t priority() const { return m_priority; }
    void setPriority(std::int32_t value) { m_priority = value; }
    // The alert's description record: "title", "actions", ...
    const platform::Value& details() const { return m_details; }
    void setDetails(platform::Value value) { m_details = std::move(value); }
    const std::vector<std::shared_ptr<MPAlertInfo>>& consolidated() const { return m_consolidated; }
    void setConsolidated(std::vector<std::shared_ptr<MPAlertInfo>> value) { m_consolidated = std::move(value); }
    const platform::Value& actions() const { return m_actions; }
    void setActions(platform::Value value) { m_actions = std::move(value); }
    const std::optional<std::string>& resourceURI() const { return m_resourceURI; }
    void setResourceURI(std::optional<std::string> value) { m_resourceURI = std::move(value); }
    const std::optional<std::string>& resourceType() const { return m_resourceType; }
    void setResourceType(std::optional<std::string> value) { m_resourceType = std::move(value); }
    virtual bool isSizeMismatchAlert() const { return false; }

    bool isEqual(const MPDeviceStateInfo& other) const override;
    std::size_t hash() const override;
    std::string description() const override;

private:
    std::int32_t m_alertSeverity { 0 };
    std::int32_t m_priority { 0 };
    platform::Value m_details;
    std::vector<std::shared_ptr<MPAlertInfo>> m_consolidated;
    platform::Value m_actions;
    std::optional<std::string> m_resourceURI;
    std::optional<std::string> m_resourceType;
};

using IMPDeviceStateInfo = MPDeviceStateInfo;
using IMPDeviceAlertInfo = MPAlertInfo;

// Readers of an alert's details record.
namespace NSDictionary_DeviceAlertInfo_Extensions {
inline platform::Value actions(const platform::Value& details) { return details.isDictionary() ? details["actions"] : platform::Value(); }
inline platform::Value title(const platform::Value& details) { return details.isDictionary() ? details["title"] : platform::Value(); }
}
