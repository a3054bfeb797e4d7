/*
 * Presents one document on disk to the storage tree: its type, size and date, its thumbnail, its
 * preview file and the private copy that viewers open. thumbnail() hands out a type icon first,
 * then looks for the generated picture in the background; that picture arrives on the main queue,
 * read from disk or through the thumbnail manager's observer call, and the parent folder is told.
 * m_thumbnailMutex guards the held picture, while m_fileMutex guards the private copy's path and
 * the running coordinator. prepareForPresentationPrivately() makes the copy, document() wraps it
 * in an item, and cleanUp() takes both away.
 */
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFile.h"

#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "core/files/NSFileManager+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/FileManager.h"

std::shared_ptr<MPMainDocumentsStorageFile> MPMainDocumentsStorageFile::create(std::string path, const std::shared_ptr<MPStorageItem>& parent)
{
    return std::make_shared<MPMainDocumentsStorageFile>(std::move(path), parent);
}

MPMainDocumentsStorageFile::MPMainDocumentsStorageFile(std::string path, const std::shared_ptr<MPStorageItem>& parent)
    : MPMainDocumentsStorageItem(std::move(path), parent, false)
{
}

MPMainDocumentsStorageFile::~MPMainDocumentsStorageFile()
{
    // The flag is true from registration until the generation finishes, so the observer is
    // withdrawn here just when a registration is still open.
    if (m_observingThumbnailGeneration)
        MPStorageThumbnailManager::defaultManager()->removeThumbnailGenerationObserver(this);
    if (m_previewURL)
        platform::FileManager::removeItem(*m_previewURL).ignore("the preview belongs to this item");
    // The copy's whole folder goes, not just the file: for /tmp/X/a.pdf it removes /tmp/X. This
    // relies on createTemporaryFile() giving each copy a folder of its own.
    if (m_temporaryFileURL)
        platform::FileManager::removeItem(platform::FileManager::deletingLastPathComponent(*m_temporaryFileURL))
            .ignore("the private copy belongs to this item");
}

std::optional<std::string> MPMainDocumentsStorageFile::MIMEType() const
{
    return NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(name());
}

// Asks the disk on each call, so the value follows changes to the file. No value means the
// attributes could not be read, which differs from an empty file's 0.
std::optional<std::uint64_t> MPMainDocumentsStorageFile::sizeValue() const
{
    auto attributes = platform::FileManager::attributesOfItem(path());
    if (!attributes)
        return std::nullopt;
    return attributes->size;
}

std::int64_t MPMainDocumentsStorageFile::size() const
{
    // An unreadable file becomes 0, so obtainThumbnail() treats a missing file and an empty one
    // alike.
    return static_cast<std::int64_t>(sizeValue().value_or(0));
}

std::optional<platform::Date> MPMainDocumentsStorageFile::modificationDate() const
{
    auto attributes = platform::FileManager::attributesOfItem(path());
    if (!attributes)
        return std::nullopt;
    return attributes->modificationDate;
}

bool MPMainDocumentsStorageFile::isAvailable() const
{
    return platform::FileManager::attributesOfItem(path()).ok();
}

// Without a private copy the document is this item itself. With one, a second item is made at the
// copy's path on the first call and kept until cleanUp(), so repeated calls return the same
// object.
std::shared_ptr<MPStoredDocumentItem> MPMainDocumentsStorageFile::document()
{
    auto copy = temporaryFileURL();
    if (!copy)
        return std::dynamic_pointer_cast<MPStoredDocumentItem>(shared_from_this());
    if (!m_temporaryDocumentItem)
        m_temporaryDocumentItem = create(*copy, parent());
    return m_temporaryDocumentItem;
}

std::optional<std::string> MPMainDocumentsStorageFile::temporaryFileURL() const
{
    std::lock_guard lock(m_fileMutex);
    return m_temporaryFileURL;
}

void MPMainDocumentsStorageFile::tellParentThumbnailChanged()
{
    if (auto folder = std::dynamic_pointer_cast<MPMainDocumentsStorageFolder>(parent()))
        folder->notifyChildThumbnailChanged(*this);
}

std::shared_ptr<platform::Image> MPMainDocumentsStorageFile::thumbnail()
{
    std::shared_ptr<platform::Image> held;
    bool obtained = false;
    {
        std::lock_guard lock(m_thumbnailMutex);
        // Taken and cleared before obtainThumbnail() runs, because that call may set the flag
        // again for the next read.
        if (m_shouldReloadThumbnail) {
            m_shouldReloadThumbnail = false;
            m_thumbnail = nullptr;
        }
        if (!m_thumbnail && m_expectsThumbnailGeneration) {
            m_thumbnail = obtainThumbnail();
            obtained = m_thumbnail != nullptr;
        }
        held = m_thumbnail;
    }
    // Told after the lock is released, and just on the call that filled the empty slot.
    if (obtained)
        tellParentThumbnailChanged();
    return held;
}

std::shared_ptr<platform::Image> MPMainDocumentsStorageFile::obtainThumbnail()
{
    // The null result is not kept as a picture, so a later thumbnail() tries again once the item
    // is visible.
    if (!isVisible())
        return nullptr;
    // An empty, locked or blocked document gets the type icon for now. The flag makes the next
    // thumbnail() drop that icon and look again, by which time the condition may have passed.
    if (size() <= 0 || isLocked() || m_shouldUseDefaultThumbnail) {
        m_shouldReloadThumbnail = true;
    } else {
        std::weak_ptr<MPStorageItem> weak = weak_from_this();
        readGeneratedThumbnailWithCompletion([weak](std::shared_ptr<platform::Image> image) {
            auto self = std::dynamic_pointer_cast<MPMainDocumentsStorageFile>(weak.lock());
            // No picture yet leaves the icon in place; the observer call below may still bring
            // one.
            if (!self || !image)
                return;
            {
                std::lock_guard lock(self->m_thumbnailMutex);
                self->m_thumbnail = image;
            }
            self->tellParentThumbnailChanged();
        });
    }
    return MPStorageThumbnailManager::defaultManager()->thumbnailForDocumentWithType(MIMEType());
}

void MPMainDocumentsStorageFile::readGeneratedThumbnailWithCompletion(std::function<void(std::shared_ptr<platform::Image>)> completion)
{
    auto self = std::dynamic_pointer_cast<MPMainDocumentsStorageFile>(shared_from_this());
    // Path and download state are read on the caller's thread, before the work moves to the global
    // queue.
    std::string source = path();
    bool downloaded = isDownloaded();
    platform::DispatchQueue::global()->async([self, source, downloaded, completion] {
        auto finish = [completion](std::shared_ptr<platform::Image> image) {
            platform::DispatchQueue::main()->async([completion, image] { completion(image); });
        };
        if (!MPStorageThumbnailManager::isThubnailGenerationSupportedForURL(source))
            return finish(nullptr);
        auto storage = MPDocumentsStorage::defaultMainDocumentsStorage();
        auto location = storage->generatedThumbnailURLForSourceURL(source, true);
        if (!location)
            return finish(nullptr);
        // A picture made earlier is loaded here and ends the search. Otherwise the completion gets
        // null at once, and the wait for a new picture goes through the manager on the main queue.
        if (platform::FileManager::fileExists(*location))
            return finish(platform::Image::fromFile(*location));
        platform::DispatchQueue::main()->async([self, source, location, downloaded] {
            auto manager = MPStorageThumbnailManager::defaultManager();
            // The order of the tests matters: a document not yet downloaded waits without
            // scheduling, and one already pending is not scheduled a second time.
            bool wait = !downloaded || manager->isThumbnailGenerationPendingForURL(source)
                || manager->scheduleThumbnailGenerationForSourceURL(source, *location);
            if (wait && !self->m_observingThumbnailGeneration) {
                manager->addThumbnailGenerationObserver(self, source);
                self->m_observingThumbnailGeneration = true;
            }
        });
        finish(nullptr);
    });
}

void MPMainDocumentsStorageFile::thumbnailManagerDidFinishThumbnailGeneration(MPStorageThumbnailManager& manager,
    const std::shared_ptr<platform::Image>& image, const std::string&, const std::string&, const std::optional<std::string>&)
{
    bool changed = false;
    {
        std::lock_guard lock(m_thumbnailMutex);
        // After prepareForDeletion() the last test fails, so a generation that ends late cannot
        // put a picture back.
        if (image && image != m_thumbnail && m_expectsThumbnailGeneration) {
            m_thumbnail = image;
            changed = true;
        }
    }
    m_observingThumbnailGeneration = false;
    manager.removeThumbnailGenerationObserver(this);
    if (changed)
        tellParentThumbnailChanged();
}

void MPMainDocumentsStorageFile::resetThumbnail()
{
    std::lock_guard lock(m_thumbnailMutex);
    // With no picture held, neither the generated file nor a pending generation is touched.
    if (!m_thumbnail)
        return;
    m_thumbnail = nullptr;
    std::string source = path();
    // A search result shares its path, and so its generated picture, with the tree's item. It
    // drops its own reference and leaves the file on disk.
    if (!MPStorageThumbnailManager::isThubnailGenerationSupportedForURL(source) || isSearchResult())
        return;
    auto location = MPDocumentsStorage::defaultMainDocumentsStorage()->generatedThumbnailURLForSourceURL(source, false);
    if (!location)
        return;
    if (platform::FileManager::fileExists(*location))
        platform::FileManager::removeItem(*location).ignore("the next read generates it afresh");
    else
        MPStorageThumbnailManager::defaultManager()->cancelThumbnailGenerationForURL(source);
}

std::optional<std::string> MPMainDocumentsStorageFile::previewURL()
{
    if (m_previewURL && !platform::FileManager::fileExists(*m_previewURL))
        m_previewURL.reset();
    return m_previewURL;
}

void MPMainDocumentsStorageFile::setPreviewURL(const std::optional<std::string>& preview)
{
    // Without this test, setting the same path again would delete the very file that stays in use.
    if (preview == m_previewURL)
        return;
    if (m_previewURL) {
        // The path is copied so that the removal does not depend on this item or on m_previewURL,
        // which changes below.
        std::string old = *m_previewURL;
        platform::DispatchQueue::global()->async([old] {
            if (platform::FileManager::fileExists(old))
                platform::FileManager::removeItem(old).ignore("an old preview that cannot be removed stays");
        });
    }
    m_previewURL = preview;
}

void MPMainDocumentsStorageFile::blockThumbnail()
{
    m_shouldUseDefaultThumbnail = true;
    update();
}

void MPMainDocumentsStorageFile::unblockThumbnail()
{
    m_shouldUseDefaultThumbnail = false;
    // update() skips the reset when no picture is held; the flag makes the next thumbnail() start
    // afresh in either case.
    m_shouldReloadThumbnail = true;
    update();
}

void MPMainDocumentsStorageFile::update()
{
    resetThumbnail();
    setPreviewURL(std::nullopt);
    std::weak_ptr<MPStorageItem> weak = weak_from_this();
    platform::DispatchQueue::main()->async([weak] {
        auto self = std::dynamic_pointer_cast<MPMainDocumentsStorageFile>(weak.lock());
        if (!self)
            return;
        MPDocumentsStorage::defaultMainDocumentsStorage()->generateThumbnailForURL(self->path());
        // The qualified name calls the base version; a virtual call would come back to this method
        // and queue itself without end.
        self->MPMainDocumentsStorageItem::update();
    });
}

void MPMainDocumentsStorageFile::onFinishDownloading()
{
    MPMainDocumentsStorageItem::onFinishDownloading();
    MPDocumentsStorage::defaultMainDocumentsStorage()->generateThumbnailForURL(path());
}

void MPMainDocumentsStorageFile::prepareForDeletion()
{
    // Cleared before the reset, so that thumbnail() does not refill the slot just emptied.
    m_expectsThumbnailGeneration = false;
    resetThumbnail();
    MPMainDocumentsStorageItem::prepareForDeletion();
}

void MPMainDocumentsStorageFile::cleanUp()
{
    MPMainDocumentsStorageItem::cleanUp();
    resetThumbnail();
    std::shared_ptr<platform::FileCoordinator> coordinator;
    std::optional<std::string> copy;
    {
        // Both are taken out under the lock and dealt with after it, since the coordinator's
        // reading block in prepareForPresentationPrivately() locks the same non-recursive mutex.
        std::lock_guard lock(m_fileMutex);
        coordinator = std::move(m_fileCoordinator);
        copy = std::move(m_temporaryFileURL);
        // A moved-from optional still counts as holding a value, so it has to be reset for
        // temporaryFileURL() to report none.
        m_temporaryFileURL.reset();
    }
    if (coordinator)
        coordinator->cancel();
    if (copy) {
        std::string folder = platform::FileManager::deletingLastPathComponent(*copy);
        sharedItemsProcessingQueue()->async([folder] {
            platform::FileManager::removeItem(folder).ignore("a private copy that is gone already is fine");
        });
    }
    m_temporaryDocumentItem = nullptr;
}

void MPMainDocumentsStorageFile::cancelPreparingForPresentation()
{
    std::shared_ptr<platform::FileCoordinator> coordinator;
    {
        std::lock_guard lock(m_fileMutex);
        // The move leaves the member null, so a second cancel finds nothing to do.
        coordinator = std::move(m_fileCoordinator);
    }
    if (coordinator)
        coordinator->cancel();
    MPMainDocumentsStorageItem::cancelPreparingForPresentation();
}

platform::Status MPMainDocumentsStorageFile::prepareForPresentationPrivately()
{
    auto coordinator = std::make_shared<platform::FileCoordinator>(std::weak_ptr<platform::FilePresenter>(presenterRef()));
    {
        std::lock_guard lock(m_fileMutex);
        // Kept in the member while the read runs, so that cancelPreparingForPresentation() or
        // cleanUp() can stop it.
        m_fileCoordinator = coordinator;
    }
    std::optional<platform::Error> copyError;
    auto status = coordinator->coordinateReading(path(), platform::FileCoordinator::kReadingWithoutChanges, [&](const std::string& readable) {
        auto copy = NSFileManager_MPExtension::createTemporaryFile(readable);
        // Locked after the copy is made, so a long copy does not block temporaryFileURL() or a
        // cancel.
        std::lock_guard lock(m_fileMutex);
        if (copy)
            m_temporaryFileURL = copy->path;
        else
            copyError = copy.error();
    });
    {
        std::lock_guard lock(m_fileMutex);
        m_fileCoordinator = nullptr;
    }
    // A status that tests true carries an error. The coordination's own error comes before the
    // copy's; with neither, the empty copyError returns as success.
    if (status)
        return status;
    return copyError;
}
