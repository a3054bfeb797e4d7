#pragma once
// One slide of a presentation as an HTML document of its own: copies of the
// presentation's style elements followed by the slide element (a div of
// class "slide"), ready to be loaded into a web view. The slide's position
// and size live in the slide element's inline "style" attribute, read and
// written here as a CSS declaration list ("name:value; ...").
//
// Owns its libxml2 tree; libxml2 trees are not thread-safe, so a slide
// document is used on one thread at a time.

#include <map>
#include <memory>
#include <string>

#include "platform/graphics/Geometry.h"

typedef struct _xmlNode xmlNode;
typedef struct _xmlDoc xmlDoc;

class MPPPTSlideDocument {
public:
    // An empty HTML document without a document type; null when libxml2
    // cannot make one.
    [[nodiscard]] static std::unique_ptr<MPPPTSlideDocument> create();
    ~MPPPTSlideDocument();
    MPPPTSlideDocument(const MPPPTSlideDocument&) = delete;
    MPPPTSlideDocument& operator=(const MPPPTSlideDocument&) = delete;

    // Appends the node (the document takes it) as a top-level child.
    void addStyleNode(xmlNode* node);
    // The first slide node is kept as rawSlide() and appended after the
    // style nodes; later ones are ignored and stay the caller's.
    void addSlideNode(xmlNode* node);

    // The slide element's style entries by name: the name trimmed, the
    // value everything after the name's ":" (values may hold ":" themselves,
    // as a URL does). Empty without a slide or a style attribute.
    [[nodiscard]] std::map<std::string, std::string> styles() const;

    // The slide's rectangle from its "left", "top", "width" and "height"
    // entries (the integer each starts with; 0 when there is none), read
    // once and kept until set.
    [[nodiscard]] platform::Rect frame();
    // Writes the rectangle back as whole numbers without unit, keeping
    // every other entry; nothing is written without a slide.
    void setFrame(const platform::Rect& frame);

    // The whole document as HTML text.
    [[nodiscard]] std::string dump() const;

    xmlDoc* doc() const { return m_doc; }
    void setDoc(xmlDoc* doc) { m_doc = doc; }
    xmlNode* rawSlide() const { return m_rawSlide; }
    void setRawSlide(xmlNode* slide) { m_rawSlide = slide; }

private:
    explicit MPPPTSlideDocument(xmlDoc* doc) : m_doc(doc) { }

    xmlDoc* m_doc { nullptr };
    xmlNode* m_rawSlide { nullptr };
    platform::Rect m_frame;
};
