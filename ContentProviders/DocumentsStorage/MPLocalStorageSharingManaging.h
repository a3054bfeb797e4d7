#pragma once
// The seam to the local file-sharing (WebDAV) server's manager: whether
// sharing is on, and a delegate told when that changes. The file-sharing
// manager installs itself with setDefaultStorageSharingManager; until one
// is installed, sharing counts as off.
//
// Lives on the main thread.

#include <memory>

class MPLocalStorageSharingManaging;

class MPLocalStorageSharingManagerDelegate {
public:
    virtual ~MPLocalStorageSharingManagerDelegate() = default;
    virtual void localStorageSharingManagerDidChangeSharingState(MPLocalStorageSharingManaging& manager, bool sharingOn) = 0;
};

class MPLocalStorageSharingManaging {
public:
    virtual ~MPLocalStorageSharingManaging() = default;
    virtual bool isSharingTurnedOn() const = 0;
    virtual void addDelegate(const std::shared_ptr<MPLocalStorageSharingManagerDelegate>& delegate) = 0;

    static std::shared_ptr<MPLocalStorageSharingManaging> defaultStorageSharingManager();
    // Installs the manager and registers the shared storage with it.
    static void setDefaultStorageSharingManager(const std::shared_ptr<MPLocalStorageSharingManaging>& manager);
};
