// Any bytes: parsing gives a tree or an error; a tree serialises to text
// that parses again to the same tree, and keyed reads never fail.

#include <cstdlib>

#include "core/xml/MPXMLCoder.h"

namespace {

struct Anything : MPXMLCoding {
    bool initWithXMLCoder(MPXMLCoder& coder) override
    {
        coder.decodeStringForKey("a");
        coder.decodeArrayOfStringsforKey("a/b");
        coder.decodeNumberForKey("n");
        coder.decodeAttributes();
        coder.allKeysByNamespacePrefix();
        coder.XMLNamespaces();
        if (depth++ < 3)
            coder.decodeArrayOfObjects<Anything>("");
        return true;
    }
    int depth { 0 };
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    platform::Data data(bytes, bytes + size);
    auto parsed = MPXMLCoder::initWithXMLData(data);
    if (!parsed)
        return 0;
    auto& coder = **parsed;
    coder.deserializeRootObject<Anything>();
    coder.decodeElementForKey("x/y/z");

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
