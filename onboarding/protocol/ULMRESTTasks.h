#pragma once
// The onboarding service's exchanges 1, 2, 3 and 5 (exchange 4, the long
// poll, is the action loop): opening an installation with the client's
// credentials and the printer's facts, learning its URL, reading the
// service configuration, and publishing an action's result. Request URLs
// are relative references resolved against the service root (or, for the
// result, the URL the action names). Live on the set-up's thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "onboarding/commands/ULMDeviceInfo.h"
#include "onboarding/framework/ULMCompoundTask.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

enum ULMDeviceConnectivity {
    ULMDeviceConnectivityNetwork = 0,
    ULMDeviceConnectivityUSB = 1,
    ULMDeviceConnectivityWiFiDirect = 2,
    ULMDeviceConnectivityNotConnected = 3,
};

// Exchanges 1 and 2. Result value: the install URL (text, ending in "/").
class ULMInstallationSessionInitiationTask : public ULMCompoundTask {
public:
    struct Parameters {
        Parameters(std::shared_ptr<const ULMDeviceInfo> facts, platform::URL root)
            : deviceInfo(std::move(facts))
            , rootURL(std::move(root))
        {
        }
        std::shared_ptr<const ULMDeviceInfo> deviceInfo;
        platform::URL rootURL;
        std::optional<std::string> applicationVersion;
        std::optional<std::string> OSVersion;
        std::optional<std::string> OSType;
        std::optional<double> clientViewWidth;
        std::optional<double> clientViewHeight;
        std::optional<std::string> clientIdentifier;
        std::optional<std::string> clientSecret;
        std::vector<std::string> supportedActions;
        ULMDeviceConnectivity deviceConnectivity { ULMDeviceConnectivityNetwork };
        platform::Value agreements; // a dictionary, or null
        platform::Value features; // a dictionary, or null
    };
    explicit ULMInstallationSessionInitiationTask(Parameters parameters);

    const Parameters& parameters() const { return m_parameters; }
    std::string deviceConnectivityRepresentation() const;
    // The body of exchange 1 (the locale read now).
    platform::Value sessionRequestObject() const;

protected:
    void compoundTaskDidStart() override;

private:
    Parameters m_parameters;
};

// Exchange 2. Result value: the install URL as the service sent it.
class ULMInstallURLRequestTask : public ULMCompoundTask {
public:
    ULMInstallURLRequestTask(platform::URL rootURL, std::string installResourceIdentifier);
    const platform::URL& rootURL() const { return m_rootURL; }
    const std::string& installResourceIdentifier() const { return m_installResourceIdentifier; }

protected:
    void compoundTaskDidStart() override;

private:
    platform::URL m_rootURL;
    std::string m_installResourceIdentifier;
};

class ULMServerConfigurationInfo : public platform::Object {
    PLATFORM_CLASS(ULMServerConfigurationInfo, platform::Object)
public:
    ULMServerConfigurationInfo() = default;
    ULMServerConfigurationInfo(double minimumTimeout, double defaultTimeout)
        : m_minimumTimeout(minimumTimeout)
        , m_defaultTimeout(defaultTimeout)
    {
    }
    double minimumTimeout() const { return m_minimumTimeout; }
    double defaultTimeout() const { return m_defaultTimeout; }

private:
    double m_minimumTimeout { 0 };
    double m_defaultTimeout { 0 };
};

// Exchange 3. Result value: a ULMServerConfigurationInfo (an object Value).
class ULMServerConfigurationInfoFetchingTask : public ULMCompoundTask {
public:
    explicit ULMServerConfigurationInfoFetchingTask(platform::URL rootURL);
    const platform::URL& rootURL() const { return m_rootURL; }

protected:
    void compoundTaskDidStart() override;

private:
    platform::URL m_rootURL;
};

// Exchange 5: PUT {"completionCode": n, "value": v} (no "value" when the
// action gave none); no answer required.
class ULMActionResultsPublishingTask : public ULMCompoundTask {
public:
    ULMActionResultsPublishingTask(platform::URL publishingURL, int completionCode, platform::Value value);
    const platform::URL& publishingURL() const { return m_publishingURL; }
    int completionCode() const { return m_completionCode; }
    const platform::Value& value() const { return m_value; }

protected:
    void compoundTaskDidStart() override;

private:
    platform::URL m_publishingURL;
    int m_completionCode;
    platform::Value m_value;
};

// Resolves a relative reference against a base as RFC 3986 says.
std::optional<platform::URL> ULMResolveURL(const std::string& reference, const platform::URL& base);
