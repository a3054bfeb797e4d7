/*
 * Compiles a UTF-8 pattern with ICU once and finds the first match in a text. create returns null
 * on any failure, so an existing object holds a compiled expression. firstMatch is a shortened
 * firstMatchWithGroups, which clones that expression for each call and leaves the shared one
 * unchanged. Texts are passed as UTF-8 UText, which is why the offsets ICU reports are bytes.
 */
#include "platform/foundation/RegularExpression.h"

#include <unicode/uregex.h>
#include <unicode/utext.h>

namespace platform {

struct RegularExpression::Compiled {
    URegularExpression* expression { nullptr };
    ~Compiled()
    {
        if (expression)
            uregex_close(expression);
    }
};

std::shared_ptr<RegularExpression> RegularExpression::create(std::string_view pattern, bool caseInsensitive)
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError {};
    auto compiled = std::make_unique<Compiled>();
    // A string_view may hold a null pointer when empty, so "" stands in for it.
    UText* patternText = utext_openUTF8(nullptr, pattern.data() ? pattern.data() : "", static_cast<int64_t>(pattern.size()), &status);
    if (U_FAILURE(status))
        return nullptr;
    compiled->expression = uregex_openUText(patternText, caseInsensitive ? UREGEX_CASE_INSENSITIVE : 0, &parseError, &status);
    // Closed before the status is looked at, so a pattern that fails to compile doesn't leak it.
    utext_close(patternText);
    if (U_FAILURE(status) || !compiled->expression)
        return nullptr;
    // The constructor is private, so std::make_shared can't call it.
    return std::shared_ptr<RegularExpression>(new RegularExpression(std::string(pattern), std::move(compiled)));
}

RegularExpression::RegularExpression(std::string pattern, std::unique_ptr<Compiled> compiled)
    : m_pattern(std::move(pattern))
    , m_compiled(std::move(compiled))
{
}

// Defined here because destroying the unique_ptr needs the complete Compiled, which the header
// only declares.
RegularExpression::~RegularExpression() = default;

std::optional<RegularExpression::Range> RegularExpression::firstMatch(std::string_view text) const
{
    auto groups = firstMatchWithGroups(text);
    if (!groups || groups->empty())
        return std::nullopt;
    return groups->front();
}

std::optional<std::vector<std::optional<RegularExpression::Range>>> RegularExpression::firstMatchWithGroups(std::string_view text) const
{
    UErrorCode status = U_ZERO_ERROR;
    // A clone per match: a compiled expression's matcher state is not shared.
    URegularExpression* matcher = uregex_clone(m_compiled->expression, &status);
    if (U_FAILURE(status) || !matcher)
        return std::nullopt;
    std::optional<std::vector<std::optional<Range>>> result;
    UText* utext = utext_openUTF8(nullptr, text.data() ? text.data() : "", static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status)) {
        uregex_setUText(matcher, utext, &status);
        if (U_SUCCESS(status) && uregex_find64(matcher, 0, &status) && U_SUCCESS(status)) {
            int32_t groupCount = uregex_groupCount(matcher, &status);
            std::vector<std::optional<Range>> groups;
            // The count leaves out group 0, the whole match, hence <=. For "a(b)?c" on "ac" the
            // count is 1: group 0 covers 0 to 2, and group 1 starts at -1 and becomes an empty
            // element, so later groups keep their index.
            for (int32_t group = 0; U_SUCCESS(status) && group <= groupCount; ++group) {
                int64_t start = uregex_start64(matcher, group, &status);
                int64_t end = uregex_end64(matcher, group, &status);
                if (U_SUCCESS(status) && start >= 0 && end >= start)
                    groups.push_back(Range { static_cast<std::size_t>(start), static_cast<std::size_t>(end - start) });
                else
                    groups.push_back(std::nullopt);
            }
            // An error while reading the groups gives no result rather than a partial list.
            if (U_SUCCESS(status))
                result = std::move(groups);
        }
    }
    // The matcher still refers to the text, so it is closed first.
    uregex_close(matcher);
    if (utext)
        utext_close(utext);
    return result;
}

} // namespace platform
