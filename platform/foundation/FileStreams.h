#pragma once
// Files read and written piece by piece, for contents too large to hold in
// memory at once.
//
// forEachChunkOfFile hands a file's bytes to `chunk` in pieces of
// `chunkSize` bytes (only the last one may be shorter), so a caller that
// encodes in fixed groups gets whole groups; `chunk` returns false to stop.
//
// AtomicFileWriter writes like FileManager::writeAtomically: into a
// temporary file in the target's folder, renamed over the target by
// commit(), so readers never see a part. Without commit() the temporary
// file goes away with the writer. Not thread-safe: one thread uses a writer.
// Thread-safe otherwise: the functions work on the paths they are given.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/foundation/Status.h"

namespace platform {

[[nodiscard]] Status forEachChunkOfFile(std::string_view path, std::size_t chunkSize,
    const std::function<bool(const std::uint8_t* bytes, std::size_t size)>& chunk);

// True when the file is there and this process may read it.
[[nodiscard]] bool isReadableFile(std::string_view path);

class AtomicFileWriter {
public:
    explicit AtomicFileWriter(std::string path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // False once a write has failed (the error comes from commit()).
    [[nodiscard]] bool append(std::string_view bytes);
    // Flushes to disk and renames over the path; the first error, if any.
    [[nodiscard]] Status commit();

private:
    std::string m_path;
    std::string m_temporary;
    int m_fd { -1 };
    int m_errno { 0 };
    bool m_created { false };
    bool m_committed { false };
};

} // namespace platform
