/*
 * Turns the storage's upload queue into one Evernote note through a chain of asynchronous steps.
 * uploadQueue checks the host and the total size; createNoteWithTitle then finds or makes the
 * notebook, picks a free title, reads and hashes the documents on a global queue and writes the
 * ENML back on the run loop it came from; uploadNote sends the result. The storage is held weakly,
 * and its state carries the queue, the note under way and the reported outcome. m_batch ties the
 * steps together: each request remembers the number it began with, and its answer counts only
 * while that number is current.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteNoteUpload.h"

#include <string_view>
#include <unordered_set>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorage.h"
#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "core/values/MPDateFormat.h"
#include "core/values/NSData+MPExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/cloud/evernote/ENML.h"
#include "platform/cloud/evernote/EvernoteErrors.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/RunLoop.h"

namespace evernote = platform::cloud::evernote;
using NSString_MPExtension::stringWithPositionalArguments;

bool MPEvernoteNoteUpload::doItemsExceedNoteSizeLimit(const MPStorageItems& items)
{
    std::int64_t total = 0;
    for (const auto& item : items) {
        auto document = item ? item->document() : nullptr;
        // An item that is null or has no document adds nothing to the total; resourceSources skips
        // the same ones.
        if (!document)
            continue;
        // A negative size counts as zero, so that it cannot make room for the other documents.
        const std::int64_t size = std::max<std::int64_t>(0, document->size());
        // The total stays between 0 and the limit, so the subtraction cannot overflow, while
        // adding first could. With 60,000,000 already counted, 44,857,600 bytes are left and a
        // document of 50,000,000 is refused; one that fits exactly passes.
        if (size > kNoteSizeLimit - total)
            return true;
        total += size;
    }
    return false;
}

std::string MPEvernoteNoteUpload::notebookName()
{
    return stringWithPositionalArguments("%@ Notes", { kProductTitle });
}

std::string MPEvernoteNoteUpload::noteTitle(platform::Date now)
{
    return stringWithPositionalArguments(platform::localized("cNote%@"), { MPDateFormat::format(now, "yyyy_MM_dd HH-mm-ss") });
}

std::string MPEvernoteNoteUpload::sentFromLine()
{
    return stringWithPositionalArguments(platform::localized("cSentFromTheVQPrinter_Message"), { kProductTitle });
}

std::string MPEvernoteNoteUpload::uniqueTitle(const std::string& title, const std::vector<evernote::NoteList>& lists)
{
    // Every candidate is the one before with " (<counter>)" added, so only
    // titles that begin with the title can be taken. One walk gathers
    // those; trying the candidates in turn against them gives what walking
    // all the notes again after each clash gives.
    std::unordered_set<std::string_view> taken;
    // The set holds views into the titles of the lists, so both loops must go by reference: a view
    // of a copied note would dangle after its turn.
    for (const auto& list : lists)
        for (const auto& note : list.notes)
            if (note.title.starts_with(title))
                taken.insert(note.title);
    std::string candidate = title;
    // With "T" and "T (1)" taken, the candidate goes from "T" to "T (1)" to "T (1) (2)", which is
    // returned. The loop ends because each candidate is longer than the last and the set is
    // finite. The comparison is exact, so "t" does not block "T".
    for (long counter = 1; taken.contains(candidate); ++counter) {
        candidate += " (";
        candidate += std::to_string(counter);
        candidate += ')';
    }
    return candidate;
}

// Copies the path, type and name out of each document, so that the background work needs neither
// the items nor their documents.
std::vector<MPEvernoteNoteUpload::ResourceSource> MPEvernoteNoteUpload::resourceSources(const MPStorageItems& items)
{
    std::vector<ResourceSource> sources;
    for (const auto& item : items) {
        auto document = item ? item->document() : nullptr;
        if (document)
            sources.push_back(ResourceSource { document->URL().path(), document->MIMEType(), item->name() });
    }
    return sources;
}

std::vector<evernote::Resource> MPEvernoteNoteUpload::resourcesFromSources(const std::vector<ResourceSource>& sources)
{
    std::vector<evernote::Resource> resources;
    for (const auto& source : sources) {
        auto bytes = platform::FileManager::contentsOfFile(source.path);
        // A file that cannot be read is left out just as an empty one is, without an error. The
        // result can therefore be shorter than the sources, or empty, and the note is still made.
        if (!bytes || bytes->empty())
            continue;
        evernote::Resource resource;
        resource.mime = source.mime;
        // Size and hash both come from the bytes read here, not from the document's own size, so
        // they agree with each other. The file has to stay as it is until the note store has read
        // it again.
        resource.data.size = static_cast<std::int64_t>(bytes->size());
        resource.data.bodyHash = NSData_MPExtension::MD5Hash(*bytes);
        // The note store reads the bytes again when it sends the note:
        // a batch near the size limit is not held twice.
        resource.data.bodyFilePath = source.path;
        resource.attributes = evernote::ResourceAttributes { source.name };
        resources.push_back(std::move(resource));
    }
    return resources;
}

std::string MPEvernoteNoteUpload::dtdAddress() const
{
    auto storage = m_storage.lock();
    auto session = storage ? storage->session() : nullptr;
    if (session && session->endpoints())
        if (auto address = platform::URL::parse(kENMLDTDPath, session->endpoints()->userStoreURL))
            return address->absoluteString();
    return kENMLDTDPath;
}

// Hands the error over as it is, without processEvernoteError: uploadQueue uses this for refusals
// made before the service has been asked anything.
void MPEvernoteNoteUpload::fail(const platform::Error& error)
{
    if (auto storage = m_storage.lock())
        storage->uploadFileFailedWithError(error);
}

void MPEvernoteNoteUpload::uploadQueue()
{
    auto storage = m_storage.lock();
    if (!storage)
        return;
    // The number goes up before the checks below, so even a batch that is then refused makes the
    // answers of earlier ones stale.
    const std::uint64_t batch = ++m_batch;
    const MPStorageItems queue = storage->documentItemsToUploadQueue();
    // An unreachable host is reported ahead of a batch that is too large. Both refusals return
    // before the status message is set.
    if (!storage->isReachable()) {
        fail(platform::Error(MPEvernoteCloudStorage::kEvernoteErrorDomain, MPEvernoteCloudStorage::kUploadUnreachableError));
        return;
    }
    if (doItemsExceedNoteSizeLimit(queue)) {
        fail(platform::Error(MPEvernoteCloudStorage::kEvernoteErrorDomain, MPEvernoteCloudStorage::kUploadTooLargeError,
            platform::Value::dictionary({ { platform::Error::kLocalizedDescriptionKey,
                platform::Value(platform::localized("cTheFiIeIsTooLargeEvernote")) } })));
        return;
    }
    // The wording follows the number of queued items, counting those that resourcesFromSources may
    // later leave out.
    storage->setUploadStatusMessage(stringWithPositionalArguments(
        platform::localized(queue.size() == 1 ? "cUploadingTo%@Ellipsis" : "cUploadingAllImagesTo%@Ellipsis"), { storage->storageName() }));
    // The handlers hold this object weakly, so a request still running does not keep the upload
    // alive after its storage has let it go.
    std::weak_ptr<MPEvernoteNoteUpload> weak = weak_from_this();
    createNoteWithTitle(noteTitle(platform::Date::now()), [weak, batch](std::optional<evernote::Note> note, std::optional<platform::Error> error) {
        // This is the check that stops a batch cancelled while its files were being read: the last
        // stage of createNoteWithTitle does not compare the batch itself.
        auto self = weak.lock();
        if (!self || !self->isCurrent(batch))
            return;
        if (note) {
            self->uploadNote(*note);
            return;
        }
        // A request that was cancelled is not reported as a failed upload.
        if (evernote::isClientError(error, evernote::kCancelledError))
            return;
        auto storage = self->m_storage.lock();
        if (!storage)
            return;
        // processEvernoteError sees the error first, and the storage reports what it returns
        // rather than the raw error.
        auto processed = storage->processEvernoteError(error);
        storage->uploadFileFailedWithError(processed);
    });
}

// Takes the first listed notebook whose name equals notebookName() exactly, and asks for a new one
// only if there is none. Without a note store the completion runs at once, before this method
// returns; otherwise it runs when the service answers, and not at all if the batch has become
// stale by then.
void MPEvernoteNoteUpload::createKELNotebookIfNeeded(NotebookCompletion completion)
{
    auto storage = m_storage.lock();
    auto store = storage && storage->session() ? storage->session()->primaryNoteStore() : nullptr;
    if (!store) {
        completion(std::nullopt, evernote::clientError(evernote::kAuthenticationExpiredError));
        return;
    }
    const std::uint64_t batch = m_batch;
    std::weak_ptr<MPEvernoteNoteUpload> weak = weak_from_this();
    // The success and failure handlers, and the nested ones, all need the completion, so they
    // share a single one.
    auto shared = std::make_shared<NotebookCompletion>(std::move(completion));
    store->listNotebooks(
        [weak, batch, shared, store](std::vector<evernote::Notebook> notebooks) {
            auto self = weak.lock();
            if (!self || !self->isCurrent(batch))
                return;
            const std::string name = notebookName();
            for (const auto& notebook : notebooks) {
                if (notebook.name == name) {
                    (*shared)(notebook, std::nullopt);
                    return;
                }
            }
            evernote::Notebook fresh;
            fresh.name = name;
            store->createNotebook(
                fresh,
                [weak, batch, shared](evernote::Notebook created) {
                    // Checked again, since a cancel can come between the listing and the making of
                    // the notebook.
                    auto self = weak.lock();
                    if (self && self->isCurrent(batch))
                        (*shared)(std::move(created), std::nullopt);
                },
                [weak, batch, shared](const platform::Error& error) {
                    auto self = weak.lock();
                    if (self && self->isCurrent(batch))
                        (*shared)(std::nullopt, error);
                });
        },
        [weak, batch, shared](const platform::Error& error) {
            auto self = weak.lock();
            if (self && self->isCurrent(batch))
                (*shared)(std::nullopt, error);
        });
}

// Only notes of the given notebook are asked for, so an equal title in another notebook does not
// clash. If the storage is gone there is no answer, as nobody is left to receive it.
void MPEvernoteNoteUpload::findUniqueNoteTitle(const std::string& title, const evernote::Notebook& notebook, TitleCompletion completion)
{
    auto storage = m_storage.lock();
    if (!storage)
        return;
    evernote::NoteFilter filter;
    filter.notebookGuid = notebook.guid;
    const std::uint64_t batch = m_batch;
    std::weak_ptr<MPEvernoteNoteUpload> weak = weak_from_this();
    auto shared = std::make_shared<TitleCompletion>(std::move(completion));
    // Starts from an empty collection; the success handler receives the gathered lists together,
    // so uniqueTitle also sees a clash that lies in a later list.
    storage->recursivelyRetrieveNotesWithFilter(filter, 0, std::make_shared<MPEvernoteCloudStorage::NoteLists>(),
        [weak, batch, shared, title](MPEvernoteCloudStorage::NoteLists lists) {
            auto self = weak.lock();
            if (self && self->isCurrent(batch))
                (*shared)(uniqueTitle(title, lists), std::nullopt);
        },
        [weak, batch, shared](const platform::Error& error) {
            auto self = weak.lock();
            if (self && self->isCurrent(batch))
                (*shared)(std::nullopt, error);
        });
}

// Chains the notebook, the title and the resources, and passes the first error on without trying
// the later steps. The note is only a local record until uploadNote sends it.
void MPEvernoteNoteUpload::createNoteWithTitle(const std::string& title, NoteCompletion completion)
{
    std::weak_ptr<MPEvernoteNoteUpload> weak = weak_from_this();
    auto shared = std::make_shared<NoteCompletion>(std::move(completion));
    createKELNotebookIfNeeded([weak, shared, title](std::optional<evernote::Notebook> notebook, std::optional<platform::Error> error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!notebook) {
            (*shared)(std::nullopt, error);
            return;
        }
        self->findUniqueNoteTitle(title, *notebook,
            [weak, shared, notebookGuid = notebook->guid](std::optional<std::string> unique, std::optional<platform::Error> error) {
                auto self = weak.lock();
                auto storage = self ? self->m_storage.lock() : nullptr;
                if (!storage)
                    return;
                if (!unique) {
                    (*shared)(std::nullopt, error);
                    return;
                }
                evernote::Note note;
                note.title = *unique;
                note.notebookGuid = notebookGuid;
                // Remembers the run loop the title's answer came on, so that the work can return
                // to it after the background read.
                auto thread = platform::RunLoop::current();
                // The sources are captured while the task is being built, hence still on the
                // calling thread; only the copied values cross to the global queue. The lambda is
                // mutable because the note is filled in and then moved on.
                platform::DispatchQueue::global()->async(
                    [weak, shared, thread, note = std::move(note), sources = resourceSources(storage->documentItemsToUploadQueue())]() mutable {
                        note.resources = resourcesFromSources(sources);
                        thread->perform([weak, shared = std::move(shared), note = std::move(note)]() mutable {
                            auto self = weak.lock();
                            if (!self || !self->m_storage.lock())
                                return;
                            // Written back on the run loop because dtdAddress reads the storage's
                            // session, and after the resources because the body refers to them by
                            // type and hash.
                            note.content = evernote::writeNoteENML(self->dtdAddress(), note.resources, sentFromLine());
                            (*shared)(std::move(note), std::nullopt);
                        });
                    });
            });
    });
}

void MPEvernoteNoteUpload::uploadNote(const evernote::Note& note)
{
    auto storage = m_storage.lock();
    if (!storage)
        return;
    auto store = storage->session() ? storage->session()->primaryNoteStore() : nullptr;
    if (!store) {
        // A missing store takes the same route as an error from the service, through
        // processEvernoteError, so both are handled alike.
        storage->uploadFileFailedWithError(storage->processEvernoteError(evernote::clientError(evernote::kAuthenticationExpiredError)));
        return;
    }
    const std::uint64_t batch = m_batch;
    // Set before the request goes out. Whichever way the upload ends, by success, failure or
    // cancel(), the note is cleared again.
    storage->setCurrentlyUploadingNote(note);
    std::weak_ptr<MPEvernoteNoteUpload> weak = weak_from_this();
    store->createNote(
        note,
        [weak, batch, store](evernote::Note created) {
            auto self = weak.lock();
            auto storage = self ? self->m_storage.lock() : nullptr;
            // Comes before the test for the storage because the delete needs only the note store,
            // which this handler holds itself. The note is thus removed even when the upload
            // object no longer exists.
            if (!self || !self->isCurrent(batch)) {
                // Cancelled while the service made it: the note it made goes.
                if (!created.guid.empty())
                    store->deleteNote(created.guid);
                return;
            }
            if (!storage)
                return;
            // One event for each document in the queue, not one per note, and sent before the
            // queue is popped below.
            for (std::size_t index = 0; index < storage->documentItemsToUploadQueue().size(); ++index)
                MPDocumentsStorageAnalytics::sendEvent("Perform drop document to", std::string("Evernote"));
            storage->setCurrentlyUploadingNote(std::nullopt);
            storage->popCurrentlyUploadedItem();
            // The single note stood for the whole queue, so the index moves to the end of what is
            // left after the pop, and uploadNextItemIfNeeded finds nothing more to send. Reading
            // the size before the pop could give a different index.
            storage->setCurrentlyUploadedItemIndex(static_cast<int>(storage->documentItemsToUploadQueue().size()));
            storage->uploadNextItemIfNeeded();
        },
        [weak, batch](const platform::Error& error) {
            auto self = weak.lock();
            auto storage = self ? self->m_storage.lock() : nullptr;
            // A stale failure needs no clean-up: cancel() has already cleared the note, and
            // clearing it here could wipe the one a newer batch is sending.
            if (!storage || !self->isCurrent(batch))
                return;
            storage->setCurrentlyUploadingNote(std::nullopt);
            if (error.is(evernote::kClientErrorDomain, evernote::kCancelledError))
                return;
            auto processed = storage->processEvernoteError(error);
            storage->uploadFileFailedWithError(processed);
        });
}

// Raising the number is what cancels. If the running batch is 5, this makes it 6 and the next
// upload 7, so an answer carrying 5 no longer passes isCurrent. The createNote handler relies on
// the same mismatch to delete a note that was made too late.
void MPEvernoteNoteUpload::cancel()
{
    ++m_batch;
    if (auto storage = m_storage.lock())
        storage->setCurrentlyUploadingNote(std::nullopt);
}
