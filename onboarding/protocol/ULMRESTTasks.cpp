/*
 * Turns each exchange with the onboarding service into a compound task that adds its subtasks on
 * start and maps the JSON answer to a result value. A subtask has a block that builds the fetch
 * and, except when publishing, a second block that checks and converts the answer. Opening a
 * session chains two of them: the POST yields an identifier, which the dependent subtask uses to
 * ask for the install URL. The blocks hold their task weakly and lock it when they run, so a task
 * that has gone away yields a null subtask, an error or the unconverted result.
 */
#include "onboarding/protocol/ULMRESTTasks.h"

#include "onboarding/framework/ULMError.h"
#include "onboarding/framework/ULMJSON.h"
#include "onboarding/framework/ULMJSONFetchingTask.h"
#include "onboarding/framework/ULMLocale.h"
#include "onboarding/framework/ULMLog.h"
#include "onboarding/protocol/ULMServiceSchemas.h"

// Pairs with PLATFORM_CLASS in the class, which derives from platform::Object so that the
// configuration can travel inside a Value.
PLATFORM_DEFINE_CLASS(ULMServerConfigurationInfo);

namespace ulm_rest_tasks {

// A task that fails at once: for a request that cannot even be made.
ULMTaskPtr failing(int code)
{
    // The error is wrapped as a task result, so a building block can return this task wherever it
    // would otherwise return a fetch.
    return std::make_shared<ULMEmptyTask>(ULMTaskResult::withError(ULMError::errorWithCode(code)));
}

// A missing result counts as a failure too. Callers rely on this check before they dereference the
// result, and pass a failed one on unchanged, so it may still be null.
bool failed(const ULMResultPtr& result)
{
    return !result || result->error();
}

} // namespace ulm_rest_tasks

// Gives nullopt when the reference cannot be parsed. The base needs a trailing slash to keep its
// last segment: "v2/installs" against the path "/oss/" gives "/oss/v2/installs", but against
// "/oss" it gives "/v2/installs".
std::optional<platform::URL> ULMResolveURL(const std::string& reference, const platform::URL& base)
{
    return platform::URL::parse(reference, base);
}

ULMInstallationSessionInitiationTask::ULMInstallationSessionInitiationTask(Parameters parameters)
    : m_parameters(std::move(parameters))
{
}

std::string ULMInstallationSessionInitiationTask::deviceConnectivityRepresentation() const
{
    // There is no default label, so a compiler that checks enum switches can point out an
    // enumerator added later. Until it gets a case, such a value is sent as "network", like
    // ULMDeviceConnectivityNetwork.
    switch (m_parameters.deviceConnectivity) {
    case ULMDeviceConnectivityUSB: return "USB";
    case ULMDeviceConnectivityWiFiDirect: return "WiFiDirect";
    case ULMDeviceConnectivityNotConnected: return "notConnected";
    case ULMDeviceConnectivityNetwork: break;
    }
    return "network";
}

platform::Value ULMInstallationSessionInitiationTask::sessionRequestObject() const
{
    using platform::Value;
    const Parameters& p = m_parameters;
    Value supported = Value::array();
    for (const auto& name : p.supportedActions)
        supported.append(name);
    // Unset options are sent as "" or 0.0 instead of being left out, so the service cannot tell an
    // unset view width from a width of 0.
    Value app = Value::dictionary({
        { "clientID", p.clientIdentifier.value_or("") },
        { "version", p.applicationVersion.value_or("") },
        { "supportedActions", supported },
        // A locale without a language or region sends empty texts: the
        // members are always present.
        { "language", ULMLocale::currentLanguageCode() },
        { "country", ULMLocale::currentRegionCode() },
        { "connectivityToDevice", deviceConnectivityRepresentation() },
        { "viewWidth", p.clientViewWidth.value_or(0.0) },
        { "viewHeight", p.clientViewHeight.value_or(0.0) },
    });
    Value host = Value::dictionary({ { "osType", p.OSType.value_or("") }, { "osVersion", p.OSVersion.value_or("") } });
    // Missing device facts, and agreements or features that are not dictionaries, become empty
    // dictionaries. These members therefore keep their type whatever the caller supplied.
    return Value::dictionary({
        { "device", p.deviceInfo ? p.deviceInfo->representation() : Value::dictionary() },
        { "deviceOnNetwork", true },
        { "oobe", true },
        { "agreements", p.agreements.isDictionary() ? p.agreements : Value::dictionary() },
        { "features", p.features.isDictionary() ? p.features : Value::dictionary() },
        { "setupApp", app },
        { "setupHost", host },
    });
}

void ULMInstallationSessionInitiationTask::compoundTaskDidStart()
{
    // A strong capture would keep this task alive for as long as the blocks are stored.
    auto weak = weakSelf<ULMInstallationSessionInitiationTask>();
    auto initiation = addSubtask(
        [weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            const Parameters& p = self->m_parameters;
            // The body is built when the subtask is made, not when the compound task starts, so
            // the locale is the one in force at that moment.
            platform::Value body = self->sessionRequestObject();
            auto url = ULMResolveURL("v2/installs", p.rootURL);
            if (!url)
                return ulm_rest_tasks::failing(ULMErrorMissingValue);
            ULMLog(kULMLogLevel, "ULM - Creating session");
            // Basic authentication joins both parts with a colon, which stays even if one is
            // unset: identifier "app" without a secret gives "app:", encoded as "YXBwOg==". The
            // identifier must not contain a colon itself, because the receiver splits at the first
            // one.
            std::string credentials = p.clientIdentifier.value_or("") + ":" + p.clientSecret.value_or("");
            std::map<std::string, std::string> headers {
                { "Authorization", "Basic " + ULMEncodings::base64EncodedStringWithData(platform::Data(credentials.begin(), credentials.end())) },
                { "Content-Type", "application/json" },
            };
            return std::make_shared<ULMJSONFetchingTask>("POST", *url, body, std::nullopt, true, headers);
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            auto self = weak.lock();
            if (!self)
                return result;
            // The install URL request is useless without a session, so the remaining subtasks are
            // cancelled and the original error is kept as the result.
            if (ulm_rest_tasks::failed(result)) {
                self->cancelAllSubtasks();
                return result;
            }
            auto identifier = JSONQuery::stringForPath(result->value(), { "id" });
            if (!identifier) {
                self->cancelAllSubtasks();
                return ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorMissingValue));
            }
            return ULMTaskResult::withValue(*identifier);
        });
    // The dependency name must match the key looked up in the inputs below. A mismatch would end
    // every session with ULMErrorMissingValue.
    addSubtaskWithDependencies(
        { { "session initiation", initiation } },
        [weak](const ULMTaskDescriptor::Inputs& inputs) -> ULMTaskPtr {
            auto self = weak.lock();
            auto found = inputs.find("session initiation");
            if (!self || found == inputs.end())
                return ulm_rest_tasks::failing(ULMErrorMissingValue);
            // The first subtask's result block has already reduced the JSON answer to the bare
            // identifier text.
            return std::make_shared<ULMInstallURLRequestTask>(self->m_parameters.rootURL, found->second->value().stringValue());
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            auto self = weak.lock();
            if (!self || ulm_rest_tasks::failed(result))
                return result;
            std::string text = result->value().stringValue();
            // The slash lets later relative references resolve below the install: "x" against
            // ".../abc/" gives ".../abc/x", while against ".../abc" it would replace "abc". The
            // empty test comes first because back() on an empty string is undefined.
            if (text.empty() || text.back() != '/')
                text += '/';
            // A URL without a scheme keeps the root's, so an HTTPS service
            // is never left for clear HTTP.
            auto url = ULMURLFixer::URLFromString(text, self->m_parameters.rootURL.scheme());
            if (!url)
                return ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorMissingValue));
            return ULMTaskResult::withValue(url->absoluteString());
        });
}

ULMInstallURLRequestTask::ULMInstallURLRequestTask(platform::URL rootURL, std::string installResourceIdentifier)
    : m_rootURL(std::move(rootURL))
    , m_installResourceIdentifier(std::move(installResourceIdentifier))
{
}

void ULMInstallURLRequestTask::compoundTaskDidStart()
{
    auto weak = weakSelf<ULMInstallURLRequestTask>();
    addSubtask(
        [weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            // The identifier is one path segment, whatever it holds.
            auto url = ULMResolveURL("v2/installs/" + platform::percentEncode(self->m_installResourceIdentifier, platform::URLCharacters::PathComponentAllowed), self->m_rootURL);
            if (!url)
                return ulm_rest_tasks::failing(ULMErrorMissingValue);
            // No headers are passed here or for the configuration; only the POST that opens the
            // session carries the client's credentials.
            return std::make_shared<ULMJSONFetchingTask>("GET", *url, platform::Value(), std::nullopt);
        },
        [weak](const ULMResultPtr& result) -> ULMResultPtr {
            auto self = weak.lock();
            if (!self || ulm_rest_tasks::failed(result))
                return result;
            // The answer is keyed by the identifier itself, in its raw form: "a b" is requested as
            // "a%20b" but looked up as "a b".
            auto installURL = JSONQuery::stringForPath(result->value(), { self->m_installResourceIdentifier });
            if (!installURL)
                return ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorMissingValue));
            return ULMTaskResult::withValue(*installURL);
        });
}

ULMServerConfigurationInfoFetchingTask::ULMServerConfigurationInfoFetchingTask(platform::URL rootURL)
    : m_rootURL(std::move(rootURL))
{
}

void ULMServerConfigurationInfoFetchingTask::compoundTaskDidStart()
{
    auto weak = weakSelf<ULMServerConfigurationInfoFetchingTask>();
    addSubtask(
        [weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
            auto self = weak.lock();
            if (!self)
                return nullptr;
            auto url = ULMResolveURL("v2/config", self->m_rootURL);
            if (!url)
                return ulm_rest_tasks::failing(ULMErrorMissingValue);
            return std::make_shared<ULMJSONFetchingTask>("GET", *url, platform::Value(), std::nullopt);
        },
        [](const ULMResultPtr& result) -> ULMResultPtr {
            if (ulm_rest_tasks::failed(result))
                return result;
            // The shape is checked before the fields are read. A mismatch ends as
            // ULMErrorBadResponse, distinct from the ULMErrorMissingValue used when the request
            // URL cannot be formed.
            if (!ULMJSONValidation::validateObject(result->value(), ULMServiceSchemas::configuration()))
                return ULMTaskResult::withError(ULMError::errorWithCode(ULMErrorBadResponse));
            // Both arguments are doubles, so swapping them would still compile: the minimum goes
            // first, then the default. The numbers are passed on in the service's own unit,
            // without conversion or a range check.
            auto info = std::make_shared<ULMServerConfigurationInfo>(result->value()["actionsGetTimeoutMin"].realValue(),
                result->value()["actionsGetTimeoutDefault"].realValue());
            return ULMTaskResult::withValue(platform::Value(std::static_pointer_cast<platform::Object>(info)));
        });
}

ULMActionResultsPublishingTask::ULMActionResultsPublishingTask(platform::URL publishingURL, int completionCode, platform::Value value)
    : m_publishingURL(std::move(publishingURL))
    , m_completionCode(completionCode)
    , m_value(std::move(value))
{
}

void ULMActionResultsPublishingTask::compoundTaskDidStart()
{
    auto weak = weakSelf<ULMActionResultsPublishingTask>();
    // There is no result block, so the outcome of the PUT is passed on without conversion. The
    // publishing URL is already complete and is used as given.
    addSubtask([weak](const ULMTaskDescriptor::Inputs&) -> ULMTaskPtr {
        auto self = weak.lock();
        if (!self)
            return nullptr;
        platform::Value body = platform::Value::dictionary({ { "completionCode", self->m_completionCode } });
        // Only null leaves the member out: completion code 0 with a null value sends
        // {"completionCode": 0}.
        if (!self->m_value.isNull())
            body.set("value", self->m_value);
        return std::make_shared<ULMJSONFetchingTask>("PUT", self->m_publishingURL, body, std::nullopt, false);
    });
}
