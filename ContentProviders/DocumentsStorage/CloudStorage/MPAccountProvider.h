#pragma once
// An account provider: a cloud service the user can sign in to, listed by
// the provider registry, the provider picker and the accounts screens. In
// practice every provider is a cloud storage (MPCloudStorage), one per
// service and one per saved WebDAV server. Lives on the main thread.

#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"

class MPAccount;

class MPAccountProvider {
public:
    // Bits of `providerType`.
    static constexpr unsigned kProviderTypeNone = 1;
    static constexpr unsigned kProviderTypeDownload = 2;
    static constexpr unsigned kProviderTypeUpload = 4;
    static constexpr unsigned kProviderTypeAny = 7;
    // Values of `providerGroup`.
    static constexpr unsigned kProviderGroupNamedService = 1;
    static constexpr unsigned kProviderGroupOther = 2;

    virtual ~MPAccountProvider() = default;

    // The name lists show (the storage name).
    [[nodiscard]] virtual std::string providerName() const = 0;
    // 4 can upload, 2 can be browsed and downloaded from, 1 cannot upload.
    [[nodiscard]] virtual unsigned providerType() const = 0;
    // 1 a named service (shown with its logo), 2 other (WebDAV servers).
    [[nodiscard]] virtual unsigned providerGroup() const = 0;
    // A fresh account record on every call.
    [[nodiscard]] virtual std::shared_ptr<MPAccount> account() = 0;
    // Sign in, presenting screens through the issuer.
    virtual void configureWithIssuer(const std::shared_ptr<MPModalOperationIssuer>& issuer) = 0;
    // Sign out.
    virtual void invalidateConfiguration() = 0;
    // Abandon a running sign-in.
    virtual void cancelConfiguration() = 0;
    // Takes a callback URL of the service.
    virtual bool handleURL(const platform::URL& url) = 0;
    [[nodiscard]] virtual bool isConfigured() const = 0;
    // Usable in the current locale.
    [[nodiscard]] virtual bool isSupported() const = 0;
    // Class-level answers (the same for every instance of a class): the
    // large logo, and the registry identifier.
    [[nodiscard]] virtual std::shared_ptr<platform::Image> providerLogo() const = 0;
    [[nodiscard]] virtual std::optional<std::string> identifier() const = 0;
};
