// Any bytes as URL text, host, path and query pairs: building and reading
// URLs never crashes, query pairs go in as they stand, and pairs escaped
// by the caller read back as they went in.

#include <cstdlib>
#include <string>

#include "core/http/NSURL+MPExtension.h"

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
    // Pairs go in as they stand: raw bytes may or may not make a URL, and
    // when they do, it keeps the base's host and path and its query is the
    // joined pairs (up to the parser's normalising of escapes; a "#" starts
    // the fragment).
    if (auto raw = URLByAppendingQueryWithParameters(*base, { { name, value } })) {
        if (raw->host() != base->host() || raw->percentEncodedPath() != base->percentEncodedPath())
            std::abort();
        const std::string joined = name + "=" + value;
        if (joined.find('#') == std::string::npos
            && (!raw->query() || platform::percentDecode(*raw->query()) != platform::percentDecode(joined)))
            std::abort();
    }
    // Pairs the caller escaped always make a URL and read back as they went
    // in, or stay escaped when their bytes are no UTF-8 text.
    auto escape = [](const std::string& piece) {
        return platform::percentEncode(piece, platform::URLCharacters::QueryValueAllowed);
    };
    auto withQuery = URLByAppendingQueryWithParameters(*base, { { escape(name), escape(value) }, { "k", escape(text) } });
    if (!withQuery)
        std::abort();
    if (withQuery->query() != escape(name) + "=" + escape(value) + "&k=" + escape(text))
        std::abort();
    auto expected = [&](const std::string& piece) { return platform::percentDecode(escape(piece)) ? piece : escape(piece); };
    auto items = allQueryParameters(*withQuery);
    if (items.size() != 2 || items[0].size() != 2 || items[1].size() != 2)
        std::abort();
    if (items[0][0] != expected(name) || items[0][1] != expected(value) || items[1][1] != expected(text))
        std::abort();
    return 0;
}
