#include "platform/cloud/evernote/EvernoteNoteStore.h"

#include <utility>

#include "platform/cloud/evernote/EvernoteErrors.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/JSON.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UUID.h"

namespace platform::cloud::evernote {

namespace {

// Decodes the JSON answer with `decode`, or hands the failure on.
template <class T, class Decode>
Transport::Completion decoding(Decode decode, std::function<void(T)> success, Failure failure)
{
    return [decode, success = std::move(success), failure = std::move(failure)](Result<Data> outcome) {
        if (!outcome) {
            failure(outcome.error());
            return;
        }
        const Data& data = *outcome;
        Result<T> decoded = decode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!decoded) {
            failure(clientError(kInvalidAnswerError, decoded.error().localizedDescription()));
            return;
        }
        success(std::move(*decoded));
    };
}

} // namespace

void NoteStore::listNotebooks(std::function<void(std::vector<Notebook>)> success, Failure failure)
{
    m_transport->post("listNotebooks", Value::dictionary(),
        decoding<std::vector<Notebook>>([](std::string_view json) { return parseNotebooks(json); }, std::move(success), std::move(failure)));
}

void NoteStore::createNotebook(const Notebook& notebook, std::function<void(Notebook)> success, Failure failure)
{
    Value body = Value::dictionary();
    body.set("name", Value(notebook.name));
    m_transport->post("createNotebook", body,
        decoding<Notebook>([](std::string_view json) { return parseNotebook(json); }, std::move(success), std::move(failure)));
}

void NoteStore::findNotes(const NoteFilter& filter, std::int32_t offset, std::int32_t maxNotes,
    std::function<void(NoteList)> success, Failure failure)
{
    Value body = Value::dictionary();
    body.set("filter", encode(filter));
    body.set("offset", Value(static_cast<std::int64_t>(offset)));
    body.set("maxNotes", Value(static_cast<std::int64_t>(maxNotes)));
    m_transport->post("findNotes", body,
        decoding<NoteList>([](std::string_view json) { return parseNoteList(json); }, std::move(success), std::move(failure)));
}

void NoteStore::getNote(const std::string& guid, bool withContent, bool withResourcesData, bool withResourcesRecognition,
    bool withResourcesAlternateData, std::function<void(Note)> success, Failure failure)
{
    Value body = Value::dictionary();
    body.set("guid", Value(guid));
    body.set("withContent", Value(withContent));
    body.set("withResourcesData", Value(withResourcesData));
    body.set("withResourcesRecognition", Value(withResourcesRecognition));
    body.set("withResourcesAlternateData", Value(withResourcesAlternateData));
    m_transport->post("getNote", body,
        decoding<Note>([](std::string_view json) { return parseNote(json); }, std::move(success), std::move(failure)));
}

void NoteStore::getResourceData(const std::string& guid, std::function<void(Data)> success, Failure failure)
{
    Value body = Value::dictionary();
    body.set("guid", Value(guid));
    m_transport->post("getResourceData", body, [success = std::move(success), failure = std::move(failure)](Result<Data> outcome) {
        if (!outcome) {
            failure(outcome.error());
            return;
        }
        success(std::move(*outcome));
    });
}

void NoteStore::createNote(const Note& note, std::function<void(Note)> success, Failure failure)
{
    // The body (the resources' bytes, from memory or their files, in
    // Base64) is written to a temporary file on a global queue, and sent
    // from that file: a note may near the service's size limit. The
    // request goes from this thread.
    auto thread = RunLoop::current();
    std::weak_ptr<Transport> weakTransport = m_transport;
    auto done = [success = std::move(success), failure = std::move(failure)](Result<Value> answer) {
        if (!answer) {
            failure(answer.error());
            return;
        }
        auto created = decodeNote(*answer);
        if (!created) {
            failure(clientError(kInvalidAnswerError, created.error().localizedDescription()));
            return;
        }
        success(std::move(*created));
    };
    DispatchQueue::global()->async([note, thread, weakTransport, done = std::move(done)]() mutable {
        std::optional<Error> problem;
        std::string path = Container::temporaryDirectory();
        path += "/evernote-note-";
        path += UUID::create().string();
        path += ".json";
        {
            Note sent = note;
            for (auto& resource : sent.resources) {
                if (resource.data.body || !resource.data.bodyFilePath)
                    continue;
                auto bytes = FileManager::contentsOfFile(*resource.data.bodyFilePath);
                if (!bytes) {
                    problem = bytes.error();
                    break;
                }
                resource.data.body = std::move(*bytes);
            }
            if (!problem) {
                auto text = JSON::serialize(encode(sent, true));
                if (!text)
                    problem = text.error();
                else if (auto written = FileManager::writeAtomically(path, dataFromString(*text)))
                    problem = written.error();
            }
        }
        thread->perform([weakTransport, done = std::move(done), path, problem]() mutable {
            auto transport = weakTransport.lock();
            if (problem || !transport) {
                FileManager::removeItem(path).ignore("best effort: the body may not have been written");
                done(Result<Value>(problem ? *problem : clientError(kCancelledError, "The note store went away")));
                return;
            }
            transport->postFile("createNote", path, [done = std::move(done), path](Result<Value> answer) {
                FileManager::removeItem(path).ignore("best effort: a temporary file");
                done(std::move(answer));
            });
        });
    });
}

void NoteStore::deleteNote(const std::string& guid)
{
    Value body = Value::dictionary();
    body.set("guid", Value(guid));
    m_transport->post("deleteNote", body, [](Result<Data>) { }, false);
}

void UserStore::getUser(std::function<void(User)> success, Failure failure)
{
    m_transport->post("getUser", Value::dictionary(),
        decoding<User>([](std::string_view json) { return parseUser(json); }, std::move(success), std::move(failure)));
}

} // namespace platform::cloud::evernote
