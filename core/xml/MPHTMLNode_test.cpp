/*
 * Checks both ends of a wrapper's life on a small parsed page: a borrowed node is still in its
 * tree after the wrapper has gone, and an owned one is freed with its wrapper.
 */
#include "core/xml/MPHTMLNode.h"

#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>

namespace {

TEST(HTMLNode, OwnedNodesAreFreedOnceAndOthersStayWithTheirDocument)
{
    const char* html = "<html><body><p>one</p><p>two</p></body></html>";
    htmlDocPtr document = htmlReadMemory(html, static_cast<int>(std::strlen(html)), nullptr, "UTF-8",
        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    ASSERT_TRUE(document);
    xmlNode* body = xmlDocGetRootElement(document)->children;
    ASSERT_TRUE(body && body->children && body->children->next);
    xmlNode* first = body->children;
    xmlNode* second = body->children->next;
    {
        MPHTMLNode borrowed(first, false);
        EXPECT_EQ(borrowed.node(), first);
    }
    EXPECT_EQ(body->children, first) << "a borrowed node stays in its document";
    // Out of the tree before it gets an owner, or xmlFreeDoc below would free it a second time.
    xmlUnlinkNode(second);
    {
        MPHTMLNode owner(second, true); // freed here; a leak or a double free fails the sanitizers
        EXPECT_TRUE(owner.owned());
    }
    xmlFreeDoc(document);
}

} // namespace
