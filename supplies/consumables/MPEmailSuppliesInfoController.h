#pragma once
// Mails the supplies report: opens the mail composer, from the root
// toolbar controller, with a subject and a line naming the printer and the
// report attached as "text/html". A failed mail says so in an alert; sent,
// saved and cancelled mails end silently. The caller keeps the controller
// until the composer is gone.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/ui/MailComposeViewController.h"

class MPDeviceSuppliesInfo;
class MPMailComposeViewController;

class MPEmailSuppliesInfoController : public platform::MailComposeViewControllerDelegate,
                                      public std::enable_shared_from_this<MPEmailSuppliesInfoController> {
public:
    [[nodiscard]] static std::shared_ptr<MPEmailSuppliesInfoController> emailSuppliesInfoControllerWithInfo(
        std::shared_ptr<MPDeviceSuppliesInfo> deviceSuppliesInfo);
    explicit MPEmailSuppliesInfoController(std::shared_ptr<MPDeviceSuppliesInfo> deviceSuppliesInfo);
    ~MPEmailSuppliesInfoController() override;

    void sendByEmailSupplyInfo();
    // "<localised report name for the model> yyyy_MM_dd HH-mm-ss", no extension.
    [[nodiscard]] static std::string suppliesInfoFilename(const std::string& modelName, platform::Date date);

    const std::shared_ptr<MPMailComposeViewController>& mailController() const { return m_mailController; }
    void didFinish(platform::MailComposeViewController& composer, platform::MailComposeResult result,
        const std::optional<platform::Error>& error) override;

private:
    std::shared_ptr<MPDeviceSuppliesInfo> m_deviceSuppliesInfo;
    std::shared_ptr<MPMailComposeViewController> m_mailController;
};
