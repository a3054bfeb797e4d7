/*
 * Drives one e-mail from a set of stored items. The factory refuses items that cannot be sent, and
 * the constructor enters the object in the modal activity manager for its lifetime. showInView
 * fills a composer with the readable files and has the parent controller present it. didFinish
 * then takes the composer down, closes this controller and clears the modal state.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPSendByEmailViewController.h"

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStreams.h"
#include "platform/ui/AlertController.h"
#include "ui/MPMailComposeViewController.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPSendByEmailViewController);

using namespace platform;

bool MPSendByEmailViewController::canUploadFiles(const std::vector<std::string>& paths)
{
    return MPUploadViewController::canUploadFiles(paths) && MailComposeViewController::canSendMail();
}

MPSendByEmailViewController::MPSendByEmailViewController(MPStorageItems items) : MPUploadViewController(std::move(items), false)
{
    // The manager is given a bare this, so the destructor has to take it out again.
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->addModalActivityTask(this);
}

MPSendByEmailViewController::~MPSendByEmailViewController()
{
    if (auto manager = MPModalActivityTaskManaging::defaultManager())
        manager->removeModalActivityTask(this);
}

std::shared_ptr<MPSendByEmailViewController> MPSendByEmailViewController::initWithItems(const MPStorageItems& items)
{
    if (!canUploadFiles(filePathsOfItems(items)))
        return nullptr;
    return std::make_shared<MPSendByEmailViewController>(items);
}

void MPSendByEmailViewController::showInView(const std::shared_ptr<View>& view)
{
    MPUploadViewController::showInView(view);
    auto composer = MPMailComposeViewController::mailComposeController();
    // Without a composer the base's handling has already been done, but no modal activity is
    // reported.
    if (!composer)
        return;
    for (const auto& item : items()) {
        auto document = item ? item->document() : nullptr;
        // Null items and items without a document are skipped; they do not stop the others.
        if (!document)
            continue;
        const std::string path = document->URL().path();
        // A file that cannot be read is left out; the others still go. The
        // composer reads each file only as it writes the message.
        if (!isReadableFile(path))
            continue;
        // The content comes from the document's path, but the attachment is named after the item's
        // own URL, and the two may differ. An extension with no known MIME type is sent as
        // application/octet-stream.
        composer->addAttachmentFile(path,
            NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(path).value_or("application/octet-stream"),
            item->URL().lastPathComponent());
    }
    composer->setMailComposeDelegate(std::shared_ptr<MailComposeViewControllerDelegate>(selfRef(), static_cast<MailComposeViewControllerDelegate*>(this)));
    m_composer = composer;
    // Raised before the presentation, so the activity is already reported while the composer is
    // coming up.
    m_hasModalActivity = true;
    if (Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad)
        composer->setModalPresentationStyle(ModalPresentationStyle::PageSheet);
    if (auto parent = parentController())
        parent->presentViewController(composer, true);
}

void MPSendByEmailViewController::didFinish(MailComposeViewController& composer, MailComposeResult result, const std::optional<Error>&)
{
    // Holds this object to the end of the method, since the dismissal and the release of the
    // composer may drop other references to it while members are still in use.
    auto keep = selfRef();
    composer.setMailComposeDelegate({});
    auto parent = parentController();
    // A failed send says so once the composer has gone.
    std::function<void()> afterDismissal;
    if (result == MailComposeResult::Failed && parent) {
        // The closure captures only the parent, and weakly, so the alert can still appear after
        // this controller is gone and is skipped if the parent is gone too.
        std::weak_ptr<ViewController> presenter = parent;
        afterDismissal = [presenter] {
            auto alert = AlertController::make(localized("cCannotSendEmail"), localized("cCheckYourNetworkAndEmail_Message"), AlertControllerStyle::Alert);
            alert->addAction(AlertAction::make(localized("cOk"), AlertActionStyle::Cancel));
            if (auto shown = presenter.lock())
                shown->presentViewController(alert, true);
        };
    }
    // For other results afterDismissal is empty. The alert has to wait for the dismissal because a
    // controller cannot present it while the composer is still up.
    if (parent)
        parent->dismissViewController(true, afterDismissal);
    dismissDelayed(true, {});
    if (result != MailComposeResult::Failed)
        MPDocumentsStorageAnalytics::sendEvent("Perform drop document to", std::string("email"));
    m_hasModalActivity = false;
    m_composer.reset();
}
