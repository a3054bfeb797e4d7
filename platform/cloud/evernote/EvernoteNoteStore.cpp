/*
 * Turns each note store and user store operation into one posted request and its answer into typed
 * values. Most operations build a small JSON body and pass a completion made by decoding(), which
 * parses the answer and calls exactly one of the two blocks. Resource downloads skip the parsing
 * and hand the bytes on. Creating a note takes a longer way: a background queue writes the body to
 * a temporary file through writeNoteBody(), the caller's run loop posts that file, and the file is
 * removed once the answer or a failure is in.
 */
#include "platform/cloud/evernote/EvernoteNoteStore.h"

#include <utility>

#include "platform/cloud/evernote/EvernoteErrors.h"
#include <cerrno>
#include <cstdio>

#include "platform/foundation/Base64.h"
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
            // The transport's error goes on unchanged, so a caller still sees the service's code
            // or kCancelledError.
            failure(outcome.error());
            return;
        }
        const Data& data = *outcome;
        // The view points into outcome, which lives until this call returns, so the decoder must
        // not keep it.
        Result<T> decoded = decode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        if (!decoded) {
            // The code becomes kInvalidAnswerError, while the decoder's own text is kept to tell
            // what was wrong.
            failure(clientError(kInvalidAnswerError, decoded.error().localizedDescription()));
            return;
        }
        success(std::move(*decoded));
    };
}

} // namespace

namespace note_store_detail {

// The JSON of a new note, written to `path` with each resource's bytes in
// Base64 streamed from memory or from its file in pieces: the text is
// made with a short marker in place of each body, and the file gets the
// text between the markers and the bodies in turn.
std::optional<Error> writeNoteBody(const Note& note, const std::string& path)
{
    Note marked = note;
    std::vector<std::string> markers;
    for (std::size_t index = 0; index < marked.resources.size(); ++index) {
        auto& data = marked.resources[index].data;
        // A resource with neither bytes nor a file gets no marker. The writing loop below skips by
        // the same test, which keeps its marker counter in step.
        if (!data.body && !data.bodyFilePath)
            continue;
        // The index tells the markers of one note apart, and the UUID keeps them from matching
        // anything in the note's own text.
        std::string marker = "evernote-body-";
        marker += std::to_string(index);
        marker += "-";
        marker += UUID::create().string();
        // Base64 of the marker text is the marker the JSON text carries.
        data.body = dataFromString(marker);
        markers.push_back(Base64::encode(marker));
    }
    auto text = JSON::serialize(encode(marked, true));
    // The text is complete before the file is opened, so a failure here leaves no file behind.
    if (!text)
        return text.error();
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return posixError(errno, path);
    std::optional<Error> problem;
    // After the first problem it writes nothing more, so the earliest error is the one returned.
    auto put = [&](const char* bytes, std::size_t length) {
        if (!problem && length && std::fwrite(bytes, 1, length, out) != length)
            problem = posixError(errno, path);
    };
    std::size_t from = 0;
    std::size_t marker = 0;
    for (std::size_t index = 0; index < note.resources.size() && !problem; ++index) {
        const auto& data = note.resources[index].data;
        if (!data.body && !data.bodyFilePath)
            continue;
        // Each search starts behind the previous body, which relies on the resources standing in
        // the JSON in the order of the vector.
        const auto at = text->find(markers[marker++], from);
        if (at == std::string::npos) {
            problem = clientError(kUnknownError, "The note cannot be written");
            break;
        }
        put(text->data() + from, at - from);
        // Steps over the marker. If it starts at 200 and is 72 characters long, characters 0 to
        // 199 have just been written and the text goes on at 272.
        from = at + markers[marker - 1].size();
        // Pieces of a multiple of three bytes keep the Base64 seamless.
        constexpr std::size_t kPiece = 3u << 20;
        if (data.body) {
            // A piece of 3,145,728 bytes gives 4,194,304 characters without padding. A body of
            // 7,000,000 bytes goes out as two such pieces and one of 708,544, and only the last
            // may end in "=". An empty body writes nothing between its quotes.
            for (std::size_t offset = 0; offset < data.body->size() && !problem; offset += kPiece) {
                const std::string piece = Base64::encode(data.body->data() + offset, std::min(kPiece, data.body->size() - offset));
                put(piece.data(), piece.size());
            }
            // Bytes in memory win when a resource has a file as well.
            continue;
        }
        std::FILE* in = std::fopen(data.bodyFilePath->c_str(), "rb");
        if (!in) {
            problem = posixError(errno, *data.bodyFilePath);
            break;
        }
        std::vector<std::uint8_t> buffer(kPiece);
        while (!problem) {
            std::size_t got = 0;
            // fread may return less than was asked for, so the buffer is filled up before it is
            // encoded. A short piece in the middle could put padding inside the Base64.
            while (got < kPiece) {
                const std::size_t read = std::fread(buffer.data() + got, 1, kPiece - got, in);
                if (read == 0)
                    break;
                got += read;
            }
            // Reached by an empty file and by one whose length is an exact multiple of the piece
            // size.
            if (got == 0)
                break;
            const std::string piece = Base64::encode(buffer.data(), got);
            put(piece.data(), piece.size());
            if (got < kPiece)
                break;
        }
        // fread returns 0 both at the end and on an error, so only ferror tells a truncated read
        // from a finished one.
        if (std::ferror(in) && !problem)
            problem = posixError(EIO, *data.bodyFilePath);
        std::fclose(in);
    }
    // The text behind the last body, or the whole text when no resource has one.
    put(text->data() + from, text->size() - from);
    // Closing flushes what stdio still holds, so a full disk may show only here.
    if (std::fclose(out) != 0 && !problem)
        problem = posixError(errno, path);
    return problem;
}

} // namespace note_store_detail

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
    // The bytes are the answer itself, so there is nothing to decode and every error is the
    // transport's.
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
    // Held weakly, so that writing a large file does not keep the transport alive after its owners
    // have let go.
    std::weak_ptr<Transport> weakTransport = m_transport;
    // Takes a parsed Value rather than bytes, because postFile() answers with one; decoding()
    // therefore does not fit here.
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
    // The job owns a copy of the note, so the caller's may change or go away while the file is
    // written.
    DispatchQueue::global()->async([note, thread, weakTransport, done = std::move(done)]() mutable {
        std::string path = Container::temporaryDirectory();
        path += "/evernote-note-";
        path += UUID::create().string();
        path += ".json";
        std::optional<Error> problem = note_store_detail::writeNoteBody(note, path);
        // Back to the asking thread, where the transport is used and the blocks are called.
        thread->perform([weakTransport, done = std::move(done), path, problem]() mutable {
            auto transport = weakTransport.lock();
            // Either way the request is never sent. A writing problem is reported first, and only
            // a lost transport counts as cancelled.
            if (problem || !transport) {
                FileManager::removeItem(path).ignore("best effort: the body may not have been written");
                done(Result<Value>(problem ? *problem : clientError(kCancelledError, "The note store went away")));
                return;
            }
            // The file must stay until the answer is in, since the request is sent from it. It is
            // removed before the caller hears of the outcome.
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
    // The empty completion drops the outcome, so the caller learns of neither success nor failure.
    m_transport->post("deleteNote", body, [](Result<Data>) { }, false);
}

void UserStore::getUser(std::function<void(User)> success, Failure failure)
{
    m_transport->post("getUser", Value::dictionary(),
        decoding<User>([](std::string_view json) { return parseUser(json); }, std::move(success), std::move(failure)));
}

} // namespace platform::cloud::evernote
