#include "setup/onboarding/MPULMWorkflowController.h"

#include "onboarding/session/ULMSettings.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"

MPULMWorkflowController::MPULMWorkflowController(unsigned agreementOptions)
    : m_agreementOptions(agreementOptions)
{
}

const platform::Value& MPULMWorkflowController::attributes()
{
    if (m_attributesBuilt)
        return m_attributes;
    m_attributesBuilt = true;
    auto has = [&](unsigned bit) { return (m_agreementOptions & bit) != 0; };
    platform::Rect screen = platform::Screen::main().bounds();
    m_attributes = platform::Value::dictionary({
        { "QRBAgreements", platform::Value::dictionary({
                               { "deviceDataCollection", has(MPAgreementDeviceDataCollection) },
                               { "appDataCollection", has(MPAgreementAppDataCollection) },
                               { "webServices", has(MPAgreementWebServices) },
                               { "neatService", has(MPAgreementNeatService) },
                           }) },
        { "QRBFeatures", platform::Value::dictionary({ { "productRegistration", has(MPAgreementProductRegistration) } }) },
        // Settings, not program constants: the credentials the onboarding
        // service issued for this application.
        { "ULMClientIdentifier", ULMSettings::text(ULMSettings::kClientIdentifier) },
        { "ULMClientSecret", ULMSettings::text(ULMSettings::kClientSecret) },
        { "ULMOSVersion", platform::Device::currentDevice()->systemVersion() },
        { "ULMOSType", "iOS" },
        { "ULMClientVersion", version() },
        { "ULMClientScreenWidth", screen.width() },
        { "ULMClientScreenHeight", screen.height() },
        { "connectivity", "Network" },
    });
    return m_attributes;
}

platform::Value MPULMWorkflowController::attributeForName(const std::string& name)
{
    m_thread.check();
    const platform::Value& table = attributes();
    return table.contains(name) ? table[name] : platform::Value();
}

platform::Value MPULMWorkflowController::deviceAttributeForName(const std::string& name, const platform::URL&)
{
    m_thread.check();
    return m_deviceAttributes.contains(name) ? m_deviceAttributes[name] : platform::Value();
}

void MPULMWorkflowController::setDeviceAttribute(const platform::Value& value, const std::string& name, const platform::URL&)
{
    m_thread.check();
    if (value.isNull())
        return;
    m_deviceAttributes.set(name, value);
}

void MPULMWorkflowController::removeDeviceAttributeForName(const std::string& name, const platform::URL&)
{
    m_thread.check();
    m_deviceAttributes.remove(name);
}

std::shared_ptr<void> MPULMWorkflowController::startLoadingDeviceAttributesForNames(const std::vector<std::string>&, const platform::URL&,
    std::function<void(const platform::Value&)>)
{
    return nullptr;
}

void MPULMWorkflowController::cancelLoadingDeviceAttributes(const std::shared_ptr<void>&)
{
}

std::string MPULMWorkflowController::name() const
{
    auto bundle = platform::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey("CFBundleDisplayName").stringValue() : std::string();
}

std::string MPULMWorkflowController::version() const
{
    auto bundle = platform::Bundle::mainBundle();
    return bundle ? bundle->objectForInfoDictionaryKey("CFBundleShortVersionString").stringValue() : std::string();
}
