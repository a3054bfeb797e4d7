#pragma once
// Writes one 207 multistatus document, piece by piece, in the order the
// caller asks for (nothing is checked). Structure elements carry the
// prefix "D"; properties the prefix of their namespace ("NS0", "NS1", …,
// declared on each response). Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "fileserver/dav/MPHTTPDAVRequest.h"
#include "fileserver/http/MPHTTPServerMessages.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"

class MPHTTPDAVResponseBuilder {
public:
    MPHTTPDAVResponseBuilder();

    // Starts again; hrefs become "http://<Host>/<path>" (the bare path
    // without a Host field).
    void beginMultistatusForRequest(const MPHTTPServerRequest& request);
    void endMultistatus();
    void beginResponseForTargetResourcePath(const std::optional<std::string>& path,
        const std::set<std::string>& namespaceURIs);
    void buildNamespacesMap(const std::set<std::string>& namespaceURIs);
    void endResponse();
    void beginPropstatWithStatusCode(unsigned statusCode, const std::optional<std::string>& message);
    void endPropstat();
    void appendEmptyPropstat();
    void beginProp();
    void endProp();
    // The value is written as it stands (a folder's "<D:collection/>").
    void addPropertyWithName(const std::optional<std::string>& name, const std::optional<std::string>& value,
        const std::optional<std::string>& namespaceURI);

    [[nodiscard]] const std::string& response() const { return m_response; }
    [[nodiscard]] platform::Data responseData() const { return platform::Data(m_response.begin(), m_response.end()); }
    [[nodiscard]] const std::optional<platform::URL>& hostURL() const { return m_hostURL; }
    [[nodiscard]] const std::map<std::string, std::string>& namespacesMap() const { return m_namespacesMap; }

private:
    std::optional<platform::URL> m_hostURL;
    std::string m_response;
    std::map<std::string, std::string> m_namespacesMap;
    std::optional<std::string> m_currentPropstatStatus;
};

// The multistatus a PROPPATCH gets: every property it names refused (403),
// each in the namespace the client chose.
[[nodiscard]] std::string MPHTTPDAVProppatchRefusal(const MPHTTPServerRequest& request,
    const std::optional<std::string>& path, const MPHTTPDAVRequestElements* properties);
