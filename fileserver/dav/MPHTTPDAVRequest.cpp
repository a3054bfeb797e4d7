/*
 * Reads WebDAV request bodies by following the path of open elements. MPHTTPDAVRequestParser runs
 * the platform parser with a PathBuilder, which pushes an element when it opens and, when it
 * closes, pops it and hands it to the delegate with its ancestors. PropertyCollector and
 * LockCollector pick what they want by that path. The delegate is called during the parse, so what
 * it gathered counts only once parseXMLData has returned true.
 */
#include "fileserver/dav/MPHTTPDAVRequest.h"

#include "platform/foundation/XMLParser.h"

MPHTTPDAVRequestElement::MPHTTPDAVRequestElement(std::string name, std::optional<std::string> namespaceURI)
    : m_name(std::move(name))
    , m_namespaceURI(std::move(namespaceURI))
{
}

void MPHTTPDAVRequestElement::appendText(std::string_view text)
{
    if (text.empty())
        return;
    // The parser may deliver one text in pieces, so they are joined; without text, m_text stays
    // unset rather than empty.
    if (m_text)
        m_text->append(text);
    else
        m_text = std::string(text);
}

std::string MPHTTPDAVRequestElement::qualifiedName() const
{
    // The colon is added even if the namespace ends in one: "DAV:" and "prop" give "DAV::prop".
    return m_namespaceURI ? *m_namespaceURI + ":" + m_name : m_name;
}

std::string MPHTTPDAVRequestElement::description() const
{
    return "MPHTTPDAVRequestElement: {name=" + m_name + ", namespace=" + m_namespaceURI.value_or("<nil>")
        + ", text=" + m_text.value_or("<nil>") + "}";
}

std::set<std::string> MPHTTPDAVRequestElement::namespaceURISetForElementsList(const MPHTTPDAVRequestElements* elements)
{
    std::set<std::string> set;
    if (elements)
        for (const auto& element : *elements)
            if (element->namespaceURI())
                set.insert(*element->namespaceURI());
    if (set.empty())
        set.insert(kMPDAVNamespace);
    return set;
}

namespace dav_request_detail {

// Feeds the platform parser's events into the open-element path.
class PathBuilder : public platform::XMLParserDelegate {
public:
    PathBuilder(MPHTTPDAVRequestParser& owner, MPHTTPDAVRequestParserDelegate* delegate, MPHTTPDAVRequestElements& path)
        : m_owner(owner)
        , m_delegate(delegate)
        , m_path(path)
    {
    }
    void didStartElement(std::string_view name, std::string_view namespaceURI) override
    {
        // The parse goes on after a bad name; parseXMLData refuses the whole body at the end.
        if (!isLocalName(name))
            m_malformed = true;
        // An empty namespace is stored as none, so that qualifiedName gives the bare name.
        m_path.push_back(std::make_shared<MPHTTPDAVRequestElement>(std::string(name),
            namespaceURI.empty() ? std::nullopt : std::optional<std::string>(namespaceURI)));
    }
    void foundCharacters(std::string_view text) override
    {
        // Text goes to the innermost open element only, so a parent's text leaves out that of its
        // children.
        if (!m_path.empty())
            m_path.back()->appendText(text);
    }
    void didEndElement(std::string_view, std::string_view) override
    {
        if (m_path.empty())
            return;
        // Popped before the call, so that the path holds just the ancestors; this pointer keeps
        // the element alive meanwhile.
        const auto element = m_path.back();
        m_path.pop_back();
        if (m_delegate)
            m_delegate->requestParserDidObtainElement(m_owner, *element, m_path);
    }

    // A name that breaks the namespace rules (a second colon, a leading
    // hyphen, dot or digit) passes the parser with only a warning; echoed
    // into a multistatus answer it would make that answer malformed.
    [[nodiscard]] bool malformed() const { return m_malformed; }

private:
    static bool isLocalName(std::string_view name)
    {
        // "a:b" and "1x" are refused, "x1" passes.
        if (name.empty() || name.find(':') != std::string_view::npos)
            return false;
        const char first = name.front();
        return first != '-' && first != '.' && (first < '0' || first > '9');
    }

    MPHTTPDAVRequestParser& m_owner;
    MPHTTPDAVRequestParserDelegate* m_delegate;
    MPHTTPDAVRequestElements& m_path;
    bool m_malformed { false };
};

bool isDAV(const MPHTTPDAVRequestElement& element, const char* name)
{
    // An element without a namespace compares unequal, so a plain "prop" is no match.
    return element.name() == name && element.namespaceURI() == kMPDAVNamespace;
}

// Collects the closed elements a rule picks.
class PropertyCollector : public MPHTTPDAVRequestParserDelegate {
public:
    using Rule = bool (*)(const MPHTTPDAVRequestElements& path);
    explicit PropertyCollector(Rule rule)
        : m_rule(rule)
    {
    }
    void requestParserDidObtainElement(MPHTTPDAVRequestParser&, const MPHTTPDAVRequestElement& element,
        const MPHTTPDAVRequestElements& path) override
    {
        if (m_rule(path))
            properties.push_back(std::make_shared<MPHTTPDAVRequestElement>(element));
    }
    MPHTTPDAVRequestElements properties;

private:
    Rule m_rule;
};

class LockCollector : public MPHTTPDAVRequestParserDelegate {
public:
    void requestParserDidObtainElement(MPHTTPDAVRequestParser&, const MPHTTPDAVRequestElement& element,
        const MPHTTPDAVRequestElements& path) override
    {
        // Only what lies two levels below the root counts: in lockinfo/lockscope/exclusive,
        // exclusive closes with the path {lockinfo, lockscope} and, having no text, gives
        // info["lockscope"] = "exclusive".
        if (path.size() != 2 || !isDAV(*path[0], "lockinfo"))
            return;
        const std::string& key = path[1]->name();
        const std::string value = element.text() && !element.text()->empty() ? *element.text() : element.name();
        if (!key.empty() && !value.empty())
            info[key] = value;
    }
    std::map<std::string, std::string> info;
};

std::optional<MPHTTPDAVRequestElements> collect(const platform::Data& data, PropertyCollector::Rule rule)
{
    if (data.empty())
        return std::nullopt;
    PropertyCollector collector(rule);
    MPHTTPDAVRequestParser parser(&collector);
    if (!parser.parseXMLData(data))
        return std::nullopt;
    // A well-formed body that names no property gives an empty list, not nullopt, so callers can
    // tell it from an unreadable one.
    return collector.properties;
}

} // namespace dav_request_detail

bool MPHTTPDAVRequestParser::parseXMLData(const platform::Data& data)
{
    if (data.empty())
        return false;
    m_currentPath.clear();
    dav_request_detail::PathBuilder builder(*this, m_delegate, m_currentPath);
    platform::XMLParser parser(data);
    parser.setDelegate(&builder);
    const bool parsed = parser.parse();
    // A parse that stops halfway leaves its open elements behind.
    m_currentPath.clear();
    return parsed && !builder.malformed();
}

std::optional<MPHTTPDAVRequestElements> MPHTTPDAVPropfindRequestedProperties(const platform::Data& data)
{
    return dav_request_detail::collect(data, [](const MPHTTPDAVRequestElements& path) {
        // For propfind/prop/displayname the path is {propfind, prop}, so displayname is picked,
        // while anything nested inside it has a longer path. The size test comes first because it
        // guards the indexing.
        return path.size() == 2 && dav_request_detail::isDAV(*path[0], "propfind") && dav_request_detail::isDAV(*path[1], "prop");
    });
}

std::optional<MPHTTPDAVRequestElements> MPHTTPDAVProppatchRequestedProperties(const platform::Data& data)
{
    return dav_request_detail::collect(data, [](const MPHTTPDAVRequestElements& path) {
        // One level deeper than PROPFIND, because set or remove stands in between; the properties
        // of both go into one list in document order.
        return path.size() == 3 && dav_request_detail::isDAV(*path[0], "propertyupdate")
            && dav_request_detail::isDAV(*path[2], "prop");
    });
}

std::optional<std::map<std::string, std::string>> MPHTTPDAVLockRequestInfo(const platform::Data& data)
{
    if (data.empty())
        return std::nullopt;
    dav_request_detail::LockCollector collector;
    MPHTTPDAVRequestParser parser(&collector);
    if (!parser.parseXMLData(data))
        return std::nullopt;
    // Empty when the body is well formed but holds no lock details.
    return collector.info;
}
