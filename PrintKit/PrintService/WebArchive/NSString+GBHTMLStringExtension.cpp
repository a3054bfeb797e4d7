/*
 * Escapes text for markup and locates URLs in CSS and raw markup by scanning characters, without
 * building a parse tree. The scanners work on half-open index bounds taken from a GBTextRange, and
 * the ranges they return index the whole text, not the scanned part. They share the detail
 * helpers, where a search that finds nothing returns its upper bound, so each result is compared
 * with that bound before use. No state is kept between calls.
 */
#include "PrintKit/PrintService/WebArchive/NSString+GBHTMLStringExtension.h"

#include <algorithm>
#include <cctype>

namespace html_string_extension_detail {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The cast to unsigned char comes first because std::tolower is undefined for negative values,
// which bytes from 0x80 up have where char is signed.
char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// The first place in [from, to) where `word` starts, letter case ignored;
// `to` when there is none.
std::size_t findIgnoringCase(std::string_view text, std::size_t from, std::size_t to, std::string_view word)
{
    // to < from is tested before the subtraction, which would otherwise wrap around. An empty word
    // is refused, so a real match starts below `to` and can't be mistaken for "none".
    if (word.empty() || to < from || to - from < word.size())
        return to;
    for (std::size_t i = from; i + word.size() <= to; ++i) {
        bool same = true;
        for (std::size_t k = 0; k < word.size() && same; ++k)
            same = lower(text[i + k]) == lower(word[k]);
        if (same)
            return i;
    }
    return to;
}

bool startsWithData(std::string_view text, std::size_t at, std::size_t end)
{
    // The window is as long as the word, so a single position is tested. More than five characters
    // must be left: a bare "data:" with nothing after it doesn't count.
    return end > at && end - at > 5 && findIgnoringCase(text, at, at + 5, "data:") == at;
}

} // namespace html_string_extension_detail

namespace NSString_GBHTMLStringExtension {

using namespace html_string_extension_detail;

std::string stringByReplacingDisallowedHTMLSymbols(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // One pass over the input never revisits what it wrote, so the ampersand of a new entity isn't
    // escaped a second time.
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

// In "background: url('a.png')" the keyword is found at 0 and url at 12, the quote at 16 is
// skipped, and {17, 5} is returned. A keyword hit gives at most one URL.
std::vector<GBTextRange> referenceURLRangesInStyleForAttribute(std::string_view text, GBTextRange range,
    std::string_view keyword)
{
    std::vector<GBTextRange> found;
    if (range.isNotFound() || range.end() > text.size() || range.length < 10)
        return found;
    const std::size_t end = range.end();
    std::size_t pos = range.location;
    while (end > pos && end - pos > 10) {
        const std::size_t at = findIgnoringCase(text, pos, end, keyword);
        if (at == end)
            break;
        std::size_t p = at + keyword.size();
        if (p >= end)
            break;
        if (text[p] != ':' && !isBlank(text[p])) { // part of a longer word
            pos = p;
            continue;
        }
        while (p < end && (isBlank(text[p]) || text[p] == ':'))
            ++p;
        // Stopping at a semicolon or brace keeps the url of a later declaration from being
        // credited to this keyword.
        std::size_t declarationEnd = p;
        while (declarationEnd < end && text[declarationEnd] != ';' && text[declarationEnd] != '}')
            ++declarationEnd;
        const std::size_t url = findIgnoringCase(text, p, declarationEnd, "url");
        if (url == declarationEnd) {
            pos = std::max(p, at + 1);
            continue;
        }
        // Four characters cover "url(", and the cap keeps q inside a declaration that ends right
        // after url.
        std::size_t q = std::min(url + 4, declarationEnd);
        while (q < declarationEnd && (isBlank(text[q]) || text[q] == '"' || text[q] == '\'' || text[q] == '('))
            ++q;
        if (q >= declarationEnd) {
            pos = declarationEnd;
            continue;
        }
        if (startsWithData(text, q, declarationEnd)) {
            pos = q;
            continue;
        }
        // The search runs to `end`, not declarationEnd, so a semicolon inside a URL, as in
        // url(a;b.png), stays part of it.
        std::size_t close = q;
        while (close < end && text[close] != '"' && text[close] != '\'' && text[close] != ')')
            ++close;
        if (close > q) {
            found.push_back({ q, close - q });
            pos = close;
        } else {
            // With url() q already stands on the closing parenthesis; stepping past it keeps the
            // loop moving.
            pos = q + 1;
        }
    }
    return found;
}

std::vector<GBTextRange> referenceURLRangesInStyle(std::string_view text, GBTextRange range)
{
    std::vector<GBTextRange> all;
    // Results are grouped by keyword, not sorted by location. "background" passes over
    // "background-image" because of the hyphen that follows, so the longer name needs its own
    // search.
    for (std::string_view keyword : { "@import", "background", "background-image" }) {
        auto some = referenceURLRangesInStyleForAttribute(text, range, keyword);
        all.insert(all.end(), some.begin(), some.end());
    }
    return all;
}

std::vector<GBTextRange> referenceURLRangesInAttributes(std::string_view text, GBTextRange range)
{
    std::vector<GBTextRange> found;
    if (range.isNotFound() || range.end() > text.size() || range.length < 4)
        return found;
    const std::size_t end = range.end();
    std::size_t pos = range.location;
    while (pos < end) {
        const std::size_t at = findIgnoringCase(text, pos, end, "src");
        if (at == end || (at > 0 && !isBlank(text[at - 1])))
            break;
        std::size_t p = at + 3;
        bool sawEquals = false;
        while (p < end && (isBlank(text[p]) || text[p] == '=')) {
            sawEquals = sawEquals || text[p] == '=';
            ++p;
        }
        if (!sawEquals || p >= end)
            break;
        while (p < end && (isBlank(text[p]) || text[p] == '"' || text[p] == '\''))
            ++p;
        std::size_t valueEnd = p;
        if (!startsWithData(text, p, end)) {
            while (valueEnd < end && !isBlank(text[valueEnd]) && text[valueEnd] != '"' && text[valueEnd] != '\''
                && text[valueEnd] != '>')
                ++valueEnd;
            if (valueEnd > p)
                found.push_back({ p, valueEnd - p });
        }
        // An empty or data: value leaves valueEnd at p, so p + 1 is what guarantees progress.
        pos = std::max(valueEnd, p + 1);
        if (end - pos <= 10)
            break;
    }
    return found;
}

} // namespace NSString_GBHTMLStringExtension
