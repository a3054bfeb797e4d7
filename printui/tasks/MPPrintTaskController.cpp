/*
 * Runs the print and share task by handing its work to one files screen, chosen by idiom and made
 * when first needed. URL questions go to that same screen through the MPURLHandler interface, so
 * asking about a URL can create it. Clearing resources drops the screen, and the next request
 * builds a new one.
 */
#include "printui/tasks/MPPrintTaskController.h"

#include "ContentProviders/DocumentsStorage/Screens/MPFilesTableViewController.h"
#include "ContentProviders/DocumentsStorage/Screens/MPURLHandler.h"
#include "ContentProviders/DocumentsStorage/Screens/MPiPadFilesRootViewController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"

PLATFORM_DEFINE_CLASS(MPPrintTaskController);

std::string MPPrintTaskController::title() const { return platform::localized("cPrintShare"); }

std::shared_ptr<platform::Image> MPPrintTaskController::icon() const { return platform::Image::named("icon-print-share-normal"); }

std::shared_ptr<platform::Image> MPPrintTaskController::highlightedIcon() const
{
    return platform::Image::named("icon-print-share-pressed");
}

std::shared_ptr<platform::Image> MPPrintTaskController::footerImage() const
{
    return platform::Image::named("home-button-color-bar-deep-blue");
}

// The idiom is read when the screen is made; later calls return the kept screen until
// clearResources.
platform::ViewControllerRef MPPrintTaskController::contentViewController()
{
    if (!m_contentViewController) {
        if (platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad)
            m_contentViewController = std::make_shared<MPiPadFilesRootViewController>();
        else
            m_contentViewController = std::make_shared<MPiPhoneFilesContentViewController>();
        m_contentViewController->setTitle(title());
    }
    return m_contentViewController;
}

bool MPPrintTaskController::canHandeURL(const platform::URL& url) const
{
    // Asking makes the screen, as asking for the screen does.
    auto handler = std::dynamic_pointer_cast<MPURLHandler>(const_cast<MPPrintTaskController*>(this)->contentViewController());
    // A screen that doesn't implement MPURLHandler makes the answer false.
    return handler && handler->canHandleURL(url);
}

bool MPPrintTaskController::handleURL(const platform::URL& url)
{
    // File URLs and the application's own testPrint URL reach the screen. Another URL returns true
    // at once, without creating a screen.
    const bool forwarded = url.isFileURL() || (url.scheme() == kMPApplicationURLScheme && url.host() == "testPrint");
    if (!forwarded)
        return true;
    auto handler = std::dynamic_pointer_cast<MPURLHandler>(contentViewController());
    return handler && handler->handleURL(url);
}

void MPPrintTaskController::clearResources()
{
    // The task's own reference goes before the base class clears its resources.
    m_contentViewController.reset();
    MPTaskController::clearResources();
}
