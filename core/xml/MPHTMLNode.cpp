/*
 * Frees the wrapped node on destruction, if the wrapper owns it.
 */
#include "core/xml/MPHTMLNode.h"

#include <libxml/tree.h>

MPHTMLNode::~MPHTMLNode()
{
    if (m_owned && m_node)
        xmlFreeNode(m_node);
}
