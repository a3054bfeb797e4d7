#pragma once
// What the WebDAV configuration form asks of the storage it configures:
// the saved servers for the duplicate check, the log-in itself (the storage
// calls the form back when it ends), the failure alert and the close.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPProviderDetailsController.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

class MPWebDAVStorageConfigurationController;

class MPWebDAVStorageConfigurationControllerDelegate : public MPProviderDetailsControllerDelegate {
public:
    // A saved server: its URL and the user name of its account, if any.
    struct SavedServer {
        platform::URL URL;
        std::optional<std::string> username;
    };
    // Called back by the storage when the log-in ends: none on success.
    using FinishAuthenticationCallback = std::function<void(const std::optional<platform::Error>&)>;

    // The saved WebDAV storages, in the order they were added.
    [[nodiscard]] virtual std::vector<SavedServer> webDAVStorageConfigurationControllerSavedServers(MPWebDAVStorageConfigurationController&) = 0;
    virtual void webDAVStorageConfigurationControllerDidLogin(MPWebDAVStorageConfigurationController&, FinishAuthenticationCallback) { }
    virtual void webDAVStorageConfigurationControllerDidFailLoginWithError(MPWebDAVStorageConfigurationController&, const platform::Error& error) = 0;
    virtual void webDAVStorageConfigurationControllerDidCancel(MPWebDAVStorageConfigurationController&) { }
};
