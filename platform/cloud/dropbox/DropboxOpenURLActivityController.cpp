/*
 * Shows a blank white screen whose one control is Cancel, and leaves the outcome to the session:
 * cancelling passes the screen itself to the session and does not dismiss it here.
 */
#include "platform/cloud/dropbox/DropboxOpenURLActivityController.h"

#include "platform/cloud/dropbox/DropboxSession.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace platform::dropbox {

PLATFORM_DEFINE_CLASS(DropboxOpenURLActivityController);

DropboxOpenURLActivityController::DropboxOpenURLActivityController(std::shared_ptr<DropboxSession> session)
    : m_session(std::move(session))
{
}

void DropboxOpenURLActivityController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    // Held weakly, since the screen owns the button through its navigation item and a strong
    // pointer would form a cycle.
    std::weak_ptr<DropboxOpenURLActivityController> weak = std::dynamic_pointer_cast<DropboxOpenURLActivityController>(shared_from_this());
    navigationItem().setLeftBarButtonItem(std::make_shared<BarButtonItem>(localized("cCancel"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
        if (auto self = weak.lock())
            self->cancel();
    }));
}

void DropboxOpenURLActivityController::cancel()
{
    m_session->activityControllerDidCancel(std::dynamic_pointer_cast<ViewController>(shared_from_this()));
}

} // namespace platform::dropbox
