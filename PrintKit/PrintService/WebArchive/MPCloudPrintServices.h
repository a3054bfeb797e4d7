#pragma once
// What the HTML spool generator and the print screens ask of the cloud
// print client and the account sign-in, which live above them (library
// cloudprint): whether the user is signed in to the maker's account, and
// where the cloud print service is. The cloud print subsystem installs its
// MPOAuthCenter and GBCloudPrintServiceManager here at launch; until then
// no one is signed in and no server is known, so the generator declines
// every page.
// Main thread only.

#include <memory>
#include <optional>

#include "platform/foundation/URL.h"

class MPCloudPrintSignInSeam {
public:
    virtual ~MPCloudPrintSignInSeam() = default;
    // The current sign-in centre; null when none is installed.
    [[nodiscard]] static std::shared_ptr<MPCloudPrintSignInSeam> defaultCenter();
    static void setDefaultCenter(std::shared_ptr<MPCloudPrintSignInSeam> center);
    [[nodiscard]] virtual bool isAuthorized() const { return false; }
};

class MPCloudPrintServiceSeam {
public:
    virtual ~MPCloudPrintServiceSeam() = default;
    // The shared cloud print client; null when none is installed.
    [[nodiscard]] static std::shared_ptr<MPCloudPrintServiceSeam> sharedServiceManager();
    static void setSharedServiceManager(std::shared_ptr<MPCloudPrintServiceSeam> manager);
    [[nodiscard]] virtual std::optional<platform::URL> serverURL() const { return std::nullopt; }
    // While the user is signed in to the maker's account.
    [[nodiscard]] virtual bool isAvailable() const;
};
