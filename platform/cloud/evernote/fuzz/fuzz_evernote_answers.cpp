// Any bytes as an answer of the Evernote service: read by every record
// decoder; a record read is written back and reads again to the same
// record.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cloud/evernote/EvernoteTypes.h"
#include "platform/foundation/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace platform::cloud::evernote;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto list = parseNoteList(text)) {
        auto again = decodeNoteList(encode(*list));
        // The list's notes are written without their content's bytes.
        if (!again || again->notes.size() != list->notes.size() || again->totalNotes != list->totalNotes)
            std::abort();
    }
    if (auto note = parseNote(text)) {
        auto written = platform::JSON::serialize(encode(*note, true));
        if (!written)
            std::abort();
        auto again = parseNote(*written);
        if (!again || !(*again == *note))
            std::abort();
        (void)note->modificationDate();
    }
    if (auto notebooks = parseNotebooks(text))
        for (const auto& notebook : *notebooks)
            if (!decodeNotebook(encode(notebook)))
                std::abort();
    (void)parseNotebook(text);
    if (auto user = parseUser(text))
        if (!decodeUser(encode(*user)))
            std::abort();
    return 0;
}
