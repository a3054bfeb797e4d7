#pragma once
// An owner wrapper around one node of a libxml2 (HTML) tree: with `owned`
// the wrapper frees the node, exactly once, when it goes away; otherwise
// the node belongs to its document.
// Used on the thread of its document: libxml2 trees are not thread-safe.

typedef struct _xmlNode xmlNode;

class MPHTMLNode {
public:
    MPHTMLNode(xmlNode* node, bool owned) : m_node(node), m_owned(owned) { }
    ~MPHTMLNode();
    MPHTMLNode(const MPHTMLNode&) = delete;
    MPHTMLNode& operator=(const MPHTMLNode&) = delete;

    xmlNode* node() const { return m_node; }
    void setNode(xmlNode* node) { m_node = node; }
    bool owned() const { return m_owned; }
    void setOwned(bool owned) { m_owned = owned; }

private:
    xmlNode* m_node { nullptr };
    bool m_owned { false };
};
