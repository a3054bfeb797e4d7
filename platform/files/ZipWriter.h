#pragma once
// Writes a zip archive through minizip: entries compressed with deflate at
// the default level, each with a local time stamp. Every failure of the
// container (the file cannot be made, a write or the final directory runs
// out of room) is an Error; nothing is quietly left out.
// Not thread-safe: one archive is written on one thread at a time.

#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Status.h"

namespace platform {

class ZipWriter {
public:
    // An entry's time stamp as the archive keeps it: the month counts from
    // 0 (January) and the year is written in full. All zero is the earliest
    // stamp the format has.
    struct EntryTime {
        int second { 0 };
        int minute { 0 };
        int hour { 0 };
        int dayOfMonth { 0 };
        int month { 0 };
        int year { 0 };
    };

    // Creates the archive file, replacing one that exists.
    [[nodiscard]] static Result<std::unique_ptr<ZipWriter>> create(std::string_view path);
    // Closes without checking; call close() to learn whether it worked.
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Adds one entry ('/'-separated path inside the archive).
    [[nodiscard]] Status addEntry(std::string_view entryPath, const Data& contents, const EntryTime& time);
    // Writes the central directory and closes the file. Later calls fail.
    [[nodiscard]] Status close();

    const std::string& path() const { return m_path; }

private:
    ZipWriter(std::string path, void* handle) : m_path(std::move(path)), m_handle(handle) { }
    [[nodiscard]] Error failure(std::string_view what, int errnoValue) const;

    std::string m_path;
    void* m_handle { nullptr };
};

} // namespace platform
