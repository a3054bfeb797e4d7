/*
 * Asks the help service for the address of a device's interactive help page. A URL builder first
 * gathers the request's components, then a single request goes out with the service's key in a
 * header, and the page's address is read from the JSON or XML reply. The completion waits in a
 * member across both asynchronous steps; whichever step ends the session moves it out before
 * calling it, so one start gives at most one call.
 */
#include "app/help/MPInteractiveHelpURLFetchSession.h"

#include <nlohmann/json.hpp>

#include "app/help/MPHelpServiceConfiguration.h"
#include "core/http/MPURLSession.h"
#include "core/xml/GBXMLNodeDocument.h"
#include "core/xml/GBXMLNodeElement.h"
#include "platform/net/URLRequest.h"

namespace interactive_help_session_detail {

// The general failure, used when no request URL could be built or the reply holds no usable
// address.
platform::Error initiatorError()
{
    return platform::Error(kMPFetchSessionInitiatorErrorDomain, 0);
}

// The type may stand at either end of the header, so "application/json; charset=utf-8" counts as
// JSON.
bool hasType(const std::string& contentType, std::string_view type)
{
    return contentType.starts_with(type) || contentType.ends_with(type);
}

// Cuts white space at both ends and keeps it inside. For "\n /a \n" the first other character is
// at 2 and the last at 3, so 3 - 2 + 1 = 2 characters remain. Text of white space alone gives an
// empty string.
std::string trimmed(const std::string& text)
{
    auto begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return {};
    auto end = text.find_last_not_of(" \t\r\n");
    return text.substr(begin, end - begin + 1);
}

} // namespace interactive_help_session_detail

// Gives null for a device that is not valid or an empty reference, so callers have to check the
// result before starting it.
std::shared_ptr<MPInteractiveHelpURLFetchSession> MPInteractiveHelpURLFetchSession::create(
    std::shared_ptr<MPDevice> device, const std::string& helpReference)
{
    if (!isValidDevice(device) || helpReference.empty())
        return nullptr;
    return std::shared_ptr<MPInteractiveHelpURLFetchSession>(new MPInteractiveHelpURLFetchSession(std::move(device), helpReference));
}

// The base class is initialised before the members, so it gets a copy of the pointer and only then
// is the parameter moved into m_helpDevice.
MPInteractiveHelpURLFetchSession::MPInteractiveHelpURLFetchSession(std::shared_ptr<MPDevice> device, std::string helpReference)
    : MPFetchSession(device)
    , m_helpDevice(std::move(device))
{
    setRequestReferenceID(std::move(helpReference));
    auto configuration = MPHelpServiceConfiguration::fromResources();
    m_serviceRootURL = configuration.rootURL;
    m_apiKey = configuration.apiKey;
}

const std::shared_ptr<MPFetchPageURLBuilder>& MPInteractiveHelpURLFetchSession::fetchBuilder()
{
    // A builder that could not be created is not remembered as a failure; the next call tries
    // again.
    if (!m_fetchBuilder)
        m_fetchBuilder = MPFetchPageURLBuilder::create(m_helpDevice, requestReferenceID(), m_serviceRootURL);
    return m_fetchBuilder;
}

void MPInteractiveHelpURLFetchSession::startSessionWithCompletion(Completion completion)
{
    m_threadAffinity.check();
    if (!completion)
        return;
    auto self = shared_from_this();
    const auto& builder = fetchBuilder();
    if (!builder) {
        // Reported before this function returns and before any background activity is set up, so
        // there is none to finish.
        completion(self, std::nullopt, interactive_help_session_detail::initiatorError());
        return;
    }
    setupBackgroundActivity();
    m_completion = std::move(completion);
    // The block does not keep the session alive. If the session is gone when the URL arrives, the
    // block returns without calling the completion, so the caller should hold on to the session.
    std::weak_ptr<MPInteractiveHelpURLFetchSession> weak = self;
    builder->buildFetchURLWithComponents({ "mobileDeviceLanguage", "mobileDeviceRegion", "productNumber", "makeAndModel",
                                             "referrerPathComponent", "requestReferenceID" },
        [weak](const std::optional<platform::URL>& url, const std::optional<platform::Error>& error) {
            auto session = weak.lock();
            if (!session)
                return;
            if (!url) {
                session->finishBackgroundActivity();
                // The member is emptied before the call, so a completion that starts the session
                // again does not have its new block wiped afterwards.
                auto done = std::move(session->m_completion);
                session->m_completion = nullptr;
                if (done)
                    done(session, std::nullopt, error ? error : interactive_help_session_detail::initiatorError());
                return;
            }
            session->sendRequestToURL(*url);
        });
}

void MPInteractiveHelpURLFetchSession::cancel()
{
    m_threadAffinity.check();
    if (m_fetchBuilder)
        m_fetchBuilder->cancel();
}

void MPInteractiveHelpURLFetchSession::sendRequestToURL(const platform::URL& url)
{
    auto request = std::make_shared<platform::URLRequest>(url);
    request->setValue(m_apiKey, "x-Api-Key");
    std::weak_ptr<MPInteractiveHelpURLFetchSession> weak = shared_from_this();
    MPURLSession::performDataTaskWithRequest(request,
        [weak](const platform::Data& body, std::shared_ptr<platform::URLResponse> response, const std::optional<platform::Error>& error) {
            auto session = weak.lock();
            if (!session)
                return;
            session->finishBackgroundTask();
            auto done = std::move(session->m_completion);
            session->m_completion = nullptr;
            if (!done)
                return;
            // An error of the transfer is passed on as it is, and the body is not looked at.
            if (error) {
                done(session, std::nullopt, error);
                return;
            }
            auto reply = pageURLFromReply(body, response);
            done(session, reply.url, reply.error);
        });
}

MPInteractiveHelpURLFetchSession::Reply MPInteractiveHelpURLFetchSession::pageURLFromReply(
    const platform::Data& body, const std::shared_ptr<platform::URLResponse>& response)
{
    using interactive_help_session_detail::hasType;
    auto http = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
    // The cast gives null for a missing response or one that is not HTTP. Of the status codes only
    // 200 counts, so even a 204 ends in the general error.
    if (!http || http->statusCode() != 200)
        return { std::nullopt, interactive_help_session_detail::initiatorError() };
    auto contentType = http->valueForHTTPHeaderField("Content-Type").value_or("");
    std::optional<std::string> address;
    if (hasType(contentType, "application/json")) {
        // A bare JSON string is the whole reply.
        auto json = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
        // The parser is told not to throw, so damaged JSON arrives here as a discarded value and
        // gets an error of its own.
        if (json.is_discarded())
            return { std::nullopt, platform::Error("NSCocoaErrorDomain", 3840, platform::Value::dictionary({
                { platform::Error::kLocalizedDescriptionKey, "The data is not valid JSON." } })) };
        // Valid JSON of another kind, such as an object or a number, leaves address unset and ends
        // in the general error below.
        if (json.is_string())
            address = json.get<std::string>();
    } else if (hasType(contentType, "application/xml")) {
        // Our XML reader expands only the five predefined entities, takes
        // no attributes from a document type and loads nothing from outside.
        if (auto document = GBXMLNodeDocument::initWithXMLData(body))
            if (auto root = (*document)->rootElement())
                address = root->text();
    }
    // Both formats meet here. The address is trimmed first, as the text of an XML element often
    // carries line breaks and indentation around it.
    if (address)
        if (auto url = platform::URL::parse(interactive_help_session_detail::trimmed(*address)))
            return { *url, std::nullopt };
    return { std::nullopt, interactive_help_session_detail::initiatorError() };
}
