#pragma once
// The onboarding workflow's task host: the application attributes the
// onboarding client reads (agreements and features from the options the
// user chose, the client credentials, the system and screen facts), built
// once on first use, and one table of device attributes for the workflow's
// one printer (the printer URI is not used). The rest of the workflow (its
// screens and printer commands) comes with the out-of-box set-up.
// Main thread.

#include <memory>
#include <string>
#include <vector>

#include "onboarding/framework/QRBHostProtocols.h"
#include "platform/foundation/ThreadAffinity.h"

// Bits of the agreement options the user chose.
enum MPAgreementOptions : unsigned {
    MPAgreementDeviceDataCollection = 1,
    MPAgreementAppDataCollection = 2,
    MPAgreementWebServices = 4,
    MPAgreementNeatService = 8,
    MPAgreementProductRegistration = 16,
};

class MPULMWorkflowController : public QRBTaskHost {
public:
    explicit MPULMWorkflowController(unsigned agreementOptions);

    platform::Value attributeForName(const std::string& name) override;
    platform::Value deviceAttributeForName(const std::string& name, const platform::URL& URI) override;
    // An empty value is ignored.
    void setDeviceAttribute(const platform::Value& value, const std::string& name, const platform::URL& URI) override;
    void removeDeviceAttributeForName(const std::string& name, const platform::URL& URI) override;
    std::shared_ptr<void> startLoadingDeviceAttributesForNames(const std::vector<std::string>& names, const platform::URL& URI,
        std::function<void(const platform::Value&)> completionHandler) override;
    void cancelLoadingDeviceAttributes(const std::shared_ptr<void>& token) override;
    std::string name() const override;
    std::string version() const override;

private:
    const platform::Value& attributes();

    unsigned m_agreementOptions;
    platform::Value m_attributes;
    bool m_attributesBuilt { false };
    platform::Value m_deviceAttributes { platform::Value::dictionary() };
    platform::ThreadAffinity m_thread;
};
