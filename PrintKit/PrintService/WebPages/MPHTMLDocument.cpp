/*
 * Turns HTML into a libxml2 tree and cuts it into separate slide documents. slides() runs two
 * XPath queries over the tree, one for styles and one for slides, and deep-copies the matches, so
 * the originals stay in place and serve each slide in turn.
 */
#include "PrintKit/PrintService/WebPages/MPHTMLDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

// The encoding is passed as UTF-8, so the text has to be in it whatever its own markup declares.
std::unique_ptr<MPHTMLDocument> MPHTMLDocument::initWithString(const std::string& text)
{
    // Hostile pages are read as the browser would, without network access
    // or the parser's own limits lifted.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET;
    htmlDocPtr doc = htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "utf8", options);
    if (!doc)
        return nullptr;
    return std::unique_ptr<MPHTMLDocument>(new MPHTMLDocument(doc));
}

MPHTMLDocument::~MPHTMLDocument()
{
    // The context refers to the document, so it is freed first.
    if (m_xPath)
        xmlXPathFreeContext(m_xPath);
    if (m_doc)
        xmlFreeDoc(m_doc);
}

xmlXPathContext* MPHTMLDocument::xPath()
{
    if (!m_xPath && m_doc)
        m_xPath = xmlXPathNewContext(m_doc);
    return m_xPath;
}

// The nodes in the result belong to this document, so the result must be used and freed while this
// object lives.
xmlXPathObject* MPHTMLDocument::xPathObjectWithPath(const std::string& path)
{
    xmlXPathContext* context = xPath();
    if (!context)
        return nullptr;
    return xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context);
}

std::vector<std::unique_ptr<MPPPTSlideDocument>> MPHTMLDocument::slides()
{
    std::vector<std::unique_ptr<MPPPTSlideDocument>> result;
    xmlXPathObject* styles = xPathObjectWithPath("/descendant-or-self::node()[name()='style']");
    // The class must be exactly "slide"; an element with class="slide first" is not matched.
    xmlXPathObject* slideNodes = xPathObjectWithPath("/descendant-or-self::node()[name()='div'][@class='slide']");
    if (styles && slideNodes && slideNodes->nodesetval) {
        const xmlNodeSet* styleSet = styles->nodesetval;
        const xmlNodeSet* slideSet = slideNodes->nodesetval;
        for (int i = 0; i < slideSet->nodeNr; ++i) {
            auto slide = MPPPTSlideDocument::create();
            if (!slide)
                continue;
            // Styles go in before the slide. With 2 styles and 3 slides, 6 style copies are made.
            for (int j = 0; styleSet && j < styleSet->nodeNr; ++j)
                slide->addStyleNode(xmlDocCopyNode(styleSet->nodeTab[j], slide->doc(), 1));
            slide->addSlideNode(xmlDocCopyNode(slideSet->nodeTab[i], slide->doc(), 1));
            result.push_back(std::move(slide));
        }
    }
    if (styles)
        xmlXPathFreeObject(styles);
    if (slideNodes)
        xmlXPathFreeObject(slideNodes);
    return result;
}
