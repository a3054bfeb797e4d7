#pragma once
// Reads a printer resource while its bytes arrive (libxml2's SAX2 push
// parser) and calls the blocks registered for element paths: a container's
// start (with its attributes) and end, and a leaf element's trimmed text.
// Paths are matched without regard to case, by the prefixes written in the
// document. Nothing is loaded from outside, only the predefined entities
// are known, and a document stops with an error past the system's caps
// (64 MiB of data, 256 levels of nesting, 10 MB of one text).
// Used by one thread at a time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "supplies/shopping/SFSXMLPath.h"

inline constexpr const char* kSFSXMLReaderErrorDomain = "com.vq.ShopForSupplies.XMLReaderError";
inline constexpr const char* kSFSXMLReaderErrorInfoKey = "com.vq.ShopForSupplies.XMLReaderErrorInfo";

struct _xmlParserCtxt;

class SFSXMLReader {
public:
    // Attribute local name to value.
    using Attributes = std::map<std::string, std::string>;
    using StartHandler = std::function<void(const std::optional<Attributes>& attributes)>;
    using EndHandler = std::function<void()>;
    using ElementHandler = std::function<void(const std::optional<std::string>& text, const std::optional<Attributes>& attributes)>;
    using ErrorHandler = std::function<void(const platform::Error& error)>;

    SFSXMLReader() = default;
    ~SFSXMLReader();
    SFSXMLReader(const SFSXMLReader&) = delete;
    SFSXMLReader& operator=(const SFSXMLReader&) = delete;

    // Ignored for an empty path; either block may be null.
    void handleContainerForPath(const std::string& path, StartHandler start, EndHandler end);
    // Only with a path and a block.
    void handleElementForPath(const std::string& path, ElementHandler handler);
    void removeHandlersForPath(const std::string& path);
    // Every handler, the error handler too.
    void removeAllHandlers();
    void setErrorHandler(ErrorHandler handler) { m_errorHandler = std::move(handler); }

    // Feeds bytes without ending the document; empty data is ignored.
    void parseDataChunk(const platform::Data& data);
    // Drops every handler and stops the parser.
    void stopParsing();
    // Ends the document (pending events run), then drops every handler.
    void finalizeParsing();

    // Parser callbacks.
    void processStartElement(const char* localName, const char* prefix, int attributesCount, const unsigned char** attributes);
    void processEndElement(const char* localName, const char* prefix);
    void processElementData(const char* data, int size);
    void processParsingError(const std::string& message);

private:
    void resetParserContext();
    // False (and the parse stopped with an error, once) past the limit.
    bool withinLimit(std::size_t size, std::size_t limit, const char* description);

    // The blocks registered for one lower-case path.
    struct Handlers {
        StartHandler containerStart;
        EndHandler containerEnd;
        ElementHandler element;
    };
    // The path's blocks; null when none is registered.
    const Handlers* handlersForCurrentPath() const;

    _xmlParserCtxt* m_context { nullptr };
    std::unordered_map<std::string, Handlers> m_handlers;
    // Each open element's blocks as found at its start, valid while the
    // registrations have not changed since (`m_registrations` counts the
    // changes), so its end looks them up only after a change.
    struct OpenElement {
        const Handlers* handlers;
        std::uint64_t registrations;
    };
    std::vector<OpenElement> m_open;
    std::uint64_t m_registrations { 0 };
    ErrorHandler m_errorHandler;
    std::string m_characterData;
    SFSXMLPath m_currentPath;
    bool m_processElementData { false };
    std::optional<Attributes> m_attributes;
    std::size_t m_bytesRead { 0 };
    std::size_t m_depth { 0 };
    bool m_exceededLimit { false };
};
