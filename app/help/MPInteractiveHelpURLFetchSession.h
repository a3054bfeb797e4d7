#pragma once
// Asks the maker's help web service for the interactive help page of a
// printer and a help reference. The question address is the service root
// followed by the phone's language and region, the printer's product
// number and make and model, the referrer word and the reference; the reply
// (JSON string, or an XML document whose root text is the address) gives
// the page URL. XML replies are read without expanding declared entities
// and without loading anything. Lives on the main thread; the completion
// runs there too.

#include <memory>
#include <optional>
#include <string>

#include "app/help/MPFetchPageURLBuilder.h"
#include "core/http/MPFetchSession.h"
#include "platform/foundation/Data.h"
#include "platform/net/URLResponse.h"

inline constexpr const char* kMPFetchSessionInitiatorErrorDomain = "kMPFetchSessionInitiatorErrorDomain";

class MPInteractiveHelpURLFetchSession : public MPFetchSession,
                                         public std::enable_shared_from_this<MPInteractiveHelpURLFetchSession> {
public:
    // Null without a device or with an empty help reference.
    [[nodiscard]] static std::shared_ptr<MPInteractiveHelpURLFetchSession> create(
        std::shared_ptr<MPDevice> device, const std::string& helpReference);

    void startSessionWithCompletion(Completion completion) override;
    // Stops a build in progress; a request already sent still completes.
    void cancel() override;
    void sendRequestToURL(const platform::URL& url);

    // The service root and key; the configured ones unless set.
    const std::string& serviceRootURL() const { return m_serviceRootURL; }
    void setServiceRootURL(std::string url) { m_serviceRootURL = std::move(url); }
    const std::string& apiKey() const { return m_apiKey; }
    void setAPIKey(std::string key) { m_apiKey = std::move(key); }

    const std::shared_ptr<MPFetchPageURLBuilder>& fetchBuilder();

    // The page URL of a reply, or the error: exactly one is set.
    struct Reply {
        std::optional<platform::URL> url;
        std::optional<platform::Error> error;
    };
    [[nodiscard]] static Reply pageURLFromReply(const platform::Data& body, const std::shared_ptr<platform::URLResponse>& response);

private:
    MPInteractiveHelpURLFetchSession(std::shared_ptr<MPDevice> device, std::string helpReference);

    std::shared_ptr<MPDevice> m_helpDevice;
    std::string m_serviceRootURL;
    std::string m_apiKey;
    std::shared_ptr<MPFetchPageURLBuilder> m_fetchBuilder;
    Completion m_completion;
};
