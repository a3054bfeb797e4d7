#pragma once
// The Evernote storage's upload: the whole upload queue becomes one new
// note in the application's own notebook ("<product title> Notes", made
// on the first upload), titled "cNote%@" with the local time stamp
// "yyyy_MM_dd HH-mm-ss" and made unique in that notebook (" (1)", then
// " (1) (2)" …, each suffix added to the last candidate). Every document
// that can be read and is not empty becomes a resource (MIME type, size,
// body hash = the lower-case hexadecimal MD5 text as bytes, file name; its
// bytes stay in the document's file, which the note store reads when it
// sends the note) and an en-media element; the sent-from line closes the
// body (ENML written by platform/cloud/evernote/ENML.h, escaped).
//
// The storage calls uploadQueue() from uploadFile (once for the whole
// queue) and cancel() from cancelDocumentItemsUploading before the base's
// handling. A batch whose documents together exceed the service's note
// size limit (104,857,600 bytes) is refused before any request
// ("MPEvernoteErrorDomain" 1003), as is one started while the host is not
// reachable (1000).
//
// Cancelling: the batch ends at once for the user; answers still on their
// way are dropped when they come (the running request is not cancelled:
// the note store can only cancel its oldest request, which may be another
// flow's). A note the service makes after the cancel (its creation was
// under way) is deleted by the identifier the service gave it.
//
// Lives on the main thread, as its storage.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/cloud/evernote/EvernoteTypes.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"

class MPEvernoteCloudStorage;

class MPEvernoteNoteUpload : public std::enable_shared_from_this<MPEvernoteNoteUpload> {
public:
    // The maker's and the product's names.
    static constexpr const char* kProductTitle = "Wexmoor Steward Mobile Printing";
    static constexpr std::int64_t kNoteSizeLimit = 104'857'600;
    // Where the service publishes the ENML document type, on its host.
    static constexpr const char* kENMLDTDPath = "/pub/enml2.dtd";

    using NoteCompletion = std::function<void(std::optional<platform::cloud::evernote::Note>, std::optional<platform::Error>)>;
    using NotebookCompletion = std::function<void(std::optional<platform::cloud::evernote::Notebook>, std::optional<platform::Error>)>;
    using TitleCompletion = std::function<void(std::optional<std::string>, std::optional<platform::Error>)>;

    explicit MPEvernoteNoteUpload(std::weak_ptr<MPEvernoteCloudStorage> storage) : m_storage(std::move(storage)) { }

    // The storage's uploadFile: the whole queue as one note.
    void uploadQueue();
    // The storage's cancelDocumentItemsUploading, before the base's.
    void cancel();

    [[nodiscard]] static bool doItemsExceedNoteSizeLimit(const MPStorageItems& items);
    // "<product title> Notes".
    [[nodiscard]] static std::string notebookName();
    // "cNote%@" with the time stamp of `now` in the local time zone.
    [[nodiscard]] static std::string noteTitle(platform::Date now);
    // "cSentFromTheVQPrinter_Message" with the product title.
    [[nodiscard]] static std::string sentFromLine();
    // The first title not taken by a note of the lists (see above).
    [[nodiscard]] static std::string uniqueTitle(const std::string& title, const std::vector<platform::cloud::evernote::NoteList>& lists);
    // What a resource is made from, taken from a queued document on the
    // main thread.
    struct ResourceSource {
        std::string path;
        std::optional<std::string> mime;
        std::string name;
    };
    [[nodiscard]] static std::vector<ResourceSource> resourceSources(const MPStorageItems& items);
    // One resource per readable, non-empty document, in order, its bytes
    // read and hashed. Any thread: the upload runs it on a global queue,
    // so that a large document does not hold the main loop up.
    [[nodiscard]] static std::vector<platform::cloud::evernote::Resource> resourcesFromSources(const std::vector<ResourceSource>& sources);

    // The steps, each answering once (none and the error on failure).
    void createKELNotebookIfNeeded(NotebookCompletion completion);
    void findUniqueNoteTitle(const std::string& title, const platform::cloud::evernote::Notebook& notebook, TitleCompletion completion);
    // The note record (not yet on the service): notebook, unique title,
    // the queue's resources and the ENML.
    void createNoteWithTitle(const std::string& title, NoteCompletion completion);
    void uploadNote(const platform::cloud::evernote::Note& note);

private:
    [[nodiscard]] bool isCurrent(std::uint64_t batch) const { return batch == m_batch; }
    [[nodiscard]] std::string dtdAddress() const;
    void fail(const platform::Error& error);

    std::weak_ptr<MPEvernoteCloudStorage> m_storage;
    // Counts batches and cancels: an answer of an older one is dropped.
    std::uint64_t m_batch { 0 };
};
