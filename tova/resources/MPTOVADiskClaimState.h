#pragma once
// Whether the printer's internal disk is there and claimed, and whether it
// can scan to a network destination (ClaimState, in the disk drive
// manifest). Read only; the texts stay as read.
// Decoded on the data-model thread and handed whole to the sender's
// thread; not changed afterwards.

#include <optional>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"

class MPTOVADiskClaimState : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVADiskClaimState, platform::Object)
public:
    static constexpr const char* kManifestType = "tova:vqTovaDiskDriveManifest";

    bool initWithXMLCoder(MPXMLCoder& coder) override;

    std::optional<std::string> manifestResourceType() const override { return kManifestType; }
    std::optional<std::string> resourceType() const override { return "DiskClaimState"; }
    std::optional<std::string> name() const override { return "ClaimState"; }

    const std::optional<std::string>& deviceID() const { return m_deviceID; }
    const std::optional<std::string>& claimStatus() const { return m_claimStatus; }
    const std::optional<std::string>& scanToNC() const { return m_scanToNC; }

private:
    std::optional<std::string> m_deviceID;
    std::optional<std::string> m_claimStatus;
    std::optional<std::string> m_scanToNC;
};
