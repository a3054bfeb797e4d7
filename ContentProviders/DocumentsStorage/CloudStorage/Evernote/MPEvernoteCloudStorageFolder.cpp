/*
 * Builds the folder tree out of Evernote records. The static makers create a folder of one kind
 * and place it under its parent's URL; the fill methods later turn a listing into child items that
 * point back to this folder as their parent. Search results take another way: they are built on a
 * global queue and handed to finishSearchItemsWithResults on the main queue, without touching the
 * children. A failed listing runs through the same fills with no records.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFile.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteItemName.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "platform/foundation/DispatchQueue.h"

using platform::cloud::evernote::Note;
using platform::cloud::evernote::NoteList;
using platform::cloud::evernote::Notebook;

namespace {

// Without a parent the child hangs directly under "/". The name goes through MPEvernoteItemName
// before it becomes a path component, so the URL may differ from the title kept in the record.
platform::URL childURL(const std::shared_ptr<MPCloudStorageItem>& parent, const std::string& name)
{
    const platform::URL base = parent ? parent->URL() : platform::URL::fileURLWithPath("/", true);
    return base.appendingPathComponent(MPEvernoteItemName(name));
}

} // namespace

MPEvernoteCloudStorageFolder::MPEvernoteCloudStorageFolder(Kind kind, const std::shared_ptr<MPCloudStorage>& storage, platform::URL url,
    const std::shared_ptr<MPCloudStorageItem>& parent)
    : MPCloudStorageFolder(storage, std::move(url), parent)
    , m_kind(kind)
{
}

std::shared_ptr<MPEvernoteCloudStorageFolder> MPEvernoteCloudStorageFolder::rootFolderWithStorage(const std::shared_ptr<MPCloudStorage>& storage,
    const std::shared_ptr<MPCloudStorageItem>& parent)
{
    return std::make_shared<MPEvernoteCloudStorageFolder>(Kind::Root, storage, platform::URL::fileURLWithPath("/", true), parent);
}

std::shared_ptr<MPEvernoteCloudStorageFolder> MPEvernoteCloudStorageFolder::folderForNotebook(const Notebook& notebook,
    const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent)
{
    auto folder = std::make_shared<MPEvernoteCloudStorageFolder>(Kind::Notebook, storage, childURL(parent, notebook.name), parent);
    folder->m_notebook = notebook;
    return folder;
}

std::shared_ptr<MPEvernoteCloudStorageFolder> MPEvernoteCloudStorageFolder::folderForNote(const Note& note,
    const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent)
{
    auto folder = std::make_shared<MPEvernoteCloudStorageFolder>(Kind::Note, storage, childURL(parent, note.title), parent);
    folder->m_note = note;
    // The folder must exist before this loop, because each file takes it as parent and builds its
    // URL from the folder's.
    for (const auto& resource : note.resources) {
        // A resource without a MIME type is not skipped here; it becomes a file only if it has a
        // file name, since the fallback name needs a type.
        if (resource.mime && resource.mime->starts_with("image/"))
            continue;
        // Resources for which no name can be made give null and are left out.
        if (auto file = MPEvernoteCloudStorageFile::fileForResource(resource, storage, folder))
            folder->mutableChildren().push_back(file);
    }
    folder->sortItems();
    return folder;
}

bool MPEvernoteCloudStorageFolder::fillContainerWithNotebooks(const std::optional<std::vector<Notebook>>& notebooks)
{
    if (m_kind != Kind::Root)
        return false;
    // Children need a shared pointer to their parent, so this folder must already be owned by a
    // shared_ptr; the makers above see to that.
    auto self = std::dynamic_pointer_cast<MPCloudStorageItem>(shared_from_this());
    MPStorageItems children;
    if (notebooks)
        for (const auto& notebook : *notebooks)
            children.push_back(folderForNotebook(notebook, storage(), self));
    // With no listing the new vector is still empty, so this call is what clears the folder.
    setMutableChildren(std::move(children));
    sortItems();
    return true;
}

bool MPEvernoteCloudStorageFolder::fillContainerWithNoteList(const std::optional<std::vector<NoteList>>& lists)
{
    if (m_kind != Kind::Notebook)
        return false;
    auto self = std::dynamic_pointer_cast<MPCloudStorageItem>(shared_from_this());
    MPStorageItems children;
    // Pages are joined into one list before the sort: pages of 2 and 1 notes give 3 children.
    if (lists)
        for (const auto& list : *lists)
            for (const auto& note : list.notes)
                children.push_back(MPEvernote::create(note, storage(), self));
    setMutableChildren(std::move(children));
    sortItems();
    return true;
}

void MPEvernoteCloudStorageFolder::fillContainerWithFoundNoteLists(std::optional<std::vector<NoteList>> lists)
{
    auto self = std::dynamic_pointer_cast<MPEvernoteCloudStorageFolder>(shared_from_this());
    auto owner = storage();
    // The strong references move on to the main queue, so the folder and
    // the storage are never let go on the background queue.
    platform::DispatchQueue::global()->async([self = std::move(self), owner = std::move(owner), lists = std::move(lists)]() mutable {
        // The outer block is mutable so that its captures can really be moved on. In a const block
        // std::move would copy them, and the background queue could then drop the last reference.
        MPStorageItems found;
        if (lists)
            for (const auto& list : *lists)
                for (const auto& note : list.notes)
                    found.push_back(MPEvernote::create(note, owner, self));
        platform::DispatchQueue::main()->async([self = std::move(self), owner = std::move(owner), found = std::move(found)] {
            self->finishSearchItemsWithResults(found);
        });
    });
}

// Only folders made by folderForNote hold a note; the root and notebooks have no identifier.
std::optional<std::string> MPEvernoteCloudStorageFolder::identifier() const
{
    if (m_note)
        return m_note->guid;
    return std::nullopt;
}

std::optional<platform::Date> MPEvernoteCloudStorageFolder::modificationDate() const
{
    if (m_note)
        return m_note->modificationDate();
    return std::nullopt;
}

void MPEvernoteCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error)
{
    // Each fill is called for its own kind only, so it cannot refuse and its result may be
    // ignored.
    switch (m_kind) {
    case Kind::Root:
        (void)fillContainerWithNotebooks(std::nullopt);
        break;
    case Kind::Notebook:
        (void)fillContainerWithNoteList(std::nullopt);
        break;
    case Kind::Note:
        // The attachments come from the note record, not from a listing:
        // they stay.
        break;
    }
    // Comes last, so the base handles the failure with the old children already gone.
    MPCloudStorageFolder::cloudStorageDidFailLoadingOfContentsWithError(storage, error);
}
