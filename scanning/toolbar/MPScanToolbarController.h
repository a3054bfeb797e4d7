#pragma once
// The strip at the bottom of the scan screen: the current device's brief
// header, a one-line summary of the scan settings and the Preview and Scan
// buttons, which call the scan screen's startPreviewScanning and
// startScanning. The scan screen makes it with controllerWithOwner,
// updates it whenever the settings or the scanner's availability change,
// and blocks its buttons while scanning is not possible. The strip keeps
// its own fixed height. MPiPhoneScanToolbarController and
// MPiPadScanToolbarController lay it out for each device family.
// Lives on the main thread.

#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "platform/ui/ViewController.h"
#include "scanning/MPScanning.h"

class MPBriefInterfaceInfoViewController;
class MPScanInfo;

class MPScanToolbarController : public platform::ViewController {
    PLATFORM_CLASS(MPScanToolbarController, platform::ViewController)
public:
    // The tablet variant for the tablet idiom, else the phone variant. The
    // owner is held weakly.
    [[nodiscard]] static std::shared_ptr<MPScanToolbarController> controllerWithOwner(const std::shared_ptr<MPScanning>& owner);

    ~MPScanToolbarController() override;

    [[nodiscard]] std::shared_ptr<MPScanning> owner() const { return m_owner.lock(); }
    [[nodiscard]] const std::shared_ptr<platform::Button>& scanButton() const { return m_scanButton; }
    [[nodiscard]] const std::shared_ptr<platform::Button>& previewButton() const { return m_previewButton; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& settingsLabel() const { return m_settingsLabel; }
    [[nodiscard]] const std::shared_ptr<platform::View>& deviceInfoContainer() const { return m_deviceInfoContainer; }
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& backgroundView() const { return m_backgroundView; }
    // The brief header for the "scan" interface; made on first use.
    [[nodiscard]] const std::shared_ptr<MPBriefInterfaceInfoViewController>& deviceInfoController();
    [[nodiscard]] bool buttonsBlocked() const { return m_buttonsBlocked; }
    [[nodiscard]] bool scannerAvailable() const { return m_scannerAvailable; }
    // The strip's fixed height, held by heightConstraint.
    [[nodiscard]] virtual double toolbarHeight() const = 0;
    [[nodiscard]] const platform::LayoutConstraintRef& heightConstraint() const { return m_heightConstraint; }

    // The buttons are enabled only while unblocked and the settings'
    // scanner is available; the summary shows content type, input source,
    // quality and colour when all four have titles. Null settings disable
    // the buttons.
    virtual void updateWithScanInfo(const std::shared_ptr<MPScanInfo>& scanInfo);
    void setButtonsBlocked(bool blocked);

    // Button actions.
    virtual void scan(platform::Object* sender);
    virtual void preview(platform::Object* sender);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

protected:
    MPScanToolbarController() = default;
    void initWithOwner(const std::shared_ptr<MPScanning>& owner) { m_owner = owner; }

    // Builds the variant's views and sets every outlet of the base.
    virtual void buildInterface() = 0;
    void updateButtonsEnabledState();
    void updateDeviceHeader();

    std::shared_ptr<platform::Button> m_scanButton;
    std::shared_ptr<platform::Button> m_previewButton;
    std::shared_ptr<platform::Label> m_settingsLabel;
    std::shared_ptr<platform::View> m_deviceInfoContainer;
    std::shared_ptr<platform::ImageView> m_backgroundView;

private:
    std::weak_ptr<MPScanning> m_owner;
    std::shared_ptr<MPBriefInterfaceInfoViewController> m_deviceInfoController;
    platform::LayoutConstraintRef m_heightConstraint;
    bool m_buttonsBlocked { false };
    bool m_scannerAvailable { false };
};
