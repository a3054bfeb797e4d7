/*
 * Compiles patterns on first use and keeps those that succeed. The lock covers only the map;
 * matching runs outside it on a shared pointer, which stays valid after clear.
 */
#include "core/values/MPModelNamePatterns.h"

std::shared_ptr<platform::RegularExpression> MPModelNamePatterns::compiled(const std::string& pattern)
{
    std::lock_guard lock(m_lock);
    if (auto found = m_compiled.find(pattern); found != m_compiled.end())
        return found->second;
    auto expression = platform::RegularExpression::create(pattern, true);
    if (expression)
        m_compiled.emplace(pattern, expression);
    return expression;
}

bool MPModelNamePatterns::coversWholeName(const std::string& pattern, const std::string& name)
{
    auto expression = compiled(pattern);
    if (!expression)
        return false;
    auto range = expression->firstMatch(name);
    // Comparing lengths is enough: a match as long as the name cannot start later.
    return range && range->length == name.size();
}

void MPModelNamePatterns::clear()
{
    std::lock_guard lock(m_lock);
    m_compiled.clear();
}
