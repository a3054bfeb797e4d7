#pragma once
// The XML bodies of PROPFIND, PROPPATCH and LOCK requests, read into the
// properties they name or the lock they ask for. A body that is empty or
// not well formed gives nothing (never an error). Main thread only, one
// request at a time.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"

inline constexpr const char* kMPDAVNamespace = "DAV:";

class MPHTTPDAVRequestElement {
public:
    MPHTTPDAVRequestElement(std::string name, std::optional<std::string> namespaceURI);

    const std::string& name() const { return m_name; }
    const std::optional<std::string>& namespaceURI() const { return m_namespaceURI; }
    const std::optional<std::string>& text() const { return m_text; }
    // Ignores empty text.
    void appendText(std::string_view text);
    // "<namespace>:<name>", or the name alone without a namespace.
    [[nodiscard]] std::string qualifiedName() const;
    [[nodiscard]] std::string description() const;

    // The namespaces of the elements; {"DAV:"} when none has one.
    [[nodiscard]] static std::set<std::string> namespaceURISetForElementsList(
        const std::vector<std::shared_ptr<MPHTTPDAVRequestElement>>* elements);

private:
    std::string m_name;
    std::optional<std::string> m_namespaceURI;
    std::optional<std::string> m_text;
};

using MPHTTPDAVRequestElements = std::vector<std::shared_ptr<MPHTTPDAVRequestElement>>;

class MPHTTPDAVRequestParser;

class MPHTTPDAVRequestParserDelegate {
public:
    virtual ~MPHTTPDAVRequestParserDelegate() = default;
    // `path` holds the element's open ancestors, outermost first; it is
    // valid only during the call.
    virtual void requestParserDidObtainElement(MPHTTPDAVRequestParser&, const MPHTTPDAVRequestElement& element,
        const MPHTTPDAVRequestElements& path) = 0;
};

class MPHTTPDAVRequestParser {
public:
    explicit MPHTTPDAVRequestParser(MPHTTPDAVRequestParserDelegate* delegate)
        : m_delegate(delegate)
    {
    }
    [[nodiscard]] bool parseXMLData(const platform::Data& data);

private:
    MPHTTPDAVRequestParserDelegate* m_delegate;
    MPHTTPDAVRequestElements m_currentPath;
};

// The properties a PROPFIND ("propfind"/"prop"/...) names, in order.
[[nodiscard]] std::optional<MPHTTPDAVRequestElements> MPHTTPDAVPropfindRequestedProperties(const platform::Data& data);
// The properties a PROPPATCH ("propertyupdate"/"set" or "remove"/"prop"/...) names.
[[nodiscard]] std::optional<MPHTTPDAVRequestElements> MPHTTPDAVProppatchRequestedProperties(const platform::Data& data);
// What a LOCK asks for, by the "lockinfo" child's name ("lockscope",
// "locktype", "owner"): its text, or the name of what it holds.
[[nodiscard]] std::optional<std::map<std::string, std::string>> MPHTTPDAVLockRequestInfo(const platform::Data& data);
