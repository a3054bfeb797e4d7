#pragma once
// Items of the shared documents storage, the tree the local WebDAV server
// serves: plain file-system entries with the values of four WebDAV
// properties, exclusive locks with tokens and time-outs, an updating mark
// while a client uploads, paths escaped for XML, and synchronous deletion.
//
// Only what a LOCK created (a hidden file made for a lock of a new name)
// is deleted when its lock ends; other hidden files stay.
//
// Lives on the main thread, where the WebDAV server runs.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"

namespace platform {
class Timer;
}

class MPSharedDocumentsStorageItem : public virtual MPLocalStorageItem {
public:
    MPSharedDocumentsStorageItem(std::string path, const std::shared_ptr<MPStorageItem>& parent, bool isFolder);
    ~MPSharedDocumentsStorageItem() override;

    static std::string escapeURLPathForXML(const std::string& path);
    static std::vector<std::string> supportedDAVProperties();
    std::optional<std::string> valueForDAVProperty(const std::string& name) const;
    virtual std::optional<std::string> DAV_getlastmodified() const;
    virtual std::optional<std::string> DAV_resourcetype() const;
    virtual std::optional<std::string> DAV_getcontentlength() const;
    std::optional<std::string> DAV_ishidden() const;

    // MPStorageItem
    void prepareForPresentation() override;
    void cancelPreparingForPresentation() override { }
    bool isPreparingForPresentation() const override { return false; }
    void cleanUp() override { }
    void invalidate() override { }
    std::shared_ptr<MPStorageItemDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<MPStorageItemDelegate>& delegate) override { m_delegate = delegate; }
    std::optional<std::string> identifier() const override { return std::nullopt; }
    std::string name() const override;
    std::string humanReadableName() const override { return name(); }
    std::optional<platform::Date> modificationDate() const override;
    platform::URL URL() const override;
    std::string URLPartRalativeToStorageRoot() const override;
    std::string URLPartRalativeToParent() const override;
    MPStorageItemRef parent() const override { return m_parent.lock(); }
    std::shared_ptr<platform::Image> thumbnail() override { return nullptr; }

    // MPLocalStorageItem
    bool lock() override { return lockAndSetTimer(false, 0); }
    [[nodiscard]] bool lockForTimeout(double seconds) { return lockAndSetTimer(true, seconds); }
    bool unlock() override;
    bool isLocked() const override { return lockToken().has_value(); }
    std::optional<std::string> lockToken() const;
    // The token of a lock on this item itself (none when only a folder above is locked).
    const std::optional<std::string>& ownLockToken() const { return m_currentLockToken; }
    void onFinishFileOperation() override { }
    void resetParent() override { m_parent.reset(); }
    void setParent(const std::shared_ptr<MPStorageItem>& parent) { m_parent = parent; }
    bool isVisible() const override;
    bool isUbiquitous() const override { return false; }
    std::string path() const override { return m_path; }

    bool isUpdating() const { return m_updating; }
    virtual void setUpdating(bool updating) { m_updating = updating; }
    // Marks an entry made for a LOCK of a name that did not exist.
    void setCreatedByLock(bool value) { m_createdByLock = value; }
    bool isCreatedByLock() const { return m_createdByLock; }
    // Removes the entry; false when it could not be removed.
    [[nodiscard]] bool deleteCorrespondingFile();

protected:
    bool lockAndSetTimer(bool withTimer, double seconds);
    std::string m_path;
    bool m_isFolder;
    bool m_updating { false };
    bool m_createdByLock { false };
    std::optional<std::string> m_currentLockToken;
    std::shared_ptr<platform::Timer> m_lockTimer;
    std::weak_ptr<MPStorageItemDelegate> m_delegate;
    std::weak_ptr<MPStorageItem> m_parent;
};

class MPSharedDocumentsStorageFile : public MPSharedDocumentsStorageItem, public virtual MPStoredDocumentItem {
public:
    MPSharedDocumentsStorageFile(std::string path, const std::shared_ptr<MPStorageItem>& parent);

    std::shared_ptr<MPStoredDocumentItem> document() override;
    std::optional<std::string> MIMEType() const override { return m_MIMEType; }
    std::int64_t size() const override;
    std::optional<std::string> previewURL() override { return m_previewURL; }
    void setPreviewURL(const std::optional<std::string>& path) override { m_previewURL = path; }
    void setUpdating(bool updating) override;
    void onFinishFileOperation() override;

    [[nodiscard]] static bool copyItemAtURL(const std::string& source, const std::string& destination);
    [[nodiscard]] static bool saveData(const std::vector<std::uint8_t>& data, const std::string& destination);

private:
    std::optional<std::string> m_MIMEType;
    std::optional<std::string> m_previewURL;
};
