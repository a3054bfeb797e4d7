#pragma once
// The signed-in account's note store: notebooks, notes and their
// resources. Each operation is one request (docs/cloud-services.md,
// Evernote) and ends in exactly one of its blocks, on the thread that
// asked; a failure carries the transport's error (kCancelledError when the
// request was cancelled). The user store answers who is signed in.
//
// Lives on the thread that made it (the main thread; checked in Debug
// builds).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cloud/evernote/EvernoteTransport.h"
#include "platform/cloud/evernote/EvernoteTypes.h"

namespace platform::cloud::evernote {

using Failure = std::function<void(const Error&)>;

class NoteStore {
public:
    explicit NoteStore(std::shared_ptr<Transport> transport) : m_transport(std::move(transport)) { }

    void listNotebooks(std::function<void(std::vector<Notebook>)> success, Failure failure);
    // A new notebook of that name (only the name is sent).
    void createNotebook(const Notebook& notebook, std::function<void(Notebook)> success, Failure failure);
    // One page of the notes the filter matches, from `offset`, at most
    // `maxNotes` long.
    void findNotes(const NoteFilter& filter, std::int32_t offset, std::int32_t maxNotes,
        std::function<void(NoteList)> success, Failure failure);
    void getNote(const std::string& guid, bool withContent, bool withResourcesData, bool withResourcesRecognition,
        bool withResourcesAlternateData, std::function<void(Note)> success, Failure failure);
    void getResourceData(const std::string& guid, std::function<void(Data)> success, Failure failure);
    // The note with its resources' bytes (held in memory or read from
    // their files).
    void createNote(const Note& note, std::function<void(Note)> success, Failure failure);
    // Sent without waiting for the answer.
    void deleteNote(const std::string& guid);
    // The oldest running request ends; its failure gets kCancelledError.
    void cancelFirstOperation() { m_transport->cancelFirst(); }

    [[nodiscard]] const std::shared_ptr<Transport>& transport() const { return m_transport; }

private:
    std::shared_ptr<Transport> m_transport;
};

class UserStore {
public:
    explicit UserStore(std::shared_ptr<Transport> transport) : m_transport(std::move(transport)) { }

    void getUser(std::function<void(User)> success, Failure failure);
    void cancelFirstOperation() { m_transport->cancelFirst(); }

private:
    std::shared_ptr<Transport> m_transport;
};

} // namespace platform::cloud::evernote
