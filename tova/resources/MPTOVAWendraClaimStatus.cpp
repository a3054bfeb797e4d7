/*
 * Reads the printer's claim state and error from XML and writes the state back. One table of texts
 * serves both directions for the state, while the error table is used here for decoding only. A
 * status to send is made by initWithClaimStatus, which checks its range, and then passed to
 * encodeWithXMLCoder.
 */
#include "tova/resources/MPTOVAWendraClaimStatus.h"

#include "core/xml/MPXMLCoder.h"
#include "tova/resources/MPTOVAWendraNamespaces.h"

PLATFORM_DEFINE_CLASS(MPTOVAWendraClaimStatus);

namespace wendra_claim_status_detail {

// The values run from 0 to 5 without a gap, which the range check in initWithClaimStatus relies
// on.
constexpr MPTOVAEnumeratedTextRow kClaimStates[] = {
    { "idle", MPTOVAWendraClaimStateIdle },
    { "checking", MPTOVAWendraClaimStateChecking },
    { "check", MPTOVAWendraClaimStateCheck },
    { "checkFailed", MPTOVAWendraClaimStateCheckFailed },
    { "claimed", MPTOVAWendraClaimStateClaimed },
    { "unclaimed", MPTOVAWendraClaimStateUnclaimed },
};

// No element and empty text both read as 0.
constexpr MPTOVAEnumeratedTextRow kErrorCodes[] = {
    { "", MPTOVAWendraClaimErrorNone },
    { "NetworkError", MPTOVAWendraClaimErrorNetwork },
    { "ProtocolError", MPTOVAWendraClaimErrorProtocol },
};

} // namespace wendra_claim_status_detail

std::span<const MPTOVAEnumeratedTextRow> MPTOVAWendraClaimStatus::claimStateMap()
{
    return wendra_claim_status_detail::kClaimStates;
}

std::span<const MPTOVAEnumeratedTextRow> MPTOVAWendraClaimStatus::errorCodeMap()
{
    return wendra_claim_status_detail::kErrorCodes;
}

std::shared_ptr<MPTOVAWendraClaimStatus> MPTOVAWendraClaimStatus::initWithClaimStatus(unsigned status)
{
    // Unclaimed must stay the highest state: 5 is accepted and 6 is refused. A negative number
    // converted to unsigned becomes huge and is refused too.
    if (status > MPTOVAWendraClaimStateUnclaimed)
        return nullptr;
    auto made = std::make_shared<MPTOVAWendraClaimStatus>();
    made->m_claimStatus = status;
    return made;
}

bool MPTOVAWendraClaimStatus::initWithXMLCoder(MPXMLCoder& coder)
{
    // Idle is the fallback, so callers cannot tell it from a status that was not recognised.
    // Decoding itself does not fail.
    m_claimStatus = unsigned(MPTOVAEnumeratedText::valueForText(claimStateMap(), coder.decodeStringForKey("Status"),
        MPTOVAWendraClaimStateIdle));
    m_errorCode = unsigned(MPTOVAEnumeratedText::valueForText(errorCodeMap(), coder.decodeStringForKey("Error"),
        MPTOVAWendraClaimErrorNone));
    return true;
}

void MPTOVAWendraClaimStatus::encodeWithXMLCoder(MPXMLCoder& coder) const
{
    MPTOVAEncodeWendraAttributes(coder, "../../schemas/wendra/wendra.xsd");
    // The key carries the "ep:" prefix when written but not when read above.
    coder.encodeString(MPTOVAEnumeratedText::textForValue(claimStateMap(), m_claimStatus), "ep:Status");
}
