#pragma once
// Whether the printer is claimed in the user's cloud account (ClaimStatus,
// in the e-mail printing manifest). Written with the status only, to ask
// the printer to check its claim.
// Decoded on the data-model thread and handed whole to the sender's
// thread; the one written is made and sent on its caller's thread.

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVAEnumeratedText.h"

enum MPTOVAWendraClaimState : unsigned {
    MPTOVAWendraClaimStateIdle = 0,
    MPTOVAWendraClaimStateChecking = 1,
    MPTOVAWendraClaimStateCheck = 2,
    MPTOVAWendraClaimStateCheckFailed = 3,
    MPTOVAWendraClaimStateClaimed = 4,
    MPTOVAWendraClaimStateUnclaimed = 5,
};

enum MPTOVAWendraClaimError : unsigned {
    MPTOVAWendraClaimErrorNone = 0,
    MPTOVAWendraClaimErrorNetwork = 1,
    MPTOVAWendraClaimErrorProtocol = 2,
};

class MPTOVAWendraClaimStatus : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAWendraClaimStatus, platform::Object)
public:
    MPTOVAWendraClaimStatus() = default;
    // Nothing for a status above 5.
    static std::shared_ptr<MPTOVAWendraClaimStatus> initWithClaimStatus(unsigned status);

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqWendraManifest"; }
    std::optional<std::string> resourceType() const override { return "ClaimStatus"; }
    std::optional<std::string> name() const override { return "ClaimStatus"; }

    unsigned claimStatus() const { return m_claimStatus; }
    unsigned errorCode() const { return m_errorCode; }

    static std::span<const MPTOVAEnumeratedTextRow> claimStateMap();
    static std::span<const MPTOVAEnumeratedTextRow> errorCodeMap();

private:
    unsigned m_claimStatus { MPTOVAWendraClaimStateIdle };
    unsigned m_errorCode { MPTOVAWendraClaimErrorNone };
};
