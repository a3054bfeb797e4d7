#pragma once
// The basic information holder of data-model printers: serial number, make
// and model, product number, service identifier, firmware version,
// language and region from the product configuration; the languages and
// countries or regions the printer accepts from its capabilities; and
// writing a new language or region back. Names asked for while their
// resource is on its way wait for the same answer.
//
// A write may need HTTPS certificates of the printer's own addresses to be
// accepted; that acceptance is held only while the write is under way
// (from just before the PUT until its answer, its failure, the printer
// losing its addresses or the holder going away), never left behind for
// the whole process.
//
// Lives on the main thread; the provider answers there.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPDevice.h"
#include "tova/MPTOVAProvider.h"

class MPTOVAProductConfigCap;
class MPTOVAProductConfigDyn;

class MPTOVABasicDeviceInfo : public MPBasicDeviceInfo, public MPDeviceDelegate, public MPTOVAProviderDelegate {
    PLATFORM_CLASS(MPTOVABasicDeviceInfo, MPBasicDeviceInfo)
public:
    // Also listens to the device. Nothing without a device.
    static std::shared_ptr<MPTOVABasicDeviceInfo> create(const std::shared_ptr<MPDevice>& device);
    MPTOVABasicDeviceInfo() = default;
    ~MPTOVABasicDeviceInfo() override;

    std::optional<AttributeNames> supportedAttributeNames() const override;
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void scheduleRetrievingAttributeWithName(const std::optional<std::string>& name, bool bypassCache);
    void cancelRetrievingAttributeWithName(const std::optional<std::string>& name) override;
    void cancelRetrievingAllAttributes() override;
    bool isLoading() const override;

    // "language" and/or "region" to the printer's codes. The product
    // configuration must have been read first; an error otherwise.
    [[nodiscard]] platform::Status putProductSettings(const platform::Value& settings) override;
    bool isAttributeSelective(const std::string& name) const override;

    const std::shared_ptr<MPTOVAProductConfigDyn>& productConfigDyn() const { return m_productConfigDyn; }
    const std::shared_ptr<MPTOVAProductConfigCap>& productConfigCap() const { return m_productConfigCap; }
    const std::optional<std::string>& productConfigDynPath() const { return m_productConfigDynPath; }
    const platform::Value& putedProductSettings() const { return m_putedProductSettings; }
    // Attribute name → resource class name.
    static const std::map<std::string, std::string, std::less<>>& classNamePerAttributeNameMap();
    // The HTTPS exemption held for a write under way; none otherwise.
    bool holdsCertificateExemption() const { return m_certificateExemption != nullptr; }

    // MPDeviceDelegate.
    void deviceStateDidChange(MPDevice& device) override;
    // MPTOVAProviderDelegate.
    void TOVAProviderDidReceiveResponse(MPTOVAProvider* provider, const std::shared_ptr<MPTOVAResponse>& response,
        const std::shared_ptr<MPTOVARequest>& request) override;
    void TOVAProviderDidFailWithError(MPTOVAProvider* provider, const platform::Error& error,
        const std::shared_ptr<MPTOVARequest>& request) override;

private:
    const std::shared_ptr<MPTOVAProvider>& provider();
    std::shared_ptr<MPTOVARequest> requestPerAttributeName(const std::string& name) const;
    void setupAttributesWithResponseObject(const std::shared_ptr<platform::Object>& object);
    void resetAttributeValueWithName(const std::string& name);
    void synchroniseProductConfig();
    void dropProvider();

    std::shared_ptr<MPTOVAProvider> m_provider;
    std::shared_ptr<MPTOVAProductConfigDyn> m_productConfigDyn;
    std::shared_ptr<MPTOVAProductConfigCap> m_productConfigCap;
    std::optional<std::string> m_productConfigDynPath;
    platform::Value m_putedProductSettings; // null when nothing is pending
    std::map<std::string, AttributeNames, std::less<>> m_scheduledAttributeNamesPerClassMap;
    std::map<std::string, std::shared_ptr<MPTOVARequest>, std::less<>> m_requestPerClassMap;
    std::shared_ptr<const void> m_certificateExemption;
};
