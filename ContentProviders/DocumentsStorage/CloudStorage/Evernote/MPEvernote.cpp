/*
 * Presents a note record as a file item: the title, made fit for a path, becomes the last
 * component of its URL, and the attachments folder is built from the same record when first asked
 * for. Taking a fresh record renames the item and drops that folder, so the next read builds it
 * from the new resources.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernote.h"

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorageFolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteItemName.h"

namespace {

platform::URL noteURL(const std::shared_ptr<MPCloudStorageItem>& parent, const std::string& title)
{
    // Without a parent the note sits directly under "/", so "Trip" gives "/Trip" if the title
    // needs no cleaning.
    const platform::URL base = parent ? parent->URL() : platform::URL::fileURLWithPath("/", true);
    return base.appendingPathComponent(MPEvernoteItemName(title));
}

} // namespace

MPEvernote::MPEvernote(platform::cloud::evernote::Note note, const std::shared_ptr<MPCloudStorage>& storage,
    const std::shared_ptr<MPCloudStorageItem>& parent)
    : MPCloudStorageFile(storage, noteURL(parent, note.title), parent)
    , m_note(std::move(note))
{
    setMIMEType(std::string("text/html"));
}

MPEvernote::~MPEvernote()
{
    resetAttachments();
}

std::shared_ptr<MPEvernote> MPEvernote::create(platform::cloud::evernote::Note note, const std::shared_ptr<MPCloudStorage>& storage,
    const std::shared_ptr<MPCloudStorageItem>& parent)
{
    return std::make_shared<MPEvernote>(std::move(note), storage, parent);
}

void MPEvernote::updateWithNote(platform::cloud::evernote::Note note)
{
    m_note = std::move(note);
    setURL(noteURL(std::dynamic_pointer_cast<MPCloudStorageItem>(parent()), m_note.title));
    resetAttachments();
}

std::shared_ptr<MPEvernoteCloudStorageFolder> MPEvernote::attachmentsContainer()
{
    if (!m_attachments)
        m_attachments = MPEvernoteCloudStorageFolder::folderForNote(m_note, storage(), std::dynamic_pointer_cast<MPCloudStorageItem>(parent()));
    return m_attachments;
}

void MPEvernote::resetAttachments()
{
    // The folder is emptied before it is let go, because another holder may keep it alive with the
    // old attachments.
    if (m_attachments)
        m_attachments->removeChildren();
    m_attachments.reset();
}

std::int64_t MPEvernote::size() const
{
    std::int64_t total = m_note.contentLength.value_or(0);
    // A note of 300 bytes with a 2000-byte PNG and a 5000-byte PDF counts as 2300; a missing size
    // adds 0.
    for (const auto& resource : m_note.resources)
        if (resource.mime && resource.mime->starts_with("image/"))
            total += resource.data.size.value_or(0);
    return total;
}
