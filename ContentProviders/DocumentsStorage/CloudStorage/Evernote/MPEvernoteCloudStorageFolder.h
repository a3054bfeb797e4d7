#pragma once
// The folders of an Evernote account: the root (its children are the
// notebooks), a notebook (its notes) and a note's attachments (the
// note's resources that are not images, made from the note record; the
// folder has the note's URL and the note's parent as its parent).
//
// Each fill replaces the children and sorts them newest first; a fill
// that does not fit the folder's kind (notebooks into a notebook, notes
// into the root) is refused with false and changes nothing. A failed
// listing empties the root or a notebook; an attachments folder keeps its
// children (they come from the note, not from a listing). Then the
// failure goes on as for every folder.
//
// Lives on the main thread; search results are made on a background
// queue and handed over on the main queue.

#include <memory>
#include <optional>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFolder.h"
#include "platform/cloud/evernote/EvernoteTypes.h"

class MPEvernoteCloudStorageFolder : public MPCloudStorageFolder {
public:
    enum class Kind { Root, Notebook, Note };

    MPEvernoteCloudStorageFolder(Kind kind, const std::shared_ptr<MPCloudStorage>& storage, platform::URL url,
        const std::shared_ptr<MPCloudStorageItem>& parent);

    [[nodiscard]] static std::shared_ptr<MPEvernoteCloudStorageFolder> rootFolderWithStorage(
        const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent);
    [[nodiscard]] static std::shared_ptr<MPEvernoteCloudStorageFolder> folderForNotebook(
        const platform::cloud::evernote::Notebook& notebook, const std::shared_ptr<MPCloudStorage>& storage,
        const std::shared_ptr<MPCloudStorageItem>& parent);
    // Already filled with the note's attachments.
    [[nodiscard]] static std::shared_ptr<MPEvernoteCloudStorageFolder> folderForNote(
        const platform::cloud::evernote::Note& note, const std::shared_ptr<MPCloudStorage>& storage,
        const std::shared_ptr<MPCloudStorageItem>& parent);

    [[nodiscard]] Kind kind() const { return m_kind; }
    [[nodiscard]] bool isRoot() const { return m_kind == Kind::Root; }
    [[nodiscard]] const std::optional<platform::cloud::evernote::Notebook>& notebook() const { return m_notebook; }
    [[nodiscard]] const std::optional<platform::cloud::evernote::Note>& note() const { return m_note; }

    // Root only. None empties the folder.
    [[nodiscard]] bool fillContainerWithNotebooks(const std::optional<std::vector<platform::cloud::evernote::Notebook>>& notebooks);
    // Notebooks only: the notes of every page, in order. None empties it.
    [[nodiscard]] bool fillContainerWithNoteList(const std::optional<std::vector<platform::cloud::evernote::NoteList>>& lists);
    // Any folder: the notes found become the search's result (none: an
    // empty result); the children stay.
    void fillContainerWithFoundNoteLists(std::optional<std::vector<platform::cloud::evernote::NoteList>> lists);

    std::optional<std::string> identifier() const override;
    std::optional<platform::Date> modificationDate() const override;

    void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) override;

private:
    Kind m_kind;
    std::optional<platform::cloud::evernote::Notebook> m_notebook;
    std::optional<platform::cloud::evernote::Note> m_note;
};
