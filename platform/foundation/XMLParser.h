#pragma once
// An event-driven XML parser: start tags, character data and end tags are
// reported to a delegate as they are read, with namespace processing on.
// It is made for outside input: nothing is fetched from the network, no
// document type or entity declaration is accepted (a document carrying one
// fails), only the predefined and numeric character references are
// replaced, and nesting deeper than kMaximumDepth fails.
// Not thread-safe: one parse on one thread.

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"

namespace platform {

class XMLParserDelegate {
public:
    virtual ~XMLParserDelegate() = default;
    // `namespaceURI` is empty for an element in no namespace.
    virtual void didStartElement(std::string_view localName, std::string_view namespaceURI) { }
    virtual void didEndElement(std::string_view localName, std::string_view namespaceURI) { }
    // Character data, possibly in several pieces for one run of text.
    virtual void foundCharacters(std::string_view text) { }
};

class XMLParser {
public:
    static constexpr int kMaximumDepth = 256;
    static constexpr const char* kErrorDomain = "XMLParserErrorDomain";

    explicit XMLParser(Data data);
    // The delegate is not owned; it must outlive parse().
    void setDelegate(XMLParserDelegate* delegate) { m_delegate = delegate; }
    // True when the whole document was read and is well formed.
    [[nodiscard]] bool parse();
    [[nodiscard]] const std::optional<Error>& parserError() const { return m_error; }

private:
    struct Callbacks;
    friend struct Callbacks;

    Data m_data;
    XMLParserDelegate* m_delegate { nullptr };
    std::optional<Error> m_error;
    int m_depth { 0 };
    bool m_refused { false };
    bool m_unboundPrefix { false };
};

} // namespace platform
