#pragma once
// An HTML text parsed by libxml2's HTML parser, with an XPath context made
// on first use; finds a presentation's slides (div elements of class
// "slide") and gives each as a slide document of its own, preceded by
// copies of every style element.
// Owns its libxml2 objects; used on one thread at a time.

#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Slides/MPPPTSlideDocument.h"

typedef struct _xmlXPathContext xmlXPathContext;
typedef struct _xmlXPathObject xmlXPathObject;

class MPHTMLDocument {
public:
    // Null when the parser makes no document of the text.
    [[nodiscard]] static std::unique_ptr<MPHTMLDocument> initWithString(const std::string& text);
    ~MPHTMLDocument();
    MPHTMLDocument(const MPHTMLDocument&) = delete;
    MPHTMLDocument& operator=(const MPHTMLDocument&) = delete;

    // The slides in document order; empty without any.
    [[nodiscard]] std::vector<std::unique_ptr<MPPPTSlideDocument>> slides();
    // Made on first use; null when libxml2 cannot make one.
    xmlXPathContext* xPath();
    // The result of the expression (the caller frees it with
    // xmlXPathFreeObject), or null.
    [[nodiscard]] xmlXPathObject* xPathObjectWithPath(const std::string& path);

private:
    explicit MPHTMLDocument(xmlDoc* doc) : m_doc(doc) { }
    xmlDoc* m_doc { nullptr };
    xmlXPathContext* m_xPath { nullptr };
};
