#pragma once
// Writes the shop-for-supplies ticket with libxml2's text writer into a
// memory buffer: no indentation, text and attribute values escaped by the
// writer, CDATA as given. Every call answers false when libxml2 reports a
// failure. Used by one thread at a time.

#include <optional>
#include <string>

struct _xmlBuffer;
struct _xmlTextWriter;

class SFSXMLWriter {
public:
    SFSXMLWriter() = default;
    ~SFSXMLWriter();
    SFSXMLWriter(const SFSXMLWriter&) = delete;
    SFSXMLWriter& operator=(const SFSXMLWriter&) = delete;

    // The declaration: version 1.0, encoding UTF-8.
    bool startDocument();
    // Closes every open element and ends the document.
    bool endDocument();
    // "prefix:name" (the name alone without a prefix), no namespace of its own.
    bool startElement(const std::string& name, const std::optional<std::string>& prefix);
    // The same with the attribute "type" when a type is given.
    bool startElement(const std::string& name, const std::optional<std::string>& prefix, const std::optional<std::string>& type);
    // Nothing (and true) without a value.
    bool addElementAttribute(const std::string& name, const std::optional<std::string>& prefix, const std::optional<std::string>& value);
    // Nothing (and true) for an empty text.
    bool addElementContent(const std::string& text);
    bool addCDataContent(const std::string& text);
    // Opens with the type, writes the content, closes.
    bool addElement(const std::string& name, const std::optional<std::string>& prefix, const std::optional<std::string>& type,
        const std::string& content);
    // An element without text or children becomes an empty-element tag.
    bool endElement();

    // The bytes written; none when nothing was.
    [[nodiscard]] std::optional<std::string> XMLData() const;

private:
    _xmlTextWriter* writer();

    _xmlBuffer* m_buffer { nullptr };
    _xmlTextWriter* m_writer { nullptr };
};
