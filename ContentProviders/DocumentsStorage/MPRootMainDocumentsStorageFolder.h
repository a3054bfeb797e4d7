#pragma once
// The root of the main storage: the sandbox Documents folder or, while
// synchronised, the Documents folder of the iCloud container. It knows
// both places, follows its own folder with a file-events observer while it
// lies in the sandbox, and answers for the tree whether it lies in iCloud.
//
// Lives on the main thread (see MPMainDocumentsStorageFolder).

#include "ContentProviders/DocumentsStorage/MPFileEventsObserver.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"

inline constexpr const char* kMPSyncDocumentsKey = "MPSyncDocuments";

class MPRootMainDocumentsStorageFolder : public MPMainDocumentsStorageFolder, public MPFileEventsObserverDelegate {
public:
    static std::shared_ptr<MPRootMainDocumentsStorageFolder> create(const std::set<std::string>& folderNamesToIgnore);
    MPRootMainDocumentsStorageFolder(const std::string& path, const std::set<std::string>& folderNamesToIgnore);
    ~MPRootMainDocumentsStorageFolder() override;

    static std::string sandboxURL();
    std::string legacySandboxURL() const { return sandboxURL() + "/.SynchronizedDocuments"; }
    // The container's Documents folder; asks the platform on first use.
    std::optional<std::string> ubiquitousURL();
    void resetUbiquitousURL();
    void updateWithNewUbiquitousUrl(const std::optional<std::string>& container);

    bool isUbiquitous() const override;
    std::string humanReadableName() const override;
    void preventFileEventsObservation() override { ++m_fileEventsObservingPreventionCounter; }
    void restoreFileEventsObservation() override { --m_fileEventsObservingPreventionCounter; }
    int fileEventsObservingPreventionCounter() const { return m_fileEventsObservingPreventionCounter; }
    void setFileEventsObserver(const std::shared_ptr<MPFileEventsObserver>& observer);
    std::shared_ptr<MPFileEventsObserver> fileEventsObserver() const { return m_fileEventsObserver; }
    // Moves the root (the storage's own move between sandbox and container).
    void moveRootToPath(const std::string& path, std::function<void()> completion = nullptr);

    void presentedItemDidMoveToPath(const std::string& newPath) override;
    void fileEventsObserverDidGetEventForPaths(MPFileEventsObserver& observer, const std::vector<std::string>& paths) override;

private:
    void watchOwnFolder();
    enum class Cache { NotAsked, NoContainer, Known };
    mutable std::mutex m_cacheMutex;
    Cache m_cache { Cache::NotAsked };
    std::string m_cachedUbiquitousURL;
    std::shared_ptr<MPFileEventsObserver> m_fileEventsObserver;
    int m_fileEventsObservingPreventionCounter { 0 };
};
