#pragma once
// Where a request's body goes while it arrives: memory (bounded), or a
// file. A file body is written beside its target and moved into place only
// once it is complete and on disk, so an upload that breaks off leaves the
// target as it was. "/dev/null" (a refused request's body) is written
// directly. Lives on the thread whose run loop serves its connection.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/URL.h"

class MPHTTPSessionRequestBodyStorage {
public:
    virtual ~MPHTTPSessionRequestBodyStorage() = default;

    // A memory body of that length (announced, already checked against the bound).
    [[nodiscard]] static std::unique_ptr<MPHTTPSessionRequestBodyStorage> memoryStorage(std::uint64_t contentLength);
    // A file body for `fileURL`; none when the file beside it cannot be made.
    [[nodiscard]] static std::unique_ptr<MPHTTPSessionRequestBodyStorage> fileStorage(const platform::URL& fileURL);
    // A file URL for a body nobody named a place for: a fresh temporary
    // file named after "RequestBody".
    [[nodiscard]] static std::optional<platform::URL> validURLForFile(const std::optional<platform::URL>& url);
    // Replaces fsync for file bodies (none: fsync again); tests hold a sync
    // back with it. Called on a worker thread.
    static void setSyncFunctionForTesting(std::function<int(int)> sync);

    // False when the bytes could not be kept (memory over its length,
    // a write error such as a full disk).
    [[nodiscard]] virtual bool appendBodyData(const std::uint8_t* bytes, std::size_t length) = 0;
    // The body is whole: a file body is synchronised and moved into place.
    // False when that failed (the target is left as it was).
    [[nodiscard]] virtual bool complete() = 0;
    // The same, with the synchronisation off the calling thread: `done`
    // gets the result on the calling thread's run loop (at once for a body
    // that needs no synchronisation). Abandoning or destroying the storage
    // meanwhile removes the copy instead; `done` still comes.
    virtual void completeInBackground(std::function<void(bool)> done) { done(complete()); }
    // The body broke off: a file body's partial copy is removed.
    virtual void abandon() = 0;

    [[nodiscard]] virtual bool isCompleted() const = 0;
    [[nodiscard]] virtual bool isBodyStoredInFile() const = 0;
    [[nodiscard]] virtual std::optional<platform::URL> bodyFileURL() const = 0;
    [[nodiscard]] virtual std::optional<platform::Data> bodyData() const = 0;
    [[nodiscard]] virtual std::string description() const = 0;
};
