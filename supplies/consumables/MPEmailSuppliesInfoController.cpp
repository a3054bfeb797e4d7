/*
 * Builds the supplies report, puts it into a mail composer and shows that from the main toolbar
 * controller. sendByEmailSupplyInfo sets itself as the composer's delegate and keeps the composer
 * in m_mailController; didFinish later undoes both and dismisses it. The supplies holder is kept
 * by strong reference, because the report provider holds it weakly.
 */
#include "supplies/consumables/MPEmailSuppliesInfoController.h"

#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/ui/AlertController.h"
#include "supplies/consumables/MPDeviceSuppliesInfo.h"
#include "supplies/consumables/MPHTMLSupplyInfoProvider.h"
#include "ui/MPMailComposeViewController.h"
#include "ui/UIViewController+UIAdditions.h"

namespace email_supplies_info_controller {

std::string format(std::string_view key, const std::string& argument)
{
    return NSString_MPExtension::stringWithPositionalArguments(platform::localized(key), { argument });
}

} // namespace email_supplies_info_controller

std::shared_ptr<MPEmailSuppliesInfoController> MPEmailSuppliesInfoController::emailSuppliesInfoControllerWithInfo(
    std::shared_ptr<MPDeviceSuppliesInfo> deviceSuppliesInfo)
{
    return std::make_shared<MPEmailSuppliesInfoController>(std::move(deviceSuppliesInfo));
}

MPEmailSuppliesInfoController::MPEmailSuppliesInfoController(std::shared_ptr<MPDeviceSuppliesInfo> deviceSuppliesInfo)
    : m_deviceSuppliesInfo(std::move(deviceSuppliesInfo))
{
}

// Covers the case where the controller goes away before the composer has reported a result.
MPEmailSuppliesInfoController::~MPEmailSuppliesInfoController()
{
    if (m_mailController)
        m_mailController->setMailComposeDelegate({});
}

// HH is the 24-hour clock, so a report made at 2:05:09 in the afternoon ends in "14-05-09". The
// added space parts the name from the date.
std::string MPEmailSuppliesInfoController::suppliesInfoFilename(const std::string& modelName, platform::Date date)
{
    std::string name = email_supplies_info_controller::format("cSuppliesInfo%@", modelName) + " ";
    return NSString_MPExtension::stringByAppendingDate(name, date, "yyyy_MM_dd HH-mm-ss");
}

// Needs an owning shared_ptr, since it hands shared_from_this to the composer.
void MPEmailSuppliesInfoController::sendByEmailSupplyInfo()
{
    using email_supplies_info_controller::format;
    // Read once and used for the report, subject, body and file name, so that all four agree on
    // the model and time even if the current device changes.
    auto facts = MPHTMLSupplyInfoProvider::currentReportFacts();
    auto report = platform::dataFromString(MPHTMLSupplyInfoProvider(m_deviceSuppliesInfo).supplyInfoHTML(facts));

    auto composer = MPMailComposeViewController::mailComposeController();
    m_mailController = composer;
    composer->setMailComposeDelegate(shared_from_this());
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*composer))
        builder->setupNavigationBar(composer->navigationBar());
    composer->setSubject(format("cSuppliesInfoFor%@Printer", facts.modelName));
    composer->setMessageBody(format("cSeeTheAttachedSupplies_Message", facts.modelName), false);
    composer->addAttachmentData(std::move(report), "text/html", suppliesInfoFilename(facts.modelName, facts.date));
    if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
        composer->setModalPresentationStyle(platform::ModalPresentationStyle::PageSheet);
    // With no toolbar controller the composer is prepared and kept but not shown.
    if (auto presenter = UIViewController_UIAdditions::mainToolbarControllerAsViewController())
        presenter->presentViewController(composer, true);
}

void MPEmailSuppliesInfoController::didFinish(platform::MailComposeViewController& composer,
    platform::MailComposeResult result, const std::optional<platform::Error>&)
{
    // Clearing the delegate or dismissing the composer could drop the last outside reference, so
    // this one keeps the object alive to the end of the method.
    auto keep = shared_from_this();
    composer.setMailComposeDelegate({});
    auto presenter = UIViewController_UIAdditions::mainToolbarControllerAsViewController();
    // Stays empty unless the mail failed. The alert waits for the dismissal to end because the
    // presenter cannot show it while the composer is still up.
    std::function<void()> afterDismissal;
    if (result == platform::MailComposeResult::Failed) {
        // Held weakly so the pending closure does not keep the toolbar controller alive; if that
        // is gone, no alert appears.
        std::weak_ptr<platform::ViewController> weakPresenter = presenter;
        afterDismissal = [weakPresenter] {
            auto alert = platform::AlertController::make(platform::localized("cCannotSendEmail"),
                platform::localized("cCheckYourNetworkAndEmail_Message"), platform::AlertControllerStyle::Alert);
            alert->addAction(platform::AlertAction::make(platform::localized("cOk"), platform::AlertActionStyle::Cancel));
            if (auto shown = weakPresenter.lock())
                shown->presentViewController(alert, true);
        };
    }
    if (presenter)
        presenter->dismissViewController(true, afterDismissal);
    // Released last, because the composer parameter may refer to the object this pointer owns.
    m_mailController.reset();
}
