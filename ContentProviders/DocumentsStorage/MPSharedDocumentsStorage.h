#pragma once
// The shared documents storage: the Documents folder as the local WebDAV
// server serves it. Its root is made on first request; the storage
// refreshes the whole tree when sharing is switched on.
//
// Lives on the main thread.

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPLocalStorageSharingManaging.h"
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorageFolder.h"
#include "core/delegates/GBDelegateMultiplexer.h"

class MPSharedDocumentsStorage : public MPDocumentsStorage, public MPLocalStorageSharingManagerDelegate {
public:
    static std::shared_ptr<MPSharedDocumentsStorage> sharedDocumentsStorageInstance();

    std::string storageName() const override { return "SharedStorage"; }
    std::optional<std::string> storageReadableName() const override { return storageName(); }
    MPStorageItemRef rootItem() override { return rootFolder(); }
    std::shared_ptr<MPRootSharedDocumentsStorageFolder> rootFolder();
    std::optional<std::uint64_t> amountOfFreeSpace();
    void registerIgnoredFolder(const std::string& name);
    void addDelegate(const std::shared_ptr<MPDocumentsStorageDelegate>& delegate) override { m_delegateHolder.addDelegate(delegate); }
    void removeDelegate(const MPDocumentsStorageDelegate* delegate) override { m_delegateHolder.removeDelegate(delegate); }
    void localStorageSharingManagerDidChangeSharingState(MPLocalStorageSharingManaging& manager, bool sharingOn) override;

private:
    std::shared_ptr<MPRootSharedDocumentsStorageFolder> m_rootFolder;
    std::optional<std::uint64_t> m_amountOfFreeSpace;
    GBDelegateMultiplexer<MPDocumentsStorageDelegate> m_delegateHolder;
};
