/*
 * Provides the one shared storage and connects it to the installed sharing manager. Manager and
 * storage may appear in either order: whichever comes second makes the connection. When sharing is
 * switched on, the storage refreshes its folder tree.
 */
#include "ContentProviders/DocumentsStorage/MPSharedDocumentsStorage.h"

#include <sys/statvfs.h>

namespace shared_storage_detail {

std::shared_ptr<MPLocalStorageSharingManaging>& installedManager()
{
    // Starts empty, and being local to the function it exists before its first use, even during
    // static initialisation.
    static std::shared_ptr<MPLocalStorageSharingManaging> manager;
    return manager;
}

} // namespace shared_storage_detail

std::shared_ptr<MPLocalStorageSharingManaging> MPLocalStorageSharingManaging::defaultStorageSharingManager()
{
    return shared_storage_detail::installedManager();
}

void MPLocalStorageSharingManaging::setDefaultStorageSharingManager(const std::shared_ptr<MPLocalStorageSharingManaging>& manager)
{
    shared_storage_detail::installedManager() = manager;
    if (manager)
        manager->addDelegate(MPSharedDocumentsStorage::sharedDocumentsStorageInstance());
}

std::shared_ptr<MPSharedDocumentsStorage> MPSharedDocumentsStorage::sharedDocumentsStorageInstance()
{
    static std::shared_ptr<MPSharedDocumentsStorage> storage = [] {
        auto made = std::make_shared<MPSharedDocumentsStorage>();
        if (auto manager = MPLocalStorageSharingManaging::defaultStorageSharingManager())
            manager->addDelegate(made);
        return made;
    }();
    return storage;
}

std::shared_ptr<MPRootSharedDocumentsStorageFolder> MPSharedDocumentsStorage::rootFolder()
{
    // A null result is not remembered, so the next call tries again.
    if (!m_rootFolder)
        m_rootFolder = MPRootSharedDocumentsStorageFolder::create();
    return m_rootFolder;
}

std::optional<std::uint64_t> MPSharedDocumentsStorage::amountOfFreeSpace()
{
    if (!m_amountOfFreeSpace) {
        auto root = rootFolder();
        struct statvfs info {};
        // Failures are not cached either; a figure once obtained is returned without asking the
        // system again.
        if (!root || root->path().empty() || ::statvfs(root->path().c_str(), &info) != 0)
            return std::nullopt;
        // Widened before multiplying: 2,000,000 blocks of 4096 bytes make 8,192,000,000, too much
        // for 32 bits.
        m_amountOfFreeSpace = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    }
    return m_amountOfFreeSpace;
}

void MPSharedDocumentsStorage::registerIgnoredFolder(const std::string& name)
{
    if (auto root = rootFolder())
        root->registerIgnoredFolder(name);
}

void MPSharedDocumentsStorage::localStorageSharingManagerDidChangeSharingState(MPLocalStorageSharingManaging&, bool sharingOn)
{
    if (!sharingOn)
        return;
    auto root = rootFolder();
    // The closure holds the root until the refresh has ended.
    if (root)
        root->recursiveRefreshChildrenWithCompletion([root] { root->notifyChildrenUpdated(); });
}
