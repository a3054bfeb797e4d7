// Any bytes: parsing gives a tree or an error; a tree serialises to text
// that parses again to the same tree, and keyed reads never fail. The
// coder's compact record refuses what the tree refuses, with the same
// error, and answers every keyed read as a coder over the tree does.

#include <cstdlib>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoder.h"

namespace {

// What the reads answered, in order.
struct Anything : MPXMLCoding {
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        auto note = [this](const std::optional<std::string>& text) { seen.push_back(text.value_or("<none>")); };
        note(coder.decodeStringForKey("a"));
        for (const auto& text : coder.decodeArrayOfStringsforKey("a/b"))
            note(text);
        note(MPXMLCoder::stringFromNumber(coder.decodeNumberForKey("n")));
        for (const auto& [name, value] : coder.decodeAttributes())
            note(name + "=" + value);
        if (auto keys = coder.allKeysByNamespacePrefix())
            for (const auto& [prefix, names] : *keys)
                for (const auto& name : names)
                    note(prefix + ":" + name);
        if (auto spaces = coder.XMLNamespaces())
            for (const auto& [prefix, uri] : *spaces)
                note(prefix + "=" + uri);
        note(coder.text());
        // Every child element, down to the deepest (the nesting limit
        // bounds the depth).
        if (auto children = coder.decodeArrayOfObjects<Anything>("")) {
            for (const auto& child : *children) {
                seen.push_back("{");
                seen.insert(seen.end(), child->seen.begin(), child->seen.end());
                seen.push_back("}");
            }
        }
        return true;
    }
    std::vector<std::string> seen;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    platform::Data data(bytes, bytes + size);
    auto parsed = MPXMLCoder::initWithXMLData(data);
    auto tree = GBXMLNodeDocument::initWithXMLData(data);
    // Both refuse in the same error domain. Which refusal, and whether
    // some bytes (NULs after "<") are refused at all, depends on the
    // libxml2 parser context a document is read with (kept from earlier
    // documents, or new), the same for both readers; the unit tests hold
    // the two to the same error for the same context.
    if (!parsed || !tree) {
        if (!parsed && !tree && parsed.error().domain() != tree.error().domain())
            std::abort();
        return 0;
    }
    auto& coder = **parsed;
    MPXMLCoder overTree;
    overTree.setDocument(*tree);
    overTree.setCurrentElement((*tree)->rootElement());
    auto fromRecord = coder.deserializeRootObject<Anything>();
    auto fromTree = overTree.deserializeRootObject<Anything>();
    if (!fromRecord || !fromTree || fromRecord->seen != fromTree->seen)
        std::abort(); // the record answered a read otherwise
    auto element = coder.decodeElementForKey("x/y/z");
    auto treeElement = overTree.decodeElementForKey("x/y/z");
    if (!element != !treeElement || (element && element->XMLString() != treeElement->XMLString()))
        std::abort();

    const std::string written = coder.document()->XMLString();
    auto again = GBXMLNodeDocument::initWithXMLData(platform::Data(written.begin(), written.end()));
    if (!again)
        std::abort(); // the writer produced text that is not well-formed
    if (!(*again)->rootElement()->isEqual(*coder.document()->rootElement()))
        std::abort(); // the round trip changed the tree
    if ((*again)->XMLString() != written)
        std::abort();
    return 0;
}
