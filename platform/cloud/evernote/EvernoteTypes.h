#pragma once
// The Evernote service's data records as the note store hands them over
// (notebooks, notes, resources, note lists, the user) and their JSON
// reading and writing. The records are plain values: copies may go to any
// thread; one instance is not changed on one thread while another uses it.
//
// The wire (docs/cloud-services.md, Evernote): JSON objects whose members
// carry the names of the fields below. Times are 64-bit integer counts of
// milliseconds since 1970 (UTC). A resource's bytes travel as Base64 text
// ("data.body"); its body hash is the text of the lower-case hexadecimal
// MD5 digest of the bytes (32 characters), sent and read as a string.
//
// Reading is strict about types: a member of the wrong type, a negative
// size, an integer outside its range (or written as a real), Base64 that
// does not decode, nesting past the JSON reader's bound or a text longer
// than the caller's bound give kMalformedAnswerDomain / kMalformedAnswerError naming
// the member. Unknown members are ignored; missing optional members stay
// unset.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform::cloud::evernote {

// Answers that are no JSON, or JSON of the wrong shape.
inline constexpr const char* kMalformedAnswerDomain = "NSCocoaErrorDomain";
inline constexpr int kMalformedAnswerError = 3840;

// The longest answer text the decoders read by default: a note with its
// resources' bytes may reach the service's note size limit, Base64 makes
// it a third longer.
inline constexpr std::size_t kMaximumAnswerBytes = 160u * 1024u * 1024u;

struct User {
    std::optional<std::int32_t> identifier; // "id"
    std::string userName; // "username"
    std::optional<std::string> name; // "name"

    bool operator==(const User&) const = default;
};

struct Notebook {
    std::string guid; // "guid"
    std::string name; // "name"
    std::optional<std::int64_t> serviceCreated; // "serviceCreated", ms
    std::optional<std::int64_t> serviceUpdated; // "serviceUpdated", ms

    bool operator==(const Notebook&) const = default;
};

struct ResourceAttributes {
    std::optional<std::string> fileName; // "fileName"

    bool operator==(const ResourceAttributes&) const = default;
};

// A resource's bytes: held in memory ("body"), or, for a resource being
// uploaded, in a local file ("bodyFilePath", never on the wire) that the
// client streams, so a note near the size limit is never held whole.
struct ResourceData {
    std::optional<std::string> bodyHash; // "bodyHash": 32 hex characters
    std::optional<std::int64_t> size; // "size"
    std::optional<platform::Data> body; // "body": Base64 on the wire
    std::optional<std::string> bodyFilePath; // local only

    bool operator==(const ResourceData&) const = default;
};

struct Resource {
    std::optional<std::string> guid; // "guid"
    std::optional<std::string> noteGuid; // "noteGuid"
    std::optional<std::string> mime; // "mime"
    ResourceData data; // "data"
    std::optional<ResourceAttributes> attributes; // "attributes"

    // The file name when the attributes give one.
    const std::string* fileName() const;
    bool operator==(const Resource&) const = default;
};

struct Note {
    std::string guid; // "guid"
    std::string title; // "title"
    std::optional<std::string> content; // "content": ENML
    std::optional<std::int32_t> contentLength; // "contentLength"
    std::optional<std::int64_t> created; // "created", ms
    std::optional<std::int64_t> updated; // "updated", ms
    std::optional<std::string> notebookGuid; // "notebookGuid"
    std::vector<Resource> resources; // "resources"

    // The update time as a date (ms / 1000 seconds since 1970); none
    // without an update time.
    std::optional<platform::Date> modificationDate() const;
    bool operator==(const Note&) const = default;
};

// One page of a note search.
struct NoteList {
    std::int32_t startIndex { 0 }; // "startIndex"
    std::int32_t totalNotes { 0 }; // "totalNotes"
    std::vector<Note> notes; // "notes"

    bool operator==(const NoteList&) const = default;
};

// What a note search asks for; the client turns it into its request.
struct NoteFilter {
    std::optional<std::string> notebookGuid; // "notebookGuid"
    std::optional<std::string> words; // "words"

    bool operator==(const NoteFilter&) const = default;
};

// Decoding from a parsed JSON value.
[[nodiscard]] Result<User> decodeUser(const Value& value);
[[nodiscard]] Result<Notebook> decodeNotebook(const Value& value);
[[nodiscard]] Result<Resource> decodeResource(const Value& value);
[[nodiscard]] Result<Note> decodeNote(const Value& value);
[[nodiscard]] Result<NoteList> decodeNoteList(const Value& value);
[[nodiscard]] Result<std::vector<Notebook>> decodeNotebooks(const Value& value);

// Decoding an answer's text: JSON (no top-level fragments), at most
// maximumBytes long.
[[nodiscard]] Result<User> parseUser(std::string_view json, std::size_t maximumBytes = kMaximumAnswerBytes);
[[nodiscard]] Result<Notebook> parseNotebook(std::string_view json, std::size_t maximumBytes = kMaximumAnswerBytes);
[[nodiscard]] Result<Note> parseNote(std::string_view json, std::size_t maximumBytes = kMaximumAnswerBytes);
[[nodiscard]] Result<NoteList> parseNoteList(std::string_view json, std::size_t maximumBytes = kMaximumAnswerBytes);
[[nodiscard]] Result<std::vector<Notebook>> parseNotebooks(std::string_view json, std::size_t maximumBytes = kMaximumAnswerBytes);

// Encoding, for requests and for keeping a record (the signed-in user in
// user defaults). Unset optional members are left out; a resource's bytes
// are written only when held in memory and includeBodies is set.
[[nodiscard]] Value encode(const User& user);
[[nodiscard]] Value encode(const Notebook& notebook);
[[nodiscard]] Value encode(const Resource& resource, bool includeBodies);
[[nodiscard]] Value encode(const Note& note, bool includeBodies);
[[nodiscard]] Value encode(const NoteList& list);
[[nodiscard]] Value encode(const NoteFilter& filter);

} // namespace platform::cloud::evernote
