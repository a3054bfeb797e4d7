/*
 * Replaces bytes one for one, so length is kept, then gives "_" for an empty or dot-only result.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteItemName.h"

std::string MPEvernoteItemName(std::string_view text)
{
    std::string name(text);
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        return "_";
    return name;
}
