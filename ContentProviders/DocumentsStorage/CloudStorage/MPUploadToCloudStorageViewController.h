#pragma once
// The progress screen of one upload batch to a cloud storage: a status
// text, an activity indicator and a Cancel button, a check mark when the
// batch ends. The storage makes it, feeds it status texts and closes it.
// On a phone it is the upload panel at the bottom of the application; on
// a tablet a dialog of 310 × 190 points over the window that grows with
// its text. Closing asks the storage to cancel its uploading (after a
// finished batch there is nothing left to cancel), unless the storage has
// moved on to a new batch with a screen of its own.
// Lives on the main thread.

#include <memory>
#include <string>

#include "ContentProviders/DocumentsStorage/Screens/MPUploadViewController.h"
#include "platform/ui/ImageView.h"

class MPCloudStorage;
class MPCustomModalViewController;

class MPUploadToCloudStorageViewController : public MPUploadViewController {
    PLATFORM_CLASS(MPUploadToCloudStorageViewController, MPUploadViewController)
public:
    static constexpr double kDialogWidth = 310;
    static constexpr double kDialogHeight = 190;

    [[nodiscard]] static std::shared_ptr<MPUploadToCloudStorageViewController> create(const std::shared_ptr<MPCloudStorage>& storage);
    explicit MPUploadToCloudStorageViewController(const std::shared_ptr<MPCloudStorage>& storage);

    [[nodiscard]] std::shared_ptr<MPCloudStorage> storage() const { return m_storage.lock(); }
    void setStorage(const std::shared_ptr<MPCloudStorage>& storage) { m_storage = storage; }
    // The tablet's dialog host, made on first use.
    [[nodiscard]] const std::shared_ptr<MPCustomModalViewController>& customModalViewController();
    [[nodiscard]] bool hasCustomModalViewController() const { return m_customModalViewController != nullptr; }
    // The check mark shown at the end of a batch (tablet), or none.
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& shownCheckMark() const { return m_checkMark; }
    [[nodiscard]] static bool isTablet();

    // "cUploadingTo%@Ellipsis" with the storage's name, then the screen.
    void showInView(const std::shared_ptr<platform::View>& view) override;
    void showUploadProgress() override;
    void setStatusMessage(const std::string& message) override;
    void setCanCancel(bool canCancel) override;
    [[nodiscard]] std::shared_ptr<platform::ImageView> checkMarkView() const;
    void cancelUploading();
    void close() override;
    void loadView() override;

private:
    void setupViewForModalDisplay();
    void showViewModally();
    void setupActivityView();
    void setupStatusLabel();
    void setupCancelButton();

    std::weak_ptr<MPCloudStorage> m_storage;
    std::shared_ptr<MPCustomModalViewController> m_customModalViewController;
    std::shared_ptr<platform::ImageView> m_checkMark;
};
