// Any bytes as a note's ENML: read into a page (or refused), and the page
// never holds a script, a frame, an object or an event attribute; any
// bytes as the sent-from line of a new note: the ENML written reads back.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cloud/evernote/ENML.h"

namespace fuzz_evernote_enml {

using namespace platform::cloud::evernote;

std::string lowered(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Every tag of the page: no element that runs or loads on its own, no
// event attribute. Values are always double-quoted with quotes escaped.
bool pageIsInert(const std::string& page)
{
    const std::string lower = lowered(page);
    std::size_t at = 0;
    while ((at = lower.find('<', at)) != std::string::npos) {
        std::size_t index = at + 1;
        std::size_t nameEnd = lower.find_first_of(" >", index);
        if (nameEnd == std::string::npos)
            return false;
        const std::string name = lower.substr(index, nameEnd - index);
        for (const char* banned : { "script", "iframe", "object", "embed", "svg", "form", "style", "link", "base", "frame" })
            if (name == banned)
                return false;
        index = nameEnd;
        while (index < lower.size() && lower[index] == ' ') {
            const std::size_t equals = lower.find('=', index);
            if (equals == std::string::npos || lower[equals + 1] != '"')
                break;
            const std::string attribute = lower.substr(index + 1, equals - index - 1);
            if (attribute.rfind("on", 0) == 0 || (attribute == "src" && name != "img") || attribute == "background")
                return false;
            const std::size_t close = lower.find('"', equals + 2);
            if (close == std::string::npos)
                return false;
            index = close + 1;
        }
        at = index;
    }
    return true;
}

} // namespace fuzz_evernote_enml

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace fuzz_evernote_enml;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Resource> resources(2);
    resources[0].guid = "image";
    resources[0].mime = "image/png";
    resources[0].data.bodyHash = "900150983cd24fb0d6963f7d28e17f72";
    resources[1].guid = "file";
    resources[1].mime = "application/pdf";
    resources[1].data.bodyHash = "d41d8cd98f00b204e9800998ecf8427e";
    resources[1].attributes = ResourceAttributes { std::string(text.substr(0, 64)) };
    auto page = convertENMLToHTML(text, resources, [](const Resource& r) { return std::optional<std::string>("res/" + *r.guid); });
    if (page && !pageIsInert(*page)) {
        std::fprintf(stderr, "not inert: %s\n", page->c_str());
        std::abort();
    }
    Resource written;
    written.mime = std::string(text.substr(0, 32));
    written.data.bodyHash = "900150983cd24fb0d6963f7d28e17f72";
    const std::string enml = writeNoteENML("https://notes.example.com/pub/enml2.dtd", { written }, text);
    if (auto again = convertENMLToHTML(enml, { written }, {}); !again) {
        std::fprintf(stderr, "written ENML refused: %s\n%s\n", again.error().localizedDescription().c_str(), enml.c_str());
        std::abort();
    }
    return 0;
}
