#pragma once
// The form in which the user adds a WebDAV server: account name, user name,
// password and server address. On top of the details form it validates the
// fields, normalises the address, refuses duplicates of saved servers and
// of account names, shows an activity footer while its delegate (the
// storage) logs in, and turns log-in failures into messages. It does no
// network work. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageCredential.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVStorageConfigurationControllerDelegate.h"

class MPActivityIndicatorView;
class MPBarItemButton;
namespace platform {
class BarButtonItem;
class View;
}

// The domain and code of a duplicate account.
inline constexpr const char* kMPWebDAVConfigurationErrorDomain = "WebDAV";
inline constexpr std::int64_t kMPWebDAVDuplicateAccountErrorCode = -111;

class MPWebDAVStorageConfigurationController : public MPProviderDetailsController {
    PLATFORM_CLASS(MPWebDAVStorageConfigurationController, MPProviderDetailsController)
public:
    // What the form starts with: the storage's name, its URL, and its
    // account's credential when the storage is configured.
    struct Storage {
        std::optional<std::string> name;
        std::optional<platform::URL> URL;
        bool configured { false };
        std::optional<MPCloudStorageCredential> credential;
    };

    explicit MPWebDAVStorageConfigurationController(const Storage& storage);

    [[nodiscard]] std::shared_ptr<MPWebDAVStorageConfigurationControllerDelegate> webDAVDelegate() const;
    // The modal container on a tablet; the buttons then go on its bar.
    void setPresentedModalViewController(const std::shared_ptr<platform::ViewController>& container) { m_container = container; }

    // None while validateAttributes() fails.
    [[nodiscard]] std::optional<MPCloudStorageCredential> credential() const;
    [[nodiscard]] std::optional<platform::URL> storageURL() const;
    [[nodiscard]] std::optional<std::string> storageName() const;

    // "http" or "https" (lower case), a host, no default port, single
    // slashes, a final "/"; none otherwise.
    [[nodiscard]] static std::optional<platform::URL> storageURLFromServerURLString(const std::string& text);
    [[nodiscard]] bool validateAttributes() const;
    // Duplicates of saved servers and of account names: false (and the
    // delegate told) when one is found.
    [[nodiscard]] bool validateAttributesBeforeLogin();

    void logIn();
    void cancel();
    void loginDidFinishWithError(const std::optional<platform::Error>& error);
    void showActivityIndicator(bool show);

    [[nodiscard]] const std::shared_ptr<platform::BarButtonItem>& logInButton();
    [[nodiscard]] const std::shared_ptr<platform::BarButtonItem>& closeButton();
    [[nodiscard]] const std::shared_ptr<platform::View>& activityProgressView();
    [[nodiscard]] const std::shared_ptr<MPActivityIndicatorView>& activityIndicatorView() const { return m_spinner; }

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void onDidUpdateAttribute(const std::string& key, const std::string& value) override;
    bool editControlCellShouldReturn(MPEditControlCell& cell) override;
    bool implementsShouldReturn() const override { return true; }
    // The next editable row after the cell's, or none.
    [[nodiscard]] std::shared_ptr<MPEditControlCell> nextEditingCellAfterCell(MPEditControlCell& cell);

private:
    // The typed value; the initial one (a credential's inside its
    // dictionary) for a field never changed; empty without either.
    void setLogInEnabled(bool enabled);
    [[nodiscard]] std::string attributeText(const std::string& key) const;

    std::weak_ptr<platform::ViewController> m_container;
    std::shared_ptr<platform::BarButtonItem> m_logInButton;
    std::shared_ptr<MPBarItemButton> m_logInControl;
    std::shared_ptr<platform::BarButtonItem> m_closeButton;
    std::shared_ptr<platform::View> m_footer;
    std::shared_ptr<MPActivityIndicatorView> m_spinner;
};
