#pragma once
// Guides the user through the deeper printhead cleaning levels after the
// first cleaning: asks to check the print quality and offers the next level
// with Yes and No, runs it (and the verification page when the printer has
// one) under the tool progress dialog, and ends with the advice for a
// quality that is still poor. Yes and No work only while the printer is
// available.
// Main thread only.

#include "tools/screens/MPDeviceInfoTableViewCell.h"
#include <memory>
#include <optional>
#include <string>

#include "devices/MPDevice.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "tools/jobs/MPPrinterToolsHandler.h"
#include "tools/screens/MPPrinterToolsProgressController.h"

class MPCleanToolViewController : public platform::ViewController,
                                  public MPPrinterToolsProgressControllerDelegate,
                                  public MPDeviceDelegate {
    PLATFORM_CLASS(MPCleanToolViewController, platform::ViewController)
public:
    explicit MPCleanToolViewController(std::shared_ptr<MPPrinterToolsHandler> toolsHandler);
    ~MPCleanToolViewController() override;

    const std::string& previousToolName() const { return m_previousToolName; }
    std::optional<std::string> nextToolName() const;
    std::string messageToDisplay() const;
    const std::shared_ptr<MPPrinterToolsProgressController>& progressController();
    const std::shared_ptr<platform::Button>& buttonYes() const { return m_buttonYes; }
    const std::shared_ptr<platform::Button>& buttonNo() const { return m_buttonNo; }
    const std::shared_ptr<platform::Label>& messageLabel() const { return m_messageLabel; }
    // The printer at the top, on a phone only.
    const std::shared_ptr<MPDeviceInfoTableViewCell>& deviceInfoCell() const { return m_deviceInfoCell; }

    void proceedToNextLevel();
    void back();
    void performCleaningTool(const std::string& tool);
    void update();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;

    void printerToolsProgressControllerDidFinishWithTool(MPPrinterToolsProgressController&, const std::string& tool) override;
    void printerToolsProgressControllerDidDismiss(MPPrinterToolsProgressController&) override;
    void deviceStateDidChange(MPDevice& device) override;

private:
    void setDevice(std::shared_ptr<MPDevice> device);
    void updateButtonsForDevice();

    std::shared_ptr<MPPrinterToolsHandler> m_toolsHandler;
    std::string m_previousToolName { kMPPrinterToolCleaning };
    std::shared_ptr<MPDevice> m_device;
    std::shared_ptr<MPPrinterToolsProgressController> m_progressController;
    std::shared_ptr<platform::Button> m_buttonYes;
    std::shared_ptr<platform::Button> m_buttonNo;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::View> m_deviceInfoContainerView;
    std::shared_ptr<MPDeviceInfoTableViewCell> m_deviceInfoCell;
};
