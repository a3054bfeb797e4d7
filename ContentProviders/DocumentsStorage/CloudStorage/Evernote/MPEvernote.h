#pragma once
// A note of an Evernote account, shown as a file: its downloaded copy is
// the HTML page made from the note's ENML. It holds the note record as
// listed or fetched; its attachments (the resources that are not images)
// form a folder of their own, made from the record on first read.
//
// Size: the data sizes of the note's image resources (they belong to the
// page) plus its content length. The name is the note's title made safe
// for a path component (MPEvernoteItemName.h).
//
// Lives on the main thread, except that search results are made on a
// background queue before they are handed over.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageFile.h"
#include "platform/cloud/evernote/EvernoteTypes.h"

class MPEvernoteCloudStorageFolder;

class MPEvernote : public MPCloudStorageFile {
public:
    MPEvernote(platform::cloud::evernote::Note note, const std::shared_ptr<MPCloudStorage>& storage,
        const std::shared_ptr<MPCloudStorageItem>& parent);
    ~MPEvernote() override;

    [[nodiscard]] static std::shared_ptr<MPEvernote> create(platform::cloud::evernote::Note note,
        const std::shared_ptr<MPCloudStorage>& storage, const std::shared_ptr<MPCloudStorageItem>& parent);

    [[nodiscard]] const platform::cloud::evernote::Note& note() const { return m_note; }
    void setNote(platform::cloud::evernote::Note note) { m_note = std::move(note); }
    // Takes a fresh record: the URL follows its title and the attachments
    // are made again on the next read.
    void updateWithNote(platform::cloud::evernote::Note note);

    // The note's attachments, made on first read (the note's parent is
    // their folder's parent).
    [[nodiscard]] std::shared_ptr<MPEvernoteCloudStorageFolder> attachmentsContainer();
    void setAttachmentsContainer(std::shared_ptr<MPEvernoteCloudStorageFolder> container) { m_attachments = std::move(container); }
    // Empties and drops the attachments folder.
    void resetAttachments();

    [[nodiscard]] const std::string& GUID() const { return m_note.guid; }
    std::optional<std::string> identifier() const override { return m_note.guid; }
    std::optional<std::string> MIMEType() const override { return std::string("text/html"); }
    std::shared_ptr<platform::Image> thumbnail() override { return nullptr; }
    std::int64_t size() const override;
    std::optional<platform::Date> modificationDate() const override { return m_note.modificationDate(); }

private:
    platform::cloud::evernote::Note m_note;
    std::shared_ptr<MPEvernoteCloudStorageFolder> m_attachments;
};
