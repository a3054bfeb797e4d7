/*
 * Keeps one string and a list of attribute runs in the order they were added. Runs may overlap and
 * are neither sorted nor merged when stored; attributesAt folds the runs that cover an offset each
 * time it is asked.
 */
#include "platform/graphics/AttributedString.h"

namespace platform {

AttributedString::AttributedString(std::string text, TextAttributes attributes)
    : m_text(std::move(text))
{
    if (!m_text.empty())
        m_runs.push_back({ 0, m_text.size(), std::move(attributes) });
}

void AttributedString::append(const std::string& text, const TextAttributes& attributes)
{
    std::size_t start = m_text.size();
    m_text += text;
    if (!text.empty())
        m_runs.push_back({ start, text.size(), attributes });
}

void AttributedString::append(const AttributedString& other)
{
    std::size_t start = m_text.size();
    m_text += other.m_text;
    for (AttributeRun run : other.m_runs) {
        // Shifts the run past the text that was already here: with 5 bytes present, a run at 2
        // lands at 7.
        run.start += start;
        m_runs.push_back(run);
    }
}

void AttributedString::addAttributes(std::size_t start, std::size_t length, const TextAttributes& attributes)
{
    if (start >= m_text.size())
        return;
    // Subtracting from the size avoids overflow in start + length; start 3 and length 10 on 5
    // bytes leave 2.
    length = std::min(length, m_text.size() - start);
    m_runs.push_back({ start, length, attributes });
}

TextAttributes AttributedString::attributesAt(std::size_t offset) const
{
    TextAttributes merged;
    for (const AttributeRun& run : m_runs) {
        if (offset < run.start || offset >= run.start + run.length)
            continue;
        const TextAttributes& a = run.attributes;
        if (a.font)
            merged.font = a.font;
        if (a.color)
            merged.color = a.color;
        if (a.backgroundColor)
            merged.backgroundColor = a.backgroundColor;
        if (a.link)
            merged.link = a.link;
        // Underline has no unset state, so a later run can add it but not take it away.
        merged.underline = merged.underline || a.underline;
    }
    return merged;
}

std::vector<AttributeRun> AttributedString::links() const
{
    std::vector<AttributeRun> out;
    for (const AttributeRun& run : m_runs)
        if (run.attributes.link)
            out.push_back(run);
    return out;
}

} // namespace platform
