#pragma once
// The items of a cloud storage: the common base of its files and folders.
// An item does no network work itself: it asks its storage to download it
// (a folder: to list it), to reload its metadata or to search, and the
// storage answers through MPCloudStorageDelegate. Each adapter subclasses
// MPCloudStorageFile and MPCloudStorageFolder with its service's metadata.
//
// The item holds its storage weakly: a storage lives in the providers
// registry for the life of the process and holds its root item.
//
// Lives on the main thread like every storage item.

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

class MPCloudStorage;
class MPCloudStorageFile;
class MPCloudStorageFolder;

// The storage's answers to an item.
class MPCloudStorageDelegate {
public:
    virtual ~MPCloudStorageDelegate() = default;
    // The download or listing finished.
    virtual void cloudStorageDidFinishLoadingOfContents(MPCloudStorage& storage) = 0;
    // It failed; the error may be none (an unreachable host).
    virtual void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) = 0;
    // A metadata reload found nothing new.
    virtual void cloudStorageDidFinishUpdatingItem(MPCloudStorage& storage, MPStorageItem& item) = 0;
};

class MPCloudStorageItem : public virtual MPStorageItem, public MPCloudStorageDelegate {
public:
    MPCloudStorageItem(const std::shared_ptr<MPCloudStorage>& storage, platform::URL url, const std::shared_ptr<MPCloudStorageItem>& parent);
    ~MPCloudStorageItem() override = default;

    [[nodiscard]] std::shared_ptr<MPCloudStorage> storage() const { return m_storage.lock(); }
    [[nodiscard]] bool isDownloading() const { return m_downloading; }
    void setDownloading(bool downloading) { m_downloading = downloading; }
    void setURL(platform::URL url) { m_URL = std::move(url); }
    void setParent(const std::shared_ptr<MPCloudStorageItem>& parent) { m_parent = parent; }
    // A name that is not empty and does not begin with a dot.
    [[nodiscard]] virtual bool isVisible() const;
    [[nodiscard]] virtual bool isMetadataReloadingSupported() const { return false; }
    // Asks the storage to reload the metadata, when supported.
    void reloadMetadata();

    // MPStorageItem.
    void prepareForPresentation() override { downloadItem(); }
    void cancelPreparingForPresentation() override { cancelItemDownloading(); }
    bool isPreparingForPresentation() const override { return m_downloading; }
    void cleanUp() override { cancelPreparingForPresentation(); }
    void invalidate() override { }
    std::shared_ptr<MPStorageItemDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPStorageItemDelegate>& delegate) override { m_delegate = delegate; }
    std::optional<std::string> identifier() const override { return name(); }
    std::string name() const override { return m_URL.lastPathComponent(); }
    // The name below a parent; the storage's name for the root.
    std::string humanReadableName() const override;
    std::optional<platform::Date> modificationDate() const override { return std::nullopt; }
    platform::URL URL() const override { return m_URL; }
    // The path below the root item's path; the whole path when it is not below it.
    std::string URLPartRalativeToStorageRoot() const override;
    std::string URLPartRalativeToParent() const override { return name(); }
    MPStorageItemRef parent() const override { return m_parent.lock(); }
    void downloadItem() override;
    void cancelItemDownloading() override;
    bool isDownloaded() override { return false; }

    // MPCloudStorageDelegate.
    void cloudStorageDidFinishLoadingOfContents(MPCloudStorage& storage) override;
    void cloudStorageDidFailLoadingOfContentsWithError(MPCloudStorage& storage, const std::optional<platform::Error>& error) override;
    void cloudStorageDidFinishUpdatingItem(MPCloudStorage& storage, MPStorageItem& item) override;

protected:
    [[nodiscard]] std::shared_ptr<MPCloudStorageItem> cloudSelf() { return std::dynamic_pointer_cast<MPCloudStorageItem>(shared_from_this()); }

private:
    bool m_downloading { false };
    platform::URL m_URL;
    std::weak_ptr<MPCloudStorage> m_storage;
    std::weak_ptr<MPStorageItemDelegate> m_delegate;
    // The parent folder holds its children.
    std::weak_ptr<MPCloudStorageItem> m_parent;
};
