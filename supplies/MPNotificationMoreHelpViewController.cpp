/*
 * Turns a help reference into a loaded page in two steps: reload() asks the installed fetch
 * function for an address, and pageArrived() stores it and hands over to the base class's reload.
 * Once an address is stored, later reloads go straight to the base class. m_request ties an answer
 * to the asking that caused it; a new asking and leaving the screen both raise it.
 */
#include "supplies/MPNotificationMoreHelpViewController.h"

#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationItem.h"
#include "supplies/MPNotificationHelpSeam.h"

PLATFORM_DEFINE_CLASS(MPNotificationMoreHelpViewController);

std::shared_ptr<MPNotificationMoreHelpViewController> MPNotificationMoreHelpViewController::initWithHelpItem(const std::string& helpItem)
{
    if (helpItem.empty())
        return nullptr;
    auto screen = std::make_shared<MPNotificationMoreHelpViewController>();
    screen->m_helpItem = helpItem;
    screen->setTitle(platform::localized("cHelp"));
    return screen;
}

void MPNotificationMoreHelpViewController::viewDidLoad()
{
    MPWebViewController::viewDidLoad();
    navigationItem().setTitle(platform::localized("cHelp"));
}

void MPNotificationMoreHelpViewController::viewWillDisappear(bool animated)
{
    // The fetch itself isn't stopped here; raising the number makes pageArrived() ignore its
    // answer.
    ++m_request;
    m_fetching = false;
    MPWebViewController::viewWillDisappear(animated);
}

void MPNotificationMoreHelpViewController::reload()
{
    if (!url().empty()) {
        MPWebViewController::reload();
        return;
    }
    const std::uint64_t request = ++m_request;
    std::weak_ptr<MPNotificationMoreHelpViewController> weak
        = std::static_pointer_cast<MPNotificationMoreHelpViewController>(shared_from_this());
    // The installed function may be empty. The && then leaves m_fetching false, which ends in
    // failed() just as a refused request does.
    auto& fetch = MPNotificationHelpSeam::fetchPage();
    m_fetching = fetch && fetch(MPDevicesManager::defaultManager()->currentDevice(), m_helpItem,
                              [weak, request](const std::optional<platform::URL>& page, const std::optional<platform::Error>& error) {
                                  platform::RunLoop::main()->perform([weak, request, page, error] {
                                      if (auto self = weak.lock())
                                          self->pageArrived(request, page, error);
                                  });
                              });
    if (!m_fetching)
        failed();
}

void MPNotificationMoreHelpViewController::pageArrived(std::uint64_t request, const std::optional<platform::URL>& page,
    const std::optional<platform::Error>& error)
{
    if (request != m_request)
        return;
    m_fetching = false;
    if (error || !page) {
        failed();
        return;
    }
    // Stored before loading, so a later reload() finds the address and doesn't ask for it again.
    setURL(page->absoluteString());
    MPWebViewController::reload();
}

void MPNotificationMoreHelpViewController::failed()
{
    if (activityIndicator())
        activityIndicator()->stopAnimating();
    showAlert();
}
