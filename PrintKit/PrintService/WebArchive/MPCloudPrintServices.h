#pragma once
// What the HTML spool generator asks of the cloud print client and the
// account sign-in, in their classes' shape: whether the user is signed in
// to the maker's account, and where the cloud print service is. Until the
// cloud print subsystem installs its own objects, no one is signed in and
// no server is known, so the generator declines every page.
// Main thread only.

#include <memory>
#include <optional>

#include "platform/foundation/URL.h"

class MPOAuthCenter {
public:
    virtual ~MPOAuthCenter() = default;
    // The current sign-in centre; null when none is installed.
    [[nodiscard]] static std::shared_ptr<MPOAuthCenter> defaultCenter();
    static void setDefaultCenter(std::shared_ptr<MPOAuthCenter> center);
    [[nodiscard]] virtual bool isAuthorized() const { return false; }
};

class GBCloudPrintServiceManager {
public:
    virtual ~GBCloudPrintServiceManager() = default;
    // The shared cloud print client; null when none is installed.
    [[nodiscard]] static std::shared_ptr<GBCloudPrintServiceManager> sharedServiceManager();
    static void setSharedServiceManager(std::shared_ptr<GBCloudPrintServiceManager> manager);
    [[nodiscard]] virtual std::optional<platform::URL> serverURL() const { return std::nullopt; }
    // While the user is signed in to the maker's account.
    [[nodiscard]] virtual bool isAvailable() const;
};
