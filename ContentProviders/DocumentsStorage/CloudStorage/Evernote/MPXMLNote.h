#pragma once
// A note's ENML rewritten as an HTML document with libxml2: the en-note
// root becomes html with a content-type meta element before its first
// element child, and an en-media element, found by the bytes its
// hexadecimal hash attribute stands for, can become an img element with a
// given source. The note page the viewer shows is made by the Evernote
// library's converter (platform/cloud/evernote/ENML.h); this class is the
// document-level rewrite.
//
// The text is parsed with the network off; a document that declares
// entities is refused (no entity bomb can grow it), and no entity is
// substituted.
//
// Not thread-safe: one thread at a time (the main thread).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"

struct _xmlDoc;
struct _xmlNode;
struct _xmlXPathContext;

class MPXMLNote {
public:
    // None when the text (up to its first zero byte) is not well-formed
    // XML or declares entities.
    [[nodiscard]] static std::unique_ptr<MPXMLNote> initWithXMLString(std::string_view text);
    ~MPXMLNote();
    MPXMLNote(const MPXMLNote&) = delete;
    MPXMLNote& operator=(const MPXMLNote&) = delete;

    // The XPath context of the document, made on first read.
    [[nodiscard]] _xmlXPathContext* xPath();
    // The first en-media element, in document order, whose hash attribute
    // decodes (two hexadecimal digits a byte, either case, at most 128
    // bytes) to `hash`; none otherwise.
    [[nodiscard]] _xmlNode* xmlNodeForHashKey(const platform::Data& hash);
    // That element becomes <img src="address">; nothing without one.
    void replaceMedia(const platform::Data& hash, std::string_view address);
    // The root element written out formatted (no declaration, no
    // document type).
    [[nodiscard]] std::string XMLString() const;

private:
    explicit MPXMLNote(_xmlDoc* document) : m_document(document) { }
    void adjustNote();

    _xmlDoc* m_document;
    _xmlXPathContext* m_xPath { nullptr };
};
