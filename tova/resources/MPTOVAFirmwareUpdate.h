#pragma once
// The printer's firmware update resources: the automatic update
// configuration (found through the firmware update manifest, whose node
// may sit in a nested map), and the web firmware update state with the
// action that drives it (always at fixed paths).
// Decoded on the data-model thread and handed whole to the sender's
// thread; the ones written are made and sent on their caller's thread.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVAManifest.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVAEnumeratedText.h"

class MPTOVAFirmwareUpdateConfig : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAFirmwareUpdateConfig, platform::Object)
public:
    MPTOVAFirmwareUpdateConfig() = default;
    // Both flags to `enabled`.
    explicit MPTOVAFirmwareUpdateConfig(bool enabled) : m_automaticUpdate(enabled), m_automaticCheck(enabled) { }

    // Each flag is on only for "enabled".
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaFirmwareUpdateManifest"; }
    std::optional<std::string> resourceType() const override { return "FirmwareUpdateConfig"; }
    std::optional<std::string> name() const override { return "Config"; }

    bool automaticUpdate() const { return m_automaticUpdate; }
    bool automaticCheck() const { return m_automaticCheck; }

private:
    bool m_automaticUpdate { false };
    bool m_automaticCheck { false };
};

enum MPTOVAFirmwareUpdateStatus : int {
    MPTOVAFirmwareUpdateStatusUnknown = 0,
    MPTOVAFirmwareUpdateStatusIdle = 1,
    MPTOVAFirmwareUpdateStatusNotAvailable = 2,
    MPTOVAFirmwareUpdateStatusCheckFailed = 3,
    MPTOVAFirmwareUpdateStatusDownloadFailed = 4,
    MPTOVAFirmwareUpdateStatusInstallFailed = 5,
    MPTOVAFirmwareUpdateStatusInstallSuccess = 6,
    MPTOVAFirmwareUpdateStatusAvailable = 7,
    MPTOVAFirmwareUpdateStatusCancelling = 8,
    MPTOVAFirmwareUpdateStatusChecking = 9,
    MPTOVAFirmwareUpdateStatusDownloading = 10,
    MPTOVAFirmwareUpdateStatusInstallPreparation = 11,
    MPTOVAFirmwareUpdateStatusInstallReady = 12,
};

enum MPTOVAFirmwareUpdateType : int {
    MPTOVAFirmwareUpdateTypeUnknown = 0,
    MPTOVAFirmwareUpdateTypeOptional = 1,
    MPTOVAFirmwareUpdateTypeMandatory = 2,
    MPTOVAFirmwareUpdateTypeRecommended = 3,
};

enum MPTOVAFirmwareUpdateAction : int {
    MPTOVAFirmwareUpdateActionNone = 0, // written as an empty element
    MPTOVAFirmwareUpdateActionCheck = 1,
    MPTOVAFirmwareUpdateActionCancel = 2,
    MPTOVAFirmwareUpdateActionStart = 3,
    MPTOVAFirmwareUpdateActionReset = 4,
};

// Read at kStatePath; written, with the action only, at kStateActionPath.
class MPTOVAFirmwareUpdateState : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAFirmwareUpdateState, platform::Object)
public:
    static constexpr const char* kStatePath = "/FirmwareUpdate/WebFWUpdate/State";
    static constexpr const char* kStateActionPath = "/FirmwareUpdate/WebFWUpdate/StateAction";

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // An action outside 0 to 4 writes no UpdateAction element.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    // Always read and written at the fixed paths above.
    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return std::nullopt; }
    std::optional<std::string> name() const override { return "fwudyn:FirmwareUpdateState"; }

    int status() const { return m_status; }
    int type() const { return m_type; }
    int updateAction() const { return m_updateAction; }
    void setUpdateAction(int action) { m_updateAction = action; }

    // 1 to 12 back to their texts; nothing for any other number.
    static std::optional<std::string> descriptionWithStatus(int status);
    static std::span<const MPTOVAEnumeratedTextRow> stateMap();

private:
    int m_status { MPTOVAFirmwareUpdateStatusUnknown };
    int m_type { MPTOVAFirmwareUpdateTypeUnknown };
    int m_updateAction { MPTOVAFirmwareUpdateActionNone };
};

class MPTOVAFirmwareUpdateManifest : public MPTOVAManifest {
    PLATFORM_CLASS(MPTOVAFirmwareUpdateManifest, MPTOVAManifest)
public:
    std::optional<std::string> manifestResourceType() const override { return "tova:vqTovaFirmwareUpdateManifest"; }
    std::optional<std::string> resourceType() const override { return std::nullopt; }
    std::optional<std::string> name() const override { return std::nullopt; }

    // The first node of the type among the map's own nodes, looking one
    // level into each node's nested map before moving on; deeper maps are
    // not searched.
    std::shared_ptr<MPTOVAResourceNode> resourceNodeWithType(std::optional<std::string_view> type) const;
};
