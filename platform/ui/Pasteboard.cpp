/*
 * Keeps one process-wide clipboard string and passes each copied text to an optional observer.
 */
#include "platform/ui/Pasteboard.h"

namespace platform {

Pasteboard& Pasteboard::general()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

void Pasteboard::setString(const std::string& text)
{
    m_string = text;
    if (m_copyObserver)
        m_copyObserver(text);
}

} // namespace platform
