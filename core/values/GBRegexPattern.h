#pragma once
// A POSIX regular expression with an optional whole-string match. A pattern
// that does not compile matches nothing.
// A compiled pattern may be matched on several threads at once.

#include <memory>
#include <string_view>

#include <regex.h>

class GBRegexPattern {
public:
    // `type` 0 is a basic expression, any other value an extended one.
    static std::shared_ptr<GBRegexPattern> patternWithString(std::string_view pattern, bool caseInsensitive, int type);
    GBRegexPattern(std::string_view pattern, bool caseInsensitive, int type);
    ~GBRegexPattern();
    GBRegexPattern(const GBRegexPattern&) = delete;
    GBRegexPattern& operator=(const GBRegexPattern&) = delete;

    // The leftmost-longest match; with `wholeString` it must cover all of `text`.
    bool match(std::string_view text, bool wholeString) const;

    const regex_t* expression() const { return m_compiled ? &m_expression : nullptr; }
    int options() const { return m_options; }

private:
    regex_t m_expression {};
    bool m_compiled { false };
    int m_options { 0 };
};
