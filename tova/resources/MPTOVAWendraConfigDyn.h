#pragma once
// The printer's e-mail printing (Wendra) web-services configuration, found
// through the e-mail printing manifest: registration state, the printer's
// identifier in the service, its connection and beacon states and the
// services its owner allows. Older printers list it under the manifest
// type "vqCnxWendraManifest" (MPTOVAWendraDeprecatedConfigDyn); readers try
// that one after the current one fails. Written with the registration
// state only.
// Decoded on the data-model thread and handed whole to the sender's
// thread; the one written is made and sent on its caller's thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "tova/MPTOVATree.h"
#include "tova/resources/MPTOVAEnumeratedText.h"

// Element AllowedServices; read only. A flag whose element is absent is on.
class MPTOVAWendraAllowedServices : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAWendraAllowedServices, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    bool consumableSubscription() const { return m_consumableSubscription; }
    bool emailService() const { return m_emailService; }
    bool optIn() const { return m_optIn; }

private:
    bool m_consumableSubscription { true };
    bool m_emailService { true };
    bool m_optIn { true };
};

enum MPTOVAWendraRegistrationState : int {
    MPTOVAWendraRegistrationStateUnknown = 0,
    MPTOVAWendraRegistrationStateError = 1,
    MPTOVAWendraRegistrationStateRegistered = 2,
    MPTOVAWendraRegistrationStateRegistering = 3,
    MPTOVAWendraRegistrationStateUnregistered = 4,
};

class MPTOVAWendraConfigDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAWendraConfigDyn, platform::Object)
public:
    // The path at which printer setup writes the registration state.
    static constexpr const char* kFixedPath = "/Wendra/WendraConfigDyn.xml";

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return "tova:vqWendraManifest"; }
    std::optional<std::string> resourceType() const override { return "WendraConfigDyn"; }
    std::optional<std::string> name() const override { return "ep:WendraConfigDyn"; }

    const std::optional<std::string>& printerID() const { return m_printerID; }
    int registrationState() const { return m_registrationState; }
    void setRegistrationState(int state) { m_registrationState = state; }
    const std::optional<std::string>& registrationStateReason() const { return m_registrationStateReason; }
    const std::optional<std::string>& XMPPConnectionState() const { return m_XMPPConnectionState; }
    const std::optional<std::string>& beaconState() const { return m_beaconState; }
    const std::shared_ptr<MPTOVAWendraAllowedServices>& allowedServices() const { return m_allowedServices; }

    // 1 to 4 back to their texts; nothing for any other number.
    static std::optional<std::string> descriptionWithRegistrationState(int state);
    static std::span<const MPTOVAEnumeratedTextRow> registrationStateMap();

private:
    std::optional<std::string> m_printerID;
    int m_registrationState { MPTOVAWendraRegistrationStateUnknown };
    std::optional<std::string> m_registrationStateReason;
    std::optional<std::string> m_XMPPConnectionState;
    std::optional<std::string> m_beaconState;
    std::shared_ptr<MPTOVAWendraAllowedServices> m_allowedServices;
};

// The same resource as older printers list it.
class MPTOVAWendraDeprecatedConfigDyn : public MPTOVAWendraConfigDyn {
    PLATFORM_CLASS(MPTOVAWendraDeprecatedConfigDyn, MPTOVAWendraConfigDyn)
public:
    std::optional<std::string> manifestResourceType() const override { return "vqCnxWendraManifest"; }
};
