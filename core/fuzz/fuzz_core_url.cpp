// Any bytes as URL text, host, path and query pairs: building and reading
// URLs never crashes, and escaped query pairs read back as they went in.

#include <cstdlib>
#include <string>

#include "core/NSURL+MPExtension.h"

using namespace NSURL_MPExtension;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(bytes), size);

    if (auto url = platform::URL::parse(text)) {
        allQueryParameters(*url);
        valueOfQueryParameter(*url, "a");
    }

    const std::size_t cut = size / 2;
    const std::string name = text.substr(0, cut);
    const std::string value = text.substr(cut);
    if (auto built = URLWithScheme("http", name.empty() ? "h" : name, 8080, value, size % 2 == 0)) {
        if (built->scheme() != "http")
            std::abort();
    }

    auto base = platform::URL::parse("http://printer/path?old=1");
    auto withQuery = URLByAppendingQueryWithParameters(*base, { { name, value }, { "k", text } });
    if (!withQuery)
        std::abort(); // escaped pairs always make a URL
    // Each piece reads back as it went in, or stays escaped when its bytes
    // are no UTF-8 text.
    auto expected = [](const std::string& piece) {
        std::string escaped = platform::percentEncode(piece, platform::URLCharacters::QueryValueAllowed);
        return platform::percentDecode(escaped) ? piece : escaped;
    };
    auto items = allQueryParameters(*withQuery);
    if (items.size() != 2 || items[0].size() != 2 || items[1].size() != 2)
        std::abort();
    if (items[0][0] != expected(name) || items[0][1] != expected(value) || items[1][1] != expected(text))
        std::abort();
    return 0;
}
