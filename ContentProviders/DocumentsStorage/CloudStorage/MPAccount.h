#pragma once
// The record a provider makes to show one account in lists: names, small
// logos, the signed-in identity and, for WebDAV, the credential. Records are
// not stored; each request makes new ones. MPMutableAccount is the one
// realisation; it keeps its provider alive. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountProvider.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageCredential.h"
#include "platform/graphics/Image.h"

class MPAccount {
public:
    virtual ~MPAccount() = default;

    [[nodiscard]] virtual std::optional<std::string> name() const = 0;
    [[nodiscard]] virtual std::optional<std::string> displayName() const = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::Image> smallLogo() = 0;
    [[nodiscard]] virtual std::shared_ptr<platform::Image> pressedSmallLogo() = 0;
    [[nodiscard]] virtual std::shared_ptr<MPCloudStorageCredential> credential() const = 0;
    [[nodiscard]] virtual std::optional<std::string> accountIdentifier() const = 0;
    [[nodiscard]] virtual std::shared_ptr<MPAccountProvider> accountProvider() const = 0;

    // The accounts of the registered providers (in the registry's order)
    // that have an account, are configured and are supported; new records
    // on every call.
    [[nodiscard]] static std::vector<std::shared_ptr<MPAccount>> favouriteAccounts();
};

class MPMutableAccount : public MPAccount {
public:
    explicit MPMutableAccount(std::shared_ptr<MPAccountProvider> provider) : m_accountProvider(std::move(provider)) { }

    std::optional<std::string> displayName() const override { return m_displayName; }
    void setDisplayName(std::optional<std::string> name) { m_displayName = std::move(name); }
    std::optional<std::string> name() const override { return m_name; }
    void setName(std::optional<std::string> name) { m_name = std::move(name); }
    std::optional<std::string> accountIdentifier() const override { return m_accountIdentifier; }
    void setAccountIdentifier(std::optional<std::string> identifier) { m_accountIdentifier = std::move(identifier); }
    std::shared_ptr<MPAccountProvider> accountProvider() const override { return m_accountProvider; }
    std::shared_ptr<MPCloudStorageCredential> credential() const override { return m_credential; }
    void setCredential(std::shared_ptr<MPCloudStorageCredential> credential) { m_credential = std::move(credential); }

    // Loaded from the name on first read and kept until the name changes.
    std::shared_ptr<platform::Image> smallLogo() override;
    std::shared_ptr<platform::Image> pressedSmallLogo() override;
    const std::optional<std::string>& smallLogoName() const { return m_smallLogoName; }
    const std::optional<std::string>& pressedSmallLogoName() const { return m_pressedSmallLogoName; }
    // A different name drops the cached image.
    void setSmallLogoName(std::optional<std::string> name);
    void setPressedSmallLogoName(std::optional<std::string> name);

private:
    std::optional<std::string> m_displayName;
    std::optional<std::string> m_name;
    std::shared_ptr<platform::Image> m_smallLogo;
    std::shared_ptr<platform::Image> m_pressedSmallLogo;
    std::optional<std::string> m_accountIdentifier;
    std::shared_ptr<MPAccountProvider> m_accountProvider;
    std::shared_ptr<MPCloudStorageCredential> m_credential;
    std::optional<std::string> m_smallLogoName;
    std::optional<std::string> m_pressedSmallLogoName;
};
