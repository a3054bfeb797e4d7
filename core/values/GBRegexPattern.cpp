/*
 * Wraps regcomp and regexec: the constructor compiles once, match runs on the result, and the
 * destructor frees only what compiled.
 */
#include "core/values/GBRegexPattern.h"

#include <string>

std::shared_ptr<GBRegexPattern> GBRegexPattern::patternWithString(std::string_view pattern, bool caseInsensitive, int type)
{
    return std::make_shared<GBRegexPattern>(pattern, caseInsensitive, type);
}

GBRegexPattern::GBRegexPattern(std::string_view pattern, bool caseInsensitive, int type)
{
    m_options = (type != 0 ? REG_EXTENDED : 0) | (caseInsensitive ? REG_ICASE : 0);
    // regcomp takes a C string, so a NUL would silently cut the pattern short; such a pattern
    // stays uncompiled.
    if (pattern.find('\0') != std::string_view::npos)
        return;
    m_compiled = regcomp(&m_expression, std::string(pattern).c_str(), m_options) == 0;
}

GBRegexPattern::~GBRegexPattern()
{
    if (m_compiled)
        regfree(&m_expression);
}

bool GBRegexPattern::match(std::string_view text, bool wholeString) const
{
    if (!m_compiled || text.find('\0') != std::string_view::npos)
        return false;
    const std::string subject(text);
    regmatch_t found {};
    if (regexec(&m_expression, subject.c_str(), 1, &found, 0) != 0)
        return false;
    if (!wholeString)
        return true;
    // regexec searches anywhere: a+ in "baaa" is found at 1 to 4, so the start test fails.
    return found.rm_so == 0 && static_cast<std::size_t>(found.rm_eo) == subject.size();
}
